// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the step programs of a session and its stop rules may send, judged line by line: a
// program's setpoint lines carry values from its own table (as the panel rounds them), its
// output lines follow a step's output column or its end choice; a rule that trips sends one
// OUT0 and nothing else.

#include "program/Program.h"

#include <optional>
#include <string>
#include <vector>

namespace session {

// value as the panel shows it with decimals places: its shortest decimal text rounded, a 5 at
// the rounding place rounding away from zero.
double Rounded(double value, int decimals);

class ProgramSends
{
public:
    // A program the runner accepted: its lines may come from now on.
    void Started(const Program &program);
    // A program is started, or one started lately may still have a line on its way.
    bool Active() const { return !programs_.empty(); }
    // The values the started programs' tables hold for field 1..4 (VSET1, ISET1, VSET2, ISET2),
    // as either resolution of the models shows them.
    std::vector<double> Setpoints(int field) const;

    // A trip of a stop rule: it may send one OUT0.
    void RuleTripped();

    // A setpoint or output line that the user did not ask for and that changes what the supply
    // holds: none when a started program or a tripped rule may have sent it (a trip's OUT0 is
    // used up by it), else what is wrong with it. Other lines are none of its business.
    std::optional<std::string> Claim(const std::string &line);

    // A quiet period ended, the runner idle or not. Programs idle through a whole quiet period
    // have nothing left on the way, nor have trips two quiet periods old.
    void QuietPeriod(bool runnerIdle);

private:
    std::string TableText(int field) const;

    std::vector<Program> programs_;
    bool idleAtLastQuiet_ = false;
    // Trips whose OUT0 has not gone out, each with the quiet periods it has been waiting.
    std::vector<int> ruleOffs_;
};

} // namespace session
