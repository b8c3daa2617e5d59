// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks the texts this layer hands the panel to show, so that lupdate finds them; the panel
// translates them where it shows them (ui/PanelText.h), in the context "PanelText". Expands to
// the text itself, exactly as Qt's own marker does.

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
