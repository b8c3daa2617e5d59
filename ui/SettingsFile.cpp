// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsFile.h"

#include <QStandardPaths>

// Appends a fixed relative path to Qt's generic configuration folder; it creates neither folder
// nor file.
QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/psupanel/psupanel.conf");
}
