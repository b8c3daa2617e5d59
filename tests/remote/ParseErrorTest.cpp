// SPDX-License-Identifier: GPL-3.0-or-later
// The error each faulty line gives, and what stands of a line whose later command is faulty.
#include "remote/ScpiParser.h"
#include "tests/remote/RequestPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

using E = ScpiError;

// A line and the single error it must give. In "VOLT 1;CURR$ 2" the first command is sound and the
// second is not, so standing is 1; rows that leave it out expect no request at all.
struct ErrorCase
{
    std::string line;
    ScpiError error;
    std::size_t standing = 0; // commands before the faulty one
};

// Parsing stops at the first fault, so a line has one error and keeps the requests before it. Only
// their number is compared, not what they are. A line that wrongly parses ends the list there,
// since the error could not be read.
void ExpectErrors(const std::vector<ErrorCase> &cases)
{
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE("line: " + c.line);
        const ParsedLine parsed = ParseLine(c.line);
        ASSERT_TRUE(parsed.error.has_value());
        EXPECT_EQ(*parsed.error, c.error);
        EXPECT_EQ(parsed.requests.size(), c.standing);
    }
}

// A bracket is refused as a character only within a header: "VOLT(1)" belongs here, but
// "MEAS:VOLT? (1)" is a syntax error. The parser expects its line already split, so a LF inside it
// is a bad byte too. The NUL row counts its 7 bytes because the literal alone would end after
// VOLT.
TEST(ParseErrors, InvalidCharacter)
{
    ExpectErrors({
        {"VOLT& 1", E::InvalidCharacter},
        {"VOLT(1)", E::InvalidCharacter},
        {"&VOLT 1", E::InvalidCharacter},
        {"VOLT 1;CURR$ 2", E::InvalidCharacter, 1},
        {std::string("VOLT\0 1", 7), E::InvalidCharacter},
        {"VOLT 1\x80", E::InvalidCharacter},
        {"VOLT 1\nCURR 2", E::InvalidCharacter},
    });
}

// Besides broken punctuation this covers a parameter of the wrong kind for its command: INST takes
// CH1 but not 1, and INST:NSEL takes 1 but not CH1. An empty command between or before semicolons
// is an error as well, and "VOLT 1;;CURR 1" keeps only the first VOLT.
TEST(ParseErrors, SyntaxError)
{
    ExpectErrors({
        {"VOLT 1 2", E::SyntaxError},
        {"VOLT 1,", E::SyntaxError},
        {"VOLT ,1", E::SyntaxError},
        {"VOLT 1.2.3", E::SyntaxError},
        {"VOLT .", E::SyntaxError},
        {"VOLT -", E::SyntaxError},
        {";VOLT 1", E::SyntaxError},
        {"VOLT 1;;CURR 1", E::SyntaxError, 1},
        {";", E::SyntaxError},
        {"VOLT??", E::SyntaxError},
        {"VOLT?:LEV", E::SyntaxError},
        {"VOLT?5", E::SyntaxError},
        {"*IDN?X", E::SyntaxError},
        {"*RST*CLS", E::SyntaxError},
        {"VOLT::LEV 1", E::SyntaxError},
        {":", E::SyntaxError},
        {"*", E::SyntaxError},
        {"1VOLT", E::SyntaxError},
        {"VOLT:12", E::SyntaxError},    // only the supply's lines take a number after ':'
        {"VSET1 12.5", E::SyntaxError}, // and they take it nowhere else
        {"VOLT ON", E::SyntaxError},    // a word no level takes
        {"VOLT \"5\"", E::SyntaxError}, // strings are no parameter here
        {"VOLT '5", E::SyntaxError},
        {"VOLT? 5", E::SyntaxError}, // the query takes MIN or MAX only
        {"VOLT? DEF", E::SyntaxError},
        {"OUTP MAYBE", E::SyntaxError},
        {"OUTP:MODE FOO", E::SyntaxError},
        {"OUTP:MODE 1", E::SyntaxError},
        {"INST 1", E::SyntaxError},
        {"INST CH", E::SyntaxError},
        {"INST:NSEL CH1", E::SyntaxError},
        {"MEAS:VOLT? (@1", E::SyntaxError},
        {"MEAS:VOLT? (1)", E::SyntaxError},
        {"MEAS:VOLT? 1)", E::SyntaxError},
        {"MEAS:VOLT? 1", E::SyntaxError},
        {"*ESE ON", E::SyntaxError},
    });
}

