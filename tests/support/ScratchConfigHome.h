// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XDG_CONFIG_HOME pointed at an empty folder of its own while the object lives, so that what a
// test's windows remember never reaches the user's settings or another test; the former value
// comes back at the end.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

class ScratchConfigHome
{
public:
    ScratchConfigHome()
        : had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), saved_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    ~ScratchConfigHome()
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ScratchConfigHome(const ScratchConfigHome &) = delete;
    ScratchConfigHome &operator=(const ScratchConfigHome &) = delete;

    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray saved_;
};
