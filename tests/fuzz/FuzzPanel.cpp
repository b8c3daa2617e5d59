// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/FuzzPanel.h"

#include "control/Numbers.h"

#include <exception>

void FuzzPanel::ShowExceptionBox(const std::string &text)
{
    FakePanel::ShowExceptionBox(text);
    if (!unexpectedFailure.empty())
        return;
    const std::exception_ptr failure = std::current_exception();
    if (!failure) {
        unexpectedFailure = "an error box with no failure being handled: " + text;
        return;
    }
    // Rethrown only to sort it by type: a ConversionError leaves unexpectedFailure empty, so a
    // later box can still set it.
    try {
        std::rethrow_exception(failure);
    } catch (const ConversionError &) {
    } catch (const std::exception &e) {
        unexpectedFailure = *e.what() ? e.what() : "(no message)";
    } catch (...) {
        unexpectedFailure = "an exception of no std::exception type";
    }
}
