// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The query lines the tests expect the panel to write, in order, written out from the protocol as
// the tests know it. Kept apart from the control code's own tables on purpose: the tests check
// those tables, they do not reuse them.

#include <string>
#include <vector>

// A link: the identity, the four setpoints, the four readings, the status.
inline const std::vector<std::string> kLinkQueries = {"*IDN?",  "VSET1?", "VSET2?", "ISET1?",
                                                      "ISET2?", "VOUT1?", "IOUT1?", "VOUT2?",
                                                      "IOUT2?", "STATUS?"};

// One poll cycle: the four readings first, then the four setpoints, the status last.
inline const std::vector<std::string> kPollQueries = {
    "VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "VSET1?", "VSET2?", "ISET1?", "ISET2?", "STATUS?"};

// A recall's read-back: the four setpoints, the four readings, the status.
inline const std::vector<std::string> kRecallQueries = {
    "VSET1?", "VSET2?", "ISET1?", "ISET2?", "VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?"};