// The parameters are well formed but there are too many. The comma makes the difference: "VOLT
// 1,2" is this error, "VOLT 1 2" a syntax error. A channel list naming two channels, or a range
// such as (@1:2), counts as too many, and OUT1 already has its value in the header.
TEST(ParseErrors, ParameterNotAllowed)
{
    ExpectErrors({
        {"*RST 1", E::ParameterNotAllowed},
        {"*IDN? 1", E::ParameterNotAllowed},
        {"VOLT 1,2", E::ParameterNotAllowed},
        {"VOLT? MIN,MAX", E::ParameterNotAllowed},
        {"OUTP? 1", E::ParameterNotAllowed},
        {"SYST:ERR? 1", E::ParameterNotAllowed},
        {"MEAS:VOLT? (@1,2)", E::ParameterNotAllowed},
        {"MEAS:VOLT? (@1:2)", E::ParameterNotAllowed},
        {"MEAS:VOLT? CH1,CH2", E::ParameterNotAllowed},
        {"VSET1? 1", E::ParameterNotAllowed},
        {"OUT1 1", E::ParameterNotAllowed},
        {"VSET1:5,6", E::ParameterNotAllowed},
    });
}

// Trailing blanks are no parameter, so "CURR  " fails like a bare VOLT. In "*SRE;*RST" the fault
// comes first, and the sound *RST behind it is not kept. VSET1 is a known header even without its
// colon, so it lacks a value rather than being undefined.
TEST(ParseErrors, MissingParameter)
{
    ExpectErrors({
        {"VOLT", E::MissingParameter},
        {"CURR  ", E::MissingParameter},
        {"*ESE", E::MissingParameter},
        {"*SRE;*RST", E::MissingParameter},
        {"*SAV", E::MissingParameter},
        {"INST", E::MissingParameter},
        {"INST:NSEL", E::MissingParameter},
        {"OUTP", E::MissingParameter},
        {"OUTP:MODE", E::MissingParameter},
        {"VSET1:", E::MissingParameter},
        {"VSET1", E::MissingParameter},
        {"VOLT 1;CURR", E::MissingParameter, 1},
    });
}

// The header is judged before what follows it, so "VSET 5" fails for its missing digit and not for
// the 5. The last rows turn on the path: after "MEAS:VOLT:DC?" the next header is sought below
// MEAS:VOLT, where there is no CURR:DC?. After "OUTP ON" the path is still the root, so MODE is
// not found below OUTP.
TEST(ParseErrors, UndefinedHeader)
{
    ExpectErrors({
        {"FOO", E::UndefinedHeader},
        {"VOLT:FOO 1", E::UndefinedHeader},
        {"VOLTA 1", E::UndefinedHeader}, // neither the long nor the short form
        {"OUTPU ON", E::UndefinedHeader},
        {"SOUR 1", E::UndefinedHeader}, // a path, no command
        {"LEV 1", E::UndefinedHeader},  // the optional node without the one it hangs from
        {"*FOO", E::UndefinedHeader},
        {"*IDN1?", E::UndefinedHeader},
        {"*RST?", E::UndefinedHeader}, // no query form
        {"*IDN", E::UndefinedHeader},  // no command form
        {"SYST:LOCK:REL?", E::UndefinedHeader},
        {"MEAS:VOLT", E::UndefinedHeader},
        {"VSET 5", E::UndefinedHeader}, // the supply's lines need their digit
        {"VSET?", E::UndefinedHeader},
        {"TRACK", E::UndefinedHeader},
        {"OUT", E::UndefinedHeader},
        {"STATUS", E::UndefinedHeader},
        {"VSET1:ON", E::UndefinedHeader}, // a letter after ':' makes it a longer header
        // After ';' a header continues below the path of the one before.
        {"OUTP ON;MODE SER", E::UndefinedHeader, 1},
        {"MEAS:VOLT:DC?;CURR:DC?", E::UndefinedHeader, 1},
        {"SOUR:VOLT 1;VSET1:5", E::UndefinedHeader, 1},
    });
}

