// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/Request.h"
#include "remote/ScpiError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

// What follows a header.
enum class ParameterKind {
    None,
    Level,           // a number with an optional unit, or MIN|MAX|DEF|UP|DOWN
    LevelQuery,      // nothing, or MIN|MAX
    Boolean,         // ON|OFF|1|0
    ChannelWord,     // CH1|CH2
    ChannelNumber,   // 1|2
    Mode,            // INDependent|PARallel|SERies
    OptionalChannel, // nothing, or CH1|CH2|(@1)|(@2)
    Mask,            // 0..255
    Slot,            // 1..4
    SupplyNumber,    // the supply's "VSET1:12.5": a plain number right after the colon
};

enum class Unit { None, Volt, Ampere };

// What a numeric suffix on the row's numbered node means.
enum class SuffixRole { None, Channel, State, Mode, Slot };

// One mnemonic of a header as typed: "SOURce2" is {"SOURCE", 2}, upper-cased.
struct TypedMnemonic
{
    std::string name;
    std::optional<long> suffix; // capped, so that a long run of digits is merely out of range
};

struct HeaderNode
{
    std::string longForm;  // upper-cased
    std::string shortForm; // the upper-case letters of the long form as written in the table
    bool optional = false;
    bool numbered = false; // takes the row's suffix
};

struct CommandRow
{
    Command command;
    bool query = false;
    bool common = false; // "*XXX": matched whole, never part of a path
    std::vector<HeaderNode> nodes;
    ParameterKind parameters = ParameterKind::None;
    Unit unit = Unit::None;
    SuffixRole role = SuffixRole::None;
    int suffixMin = 1;
    int suffixMax = 1;
    bool suffixRequired = false;
};

struct HeaderMatch
{
    const CommandRow *row = nullptr; // null when error is set
    ScpiError error = ScpiError::NoError;
    // The numbered node's suffix; nothing when it was left out.
    std::optional<int> suffix;
};

// Finds the row for a header. path is the whole header from the root; a mnemonic matches a node
// in its long or short form, optional nodes may be left out. A suffix on a node without a
// numbered role may only be 1 (the same node as without it); anything else, or a numbered
// suffix outside the row's range, is HeaderSuffixOutOfRange. No match is UndefinedHeader.
HeaderMatch LookupHeader(const std::vector<TypedMnemonic> &path, bool query);
// name is the common command's name without its '*', in any case.
HeaderMatch LookupCommon(std::string_view name, bool query);

const std::vector<CommandRow> &CommandRows();

} // namespace remote
