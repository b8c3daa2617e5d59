// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's language: the panel's translation (and Qt's own, for its standard buttons)
// installed on the application for as long as this lives. The program makes one at start;
// tests make one for the language they try.

#include <QLocale>
#include <QTranslator>

class Translation
{
public:
    // Under the C or POSIX locale nothing is installed, whatever LANGUAGE says, and neither for
    // a language the panel has no translation for: every text then stays as written.
    explicit Translation(const QLocale &locale = QLocale());
    ~Translation();
    Translation(const Translation &) = delete;
    Translation &operator=(const Translation &) = delete;

    // The panel's own translation was found and installed.
    bool Installed() const { return own_; }
    // Some Translation has the panel's own installed right now. UI thread.
    static bool AnyInstalled() { return installed_ > 0; }

private:
    QTranslator panel_;
    QTranslator qt_;
    bool own_ = false;
    bool qtOwn_ = false;
    static int installed_;
};
