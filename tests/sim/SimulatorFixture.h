// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PtyClient.h"

#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace psusim::testing {

inline constexpr std::chrono::milliseconds kDeadline{5000};

// A started simulator with the panel's end of its pty open.
class SimulatorFixture : public ::testing::Test
{
protected:
    void SetUp() override { StartWith({}); }

    void StartWith(SimulatorOptions options)
    {
        client.Close();
        if (simulator)
            simulator->Stop();
        simulator = std::make_unique<Simulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(simulator->Start(&error)) << error;
        ASSERT_TRUE(client.Open(simulator->SlavePath())) << simulator->SlavePath();
    }

    // Channel 1 at 12 V / 1.5 A, channel 2 at 3 V / 0.25 A, parallel mode, output on: every
    // query then has a reply of its own.
    void UseDistinctState()
    {
        SupplyState state;
        state.channels[0] = {12000, 1500};
        state.channels[1] = {3000, 250};
        state.mode = OutputMode::Parallel;
        state.outputOn = true;
        simulator->SetState(state);
    }

    // Sends the lines and waits until the simulator has taken all of them in.
    void Send(std::initializer_list<std::string> lines)
    {
        std::string bytes;
        for (const std::string &line : lines)
            bytes += line + "\r\n";
        const std::size_t before = simulator->ReceivedLines().size();
        ASSERT_TRUE(client.Write(bytes));
        ASSERT_TRUE(simulator->WaitForLines(before + lines.size(), kDeadline));
    }

    std::unique_ptr<Simulator> simulator;
    PtyClient client;
};

} // namespace psusim::testing
