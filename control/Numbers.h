// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers in texts: "." is the decimal point whatever the locale. A text is a number if, after
// optional leading and trailing blanks, it is an optional sign, digits with at most one decimal
// point and an optional exponent; "1." and ".5" are numbers, a lone "." is 0, "" is not.

#include <stdexcept>
#include <string>

// A strict conversion of a text that is not a number.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

bool IsNumber(const std::string &text);
// Strict conversions; throw ConversionError with "'%s' is not a valid ... value".
double StrToFloat(const std::string &text);
int StrToInt(const std::string &text);
// Parses without throwing; false when the text is not a number.
bool TryStrToFloat(const std::string &text, double &value);

// The text the application's default error box shows for a failure message.
std::string ExceptionBoxText(const std::string &message);
