// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's settings file, $XDG_CONFIG_HOME/psupanel/psupanel.conf, which the remote control
// choice (group "remote") and the remembered port and model (group "panel") share.

#include <QString>

// Under the configuration folder of the moment: read afresh each time, as the tests point
// XDG_CONFIG_HOME elsewhere between windows.
QString SettingsFilePath();
