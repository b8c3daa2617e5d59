// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psusim {

class Simulator;

// Turns control lines typed while the program runs ("drop 2", "inject \x01\r", "hangup") into
// calls on the simulator. Each line gets a one-line answer: "ok", a state line, or "error: why".
class ControlConsole
{
public:
    explicit ControlConsole(Simulator &simulator);

    std::string Execute(std::string_view line);
    static std::string HelpText();

private:
    // "front ...": what a user does at the supply's own knob and buttons.
    std::string FrontPanel(const std::vector<std::string> &words);

    Simulator &simulator_;
};

} // namespace psusim
