// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows of the program (WindowsFixture) with the configuration folder pointed at a scratch
// tree, so that the remote control choice of one test never reaches another, and the Remote
// control window at hand.

#include "tests/support/LineClient.h"
#include "tests/ui/WindowsFixture.h"
#include "ui/RemoteChoice.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <string>

class RemoteFixture : public WindowsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The window as the user opens it: Interface, Remote control…
    void OpenDialog();
    template <class T> T &Dialog(const char *name)
    {
        return Named<T>(windows->RemoteDialog, QString::fromLatin1(name));
    }
    void Click(QWidget &widget);
    // Listening on port, for this computer only, chosen in the dialog and confirmed.
    void ListenThroughDialog(quint16 port);
    // The remote line of the status bar: its text while shown, "" while hidden.
    std::string RemoteStatus();
    bool SettingsSaved() const;
    // A new program start: the windows of the last one gone, fresh ones shown.
    void Restart();

    QTemporaryDir config;
    QByteArray savedConfigHome;
    bool hadConfigHome = false;
};
