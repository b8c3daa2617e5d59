// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixture of the fault tests: psusim behind the real serial component under "COM1", the
// control code showing into a HistoryPanel, and the supply states and user actions the tests
// share.

#include "control/Init.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/HistoryPanel.h"
#include "tests/support/LineLists.h"
#include "tests/support/SupplyRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FaultFixture : public ::testing::Test
{
protected:
    void TearDown() override;

    // Starts psusim with options, opens COM1 on it and makes the panel the front panel.
    void StartRig(psusim::SimulatorOptions options = {});
    // The same without opening the port; OpenPort does that.
    void StartSupply(psusim::SimulatorOptions options = {});
    void OpenPort();

    // Channel 1 at 12.345 V / 1.500 A, channel 2 at 6.000 V / 0.250 A.
    void SupplyForLink(bool outputOn, psusim::OutputMode mode = psusim::OutputMode::Independent)
    {
        rig->SetLinkState(outputOn, mode);
    }
    // Channel 1 at 7 V / 2 A into 10 ohm reads 7.000 V, 0.700 A (constant voltage); channel 2
    // at 9 V / 0.3 A reads 3.000 V, 0.300 A (constant current).
    void SupplyForPolling();

    // The link button, confirmed; returns when the link handler has.
    void Link();
    // The output button with the output off; returns once psusim has seen "OUT1".
    void SwitchOnAndPoll();
    // The Recall Data dialog confirmed for slot.
    void Recall(const std::string &slot);

    std::vector<std::string> Lines() const { return rig->Lines(); }
    // Lines psusim received from index from on.
    std::vector<std::string> LinesFrom(size_t from) const;
    // Lines psusim received after the first "OUT1".
    std::vector<std::string> PollLines() const;

    // Every text the control code wrote into a field was a number, or empty: a readout cleared,
    // or one of the setpoint fields in emptied, whose value the panel no longer knows.
    ::testing::AssertionResult FieldsOnlyGotNumbers(const std::vector<Field> &emptied = {}) const;
    // The texts in expected were written into field in this order (others may come between).
    ::testing::AssertionResult FieldGot(Field field,
                                        const std::vector<std::string> &expected) const;
    // text was never written into field.
    ::testing::AssertionResult FieldNeverGot(Field field, const std::string &text) const;

    // The bursts the panel received, as the serial component delivered them, in the order their
    // handlers returned (a chunk routed during another's wait comes before it).
    struct Chunk
    {
        std::chrono::steady_clock::time_point at;
        std::string bytes;
        std::string replyText; // ReplyText once the chunk's handler had returned
    };
    std::vector<Chunk> chunks;
    // The chunks with their times, for a failure message.
    std::string ChunkLog() const;

    HistoryPanel panel;
    std::unique_ptr<SupplyRig> rig;
};