// The header is known but its number is not one it takes. OUTP2, VOLT2 and MEAS2 fail although 2
// is a channel, because those nodes take no such number; SOUR2 does. The long run of nines must
// end here like a 3 and not wrap round to a valid channel. SAV5 has its number in the header, so
// it differs from "*SAV 5", which is data out of range.
TEST(ParseErrors, HeaderSuffixOutOfRange)
{
    ExpectErrors({
        {"SOUR3:VOLT 1", E::HeaderSuffixOutOfRange},
        {"SOUR0:VOLT 1", E::HeaderSuffixOutOfRange},
        {"SOUR99999999999999999999:VOLT 1", E::HeaderSuffixOutOfRange},
        {"OUTP2 ON", E::HeaderSuffixOutOfRange},
        {"VOLT2 1", E::HeaderSuffixOutOfRange},
        {"MEAS2:VOLT?", E::HeaderSuffixOutOfRange},
        {"VSET3:1", E::HeaderSuffixOutOfRange},
        {"VSET0?", E::HeaderSuffixOutOfRange},
        {"IOUT3?", E::HeaderSuffixOutOfRange},
        {"OUT2", E::HeaderSuffixOutOfRange},
        {"TRACK3", E::HeaderSuffixOutOfRange},
        {"SAV5", E::HeaderSuffixOutOfRange},
        {"RCL0", E::HeaderSuffixOutOfRange},
    });
}

// InvalidSuffix is for a command that takes a unit, but not this one; SuffixNotAllowed is for one
// that takes none, so "VSET1:5V" is refused even though volts would fit. In "VOLT 1E" no digits
// follow the E, so it is read as a unit and not as an exponent.
TEST(ParseErrors, Suffixes)
{
    ExpectErrors({
        {"VOLT 5 A", E::InvalidSuffix},
        {"CURR 5 V", E::InvalidSuffix},
        {"VOLT 5 KV", E::InvalidSuffix},
        {"CURR 100 MV", E::InvalidSuffix},
        {"VOLT 1E", E::InvalidSuffix},
        {"*ESE 5V", E::SuffixNotAllowed},
        {"*SAV 1 A", E::SuffixNotAllowed},
        {"INST:NSEL 1 V", E::SuffixNotAllowed},
        {"OUTP 1 V", E::SuffixNotAllowed},
        {"VSET1:5V", E::SuffixNotAllowed},
        {"ISET1:1 mA", E::SuffixNotAllowed},
    });
}

// Whole numbers are checked after rounding: 4.6 becomes 5, one past the last place *RCL takes.
// 1e30 is beyond any int, so the range has to be settled before a conversion. 1e999 is beyond a
// double, which is why VOLT refuses it here, while a finite value such as -1 passes the parser.
// "INST CH3" has the right form and a wrong number; "INST CH" has no number and is a syntax error.
TEST(ParseErrors, DataOutOfRange)
{
    ExpectErrors({
        {"*SAV 5", E::DataOutOfRange},
        {"*SAV 0", E::DataOutOfRange},
        {"*RCL 4.6", E::DataOutOfRange},
        {"*ESE 256", E::DataOutOfRange},
        {"*SRE -1", E::DataOutOfRange},
        {"*ESE 1e30", E::DataOutOfRange},
        {"INST:NSEL 3", E::DataOutOfRange},
        {"INST CH3", E::DataOutOfRange},
        {"INST CH0", E::DataOutOfRange},
        {"MEAS:VOLT? (@3)", E::DataOutOfRange},
        {"MEAS:CURR? CH0", E::DataOutOfRange},
        {"OUTP 2", E::DataOutOfRange},
        {"VOLT 1e999", E::DataOutOfRange},
        {"VSET1:1e999", E::DataOutOfRange},
    });
}

} // namespace
} // namespace remote
