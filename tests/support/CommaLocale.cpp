// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

namespace {

const char *const kName = "de_DE.UTF-8";

// Asks the locale in force instead of trusting a return value, so one check covers both the
// installed locale and the one built here.
bool Comma()
{
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

} // namespace

CommaLocale::CommaLocale()
{
    if (!std::setlocale(LC_ALL, kName)) {
        // Compiled from the system's locale sources into a folder of our own.
        char pattern[] = "/tmp/psupanel-locale-XXXXXX";
        // mkdtemp replaces the X's in pattern with a unique name and creates the folder. On
        // failure dir_ stays empty, and the destructor then has nothing to undo.
        if (const char *made = mkdtemp(pattern)) {
            dir_ = made;
            const std::string command =
                "localedef -i de_DE -f UTF-8 " + dir_ + "/" + kName + " >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                // Has to be set before the second setlocale, which searches this folder for the
                // compiled locale.
                setenv("LOCPATH", dir_.c_str(), 1);
                std::setlocale(LC_ALL, kName);
            }
        }
    }
    active_ = Comma();
    if (!active_) {
        why_ = "no locale with a decimal comma (de_DE.UTF-8) could be set or built";
        std::setlocale(LC_ALL, "C");
        return;
    }
    try {
        // The constructor throws when the C++ library cannot make the named locale. active_ is
        // already true by then and stays so, since it speaks for the C locale.
        std::locale::global(std::locale(kName));
    } catch (const std::exception &) {
        // The C locale alone still shows what printf-style formatting would do.
    }
}

CommaLocale::~CommaLocale()
{
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    // dir_ is filled as soon as the folder exists, so the folder is removed even when localedef
    // failed. The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) {
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}
