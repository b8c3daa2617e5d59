// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port the user last opened through the port dialog and the model last chosen from the
// model menu, kept in $XDG_CONFIG_HOME/psupanel/psupanel.conf (group "panel") beside the remote
// control choice, so that the next start offers them. Nothing of the supply itself is kept.

#include <QString>
#include <QStringList>

struct PanelChoice
{
    QString port;  // one of the dialog's names; empty: none remembered
    int model = 0; // 1..3; 0: none remembered
};

// What was saved, checked against the names the port dialog lists. A file that cannot be read,
// is not a settings file, is empty, is of another version or holds a name or model the panel
// does not have gives nothing, and problem says why in one line; otherwise problem is emptied.
// No file, or one without the group, gives nothing and no problem.
PanelChoice LoadPanelChoice(const QStringList &portNames, QString &problem);
// Each keeps the other's value, unless that came from another version of the file.
void SavePanelPort(const QString &port);
void SavePanelModel(int model);
