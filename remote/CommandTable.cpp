// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/CommandTable.h"

#include <cctype>

namespace remote {

namespace {

// Turns a table of header patterns into searchable rows and finds the row a client's header means.
// Compile splits each pattern into nodes with long and short forms, once, when CommandRows is
// first called. LookupHeader then walks the rows in table order: Fit lines the typed mnemonics up
// with a row's nodes, and Check judges the numeric suffixes of the first row that fits. Names with
// a '*' go through LookupCommon, which compares the whole name instead.
struct RowText
{
    const char *pattern; // "[SOURce#:]VOLTage[:LEVel]?": brackets optional, # numbered, ? query
    Command command;
    ParameterKind parameters = ParameterKind::None;
    Unit unit = Unit::None;
    SuffixRole role = SuffixRole::None;
    int suffixMin = 1;
    int suffixMax = 1;
    bool suffixRequired = false;
};

using K = ParameterKind;
using C = Command;
using R = SuffixRole;

// A command and its query are separate rows, told apart by the closing '?'. Fields left out take
// RowText's defaults, so a row that uses '#' has to give its own role and range.
const RowText kRows[] = {
    {"*IDN?", C::Identify},
    {"*RST", C::Reset},
    {"*CLS", C::ClearStatus},
    {"*ESR?", C::EventStatusQuery},
    {"*ESE", C::SetEventEnable, K::Mask},
    {"*ESE?", C::EventEnableQuery},
    {"*STB?", C::StatusByteQuery},
    {"*SRE", C::SetServiceEnable, K::Mask},
    {"*SRE?", C::ServiceEnableQuery},
    {"*OPC", C::OperationComplete},
    {"*OPC?", C::OperationCompleteQuery},
    {"*WAI", C::Wait},
    {"*TST?", C::SelfTestQuery},
    {"*SAV", C::Save, K::Slot},
    {"*RCL", C::Recall, K::Slot},

    {"SYSTem:ERRor[:NEXT]?", C::ErrorQuery},
    {"SYSTem:VERSion?", C::VersionQuery},
    {"SYSTem:LOCK:RELease", C::ReleaseLock},
    {"INSTrument[:SELect]", C::SelectChannel, K::ChannelWord},
    {"INSTrument[:SELect]?", C::SelectedChannelQuery},
    {"INSTrument:NSELect", C::SelectChannel, K::ChannelNumber},
    {"INSTrument:NSELect?", C::SelectedNumberQuery},
    {"[SOURce#:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", C::SetVoltage, K::Level, Unit::Volt,
     R::Channel, 1, 2},
    {"[SOURce#:]VOLTage[:LEVel][:IMMediate][:AMPLitude]?", C::VoltageQuery, K::LevelQuery,
     Unit::Volt, R::Channel, 1, 2},
    {"[SOURce#:]CURRent[:LEVel][:IMMediate][:AMPLitude]", C::SetCurrent, K::Level, Unit::Ampere,
     R::Channel, 1, 2},
    {"[SOURce#:]CURRent[:LEVel][:IMMediate][:AMPLitude]?", C::CurrentQuery, K::LevelQuery,
     Unit::Ampere, R::Channel, 1, 2},
    {"OUTPut[:STATe]", C::SetOutput, K::Boolean},
    {"OUTPut[:STATe]?", C::OutputQuery},
    {"OUTPut:MODE", C::SetMode, K::Mode},
    {"OUTPut:MODE?", C::ModeQuery},
    {"MEASure[:SCALar]:VOLTage[:DC]?", C::MeasureVoltage, K::OptionalChannel},
    {"MEASure[:SCALar]:CURRent[:DC]?", C::MeasureCurrent, K::OptionalChannel},
    {"MEASure[:SCALar]:POWer[:DC]?", C::MeasurePower, K::OptionalChannel},
    {"FETCh[:SCALar]:VOLTage[:DC]?", C::FetchVoltage, K::OptionalChannel},
    {"FETCh[:SCALar]:CURRent[:DC]?", C::FetchCurrent, K::OptionalChannel},
    {"FETCh[:SCALar]:POWer[:DC]?", C::FetchPower, K::OptionalChannel},

    // The supply's own lines: the digit is part of the header and cannot be left out.
    {"VSET#", C::SupplySetVoltage, K::SupplyNumber, Unit::Volt, R::Channel, 1, 2, true},
    {"ISET#", C::SupplySetCurrent, K::SupplyNumber, Unit::Ampere, R::Channel, 1, 2, true},
    {"VSET#?", C::SupplyVoltageQuery, K::None, Unit::None, R::Channel, 1, 2, true},
    {"ISET#?", C::SupplyCurrentQuery, K::None, Unit::None, R::Channel, 1, 2, true},
    {"VOUT#?", C::SupplyMeasuredVoltage, K::None, Unit::None, R::Channel, 1, 2, true},
    {"IOUT#?", C::SupplyMeasuredCurrent, K::None, Unit::None, R::Channel, 1, 2, true},
    {"OUT#", C::SupplyOutput, K::None, Unit::None, R::State, 0, 1, true},
    {"TRACK#", C::SupplyTrack, K::None, Unit::None, R::Mode, 0, 2, true},
    {"SAV#", C::SupplySave, K::None, Unit::None, R::Slot, 1, 4, true},
    {"RCL#", C::SupplyRecall, K::None, Unit::None, R::Slot, 1, 4, true},
    {"STATUS?", C::SupplyStatusQuery},
};

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Reads the pattern a character at a time, closing a node at each bracket or colon.
// "[SOURce#:]VOLTage[:LEVel]?" becomes a query row with three nodes: SOURCE/SOUR, optional and
// numbered; VOLTAGE/VOLT, required; LEVEL/LEV, optional.
CommandRow Compile(const RowText &text)
{
    CommandRow row;
    row.command = text.command;
    row.parameters = text.parameters;
    row.unit = text.unit;
    row.role = text.role;
    row.suffixMin = text.suffixMin;
    row.suffixMax = text.suffixMax;
    row.suffixRequired = text.suffixRequired;
    std::string_view pattern = text.pattern;
    if (!pattern.empty() && pattern.back() == '?') {
        row.query = true;
        pattern.remove_suffix(1);
    }
    if (!pattern.empty() && pattern.front() == '*') {
        row.common = true;
        pattern.remove_prefix(1);
    }
    HeaderNode node;
    bool optional = false;
    const auto finish = [&] {
        // Delimiters can stand side by side, as in "[:" or ":]", and must not add an empty node.
        if (node.longForm.empty())
            return;
        node.optional = optional;
        row.nodes.push_back(node);
        node = HeaderNode();
    };
    for (char c : pattern) {
        if (c == '[') {
            // The node before the bracket is closed first, while optional still holds its own
            // value; the other way round, VOLTage in "VOLTage[:LEVel]" would become optional.
            finish();
            optional = true;
        } else if (c == ']') {
            finish();
            optional = false;
        } else if (c == ':') {
            finish();
        } else if (c == '#') {
            node.numbered = true;
        } else {
            node.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (std::isupper(static_cast<unsigned char>(c)))
                node.shortForm += c;
        }
    }
    finish();
    return row;
}

bool Matches(const TypedMnemonic &typed, const HeaderNode &node)
{
    return typed.name == node.longForm || typed.name == node.shortForm;
}

// Fits the typed mnemonics to the row's nodes, optional ones left out where needed. numbered is
// the index of the typed mnemonic that took the numbered node, -1 for none.
bool Fit(const std::vector<TypedMnemonic> &typed, std::size_t t, const CommandRow &row,
         std::size_t n, int &numbered)
{
    // The row fits when the typed mnemonics run out together with the nodes; one left over means
    // no match.
    if (n == row.nodes.size())
        return t == typed.size();
    const HeaderNode &node = row.nodes[n];
    if (t < typed.size() && Matches(typed[t], node)) {
        // Taking the node is tried first. If the rest then fails, the index is put back before the
        // node is left out, since a stale one would make Check apply the row's suffix range to the
        // wrong mnemonic.
        const int before = numbered;
        if (node.numbered)
            numbered = static_cast<int>(t);
        if (Fit(typed, t + 1, row, n + 1, numbered))
            return true;
        numbered = before;
    }
    return node.optional && Fit(typed, t, row, n + 1, numbered);
}

// For the voltage row, "SOUR2:VOLT" gives suffix 2 and "SOUR:VOLT" none, while "SOUR3:VOLT" is out
// of range. "VOLT2" is out of range too: SOURce was left out, so the 2 sits on a node that takes
// no number.
HeaderMatch Check(const CommandRow &row, const std::vector<TypedMnemonic> &typed, int numbered)
{
    HeaderMatch match;
    for (int i = 0; i < static_cast<int>(typed.size()); ++i) {
        const std::optional<long> &suffix = typed[i].suffix;
        if (i == numbered) {
            if (suffix && (*suffix < row.suffixMin || *suffix > row.suffixMax))
                return {nullptr, ScpiError::HeaderSuffixOutOfRange, {}};
            if (suffix)
                match.suffix = static_cast<int>(*suffix);
        } else if (suffix && *suffix != 1) {
            return {nullptr, ScpiError::HeaderSuffixOutOfRange, {}};
        }
    }
    // "VSET" without its digit fits the row's node but is reported as an unknown header, not as a
    // bad suffix.
    if (row.suffixRequired && !match.suffix)
        return {nullptr, ScpiError::UndefinedHeader, {}};
    match.row = &row;
    return match;
}

} // namespace

const std::vector<CommandRow> &CommandRows()
{
    // Built on the first call and constant afterwards, so the row pointers handed out in
    // HeaderMatch stay valid until the program ends.
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> compiled;
        for (const RowText &text : kRows)
            compiled.push_back(Compile(text));
        return compiled;
    }();
    return rows;
}

HeaderMatch LookupHeader(const std::vector<TypedMnemonic> &path, bool query)
{
    for (const CommandRow &row : CommandRows()) {
        // A header that exists only as a query, such as "SYSTem:ERRor", is therefore undefined
        // when sent without its '?'.
        if (row.common || row.query != query)
            continue;
        int numbered = -1;
        // The first fitting row settles the answer: a suffix error from Check is returned without
        // trying later rows.
        if (Fit(path, 0, row, 0, numbered))
            return Check(row, path, numbered);
    }
    return {nullptr, ScpiError::UndefinedHeader, {}};
}

HeaderMatch LookupCommon(std::string_view name, bool query)
{
    const std::string upper = Upper(name);
    for (const CommandRow &row : CommandRows()) {
        // A common pattern has no colon or bracket, so its single node holds the whole name.
        if (row.common && row.query == query && row.nodes.front().longForm == upper)
            return {&row, ScpiError::NoError, {}};
    }
    return {nullptr, ScpiError::UndefinedHeader, {}};
}

} // namespace remote
