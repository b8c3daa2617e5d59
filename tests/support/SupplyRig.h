// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// psusim on a pseudo-terminal, reached through the real serial component under the name "COM1",
// wired to the control code with a FakePanel standing in for the windows.

#include "control/ControlState.h"
#include "serial/TComm.h"
#include "sim/Simulator.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakePanel.h"

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

class SupplyRig
{
public:
    explicit SupplyRig(psusim::SimulatorOptions options = {});
    ~SupplyRig();

    // Opens "COM1" (the link to psusim's slave) and installs it as the control code's port.
    bool Open(QString *reason = nullptr);

    // Serves the UI queue until the condition holds; false on deadline.
    static bool WaitUntil(const std::function<bool()> &condition, int deadlineMs = 15000)
    {
        return eventwait::WaitUntil(condition, deadlineMs);
    }
    // Serves the UI queue for a while (to see that something does NOT happen).
    static void Serve(int ms) { eventwait::Serve(ms); }

    // psusim as a link finds it: every setpoint different, so each reply shows in its own field
    // (12.345 V 1.500 A on channel 1, 6.000 V 0.250 A on channel 2).
    static psusim::SupplyState LinkState(bool outputOn,
                                         psusim::OutputMode mode = psusim::OutputMode::Independent);
    void SetLinkState(bool outputOn, psusim::OutputMode mode = psusim::OutputMode::Independent)
    {
        sim.SetState(LinkState(outputOn, mode));
    }
    // psusim with its output off and channel 1 in constant current: 12 V limited to 1 A into its
    // 10 ohm load; channel 2 at 5 V 2 A.
    static psusim::SupplyState ConstantCurrentState();
    void SetConstantCurrentState() { sim.SetState(ConstantCurrentState()); }

    // For a test that sets the panel's state by hand in place of a link: the actions then act
    // as on a linked supply.
    static void ActAsLinked() { ControlState.Linked = true; }

    // Lines psusim received, and how many of them equal text.
    std::vector<std::string> Lines() const { return sim.ReceivedLines(); }
    bool WaitForLine(const std::string &text, int deadlineMs = 15000);
    size_t CountLines(const std::string &text) const;
    // Runs a handler body as a window would: through RunHandler.
    static void Handle(const std::function<void()> &body);

    QTemporaryDir config;
    psusim::Simulator sim;
    TComm comm;
    FakePanel panel;
};
