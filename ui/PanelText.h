// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts the supply control and the program layer hand the panel (status panels, the output
// caption, the model captions, the progress label, the boxes, the Program window, the rules),
// in the user's language: a text defined whole is looked up as it is; one with a part of its own
// (a device, a slot, a number) by the pattern it matches, the part kept, or itself shown in the
// user's language when it is a text of its own (a reason). A text without a translation is
// shown as it is.

#include <QString>

#include <string>

QString PanelText(const std::string &text);
