// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fonts, borders and placement shared by every window of the panel.

#include <QFont>

class QWidget;

// The desktop's sans-serif face at the given pixel size.
QFont WindowFont(int pixelSize = 11, bool bold = false);

// A fixed-size top-level window with the given client area: title bar, system menu, close box
// and, unless it is a dialog border, a minimise box; never resizable or maximisable.
void MakeFixedWindow(QWidget *window, int clientWidth, int clientHeight, bool dialogBorder);

// Moves a top-level window so that it is centred on the primary screen's work area.
void CentreOnDesktop(QWidget *window);
// Moves a top-level window so that it is centred over another one.
void CentreOver(QWidget *window, const QWidget *over);
// Moves a top-level window right of another one, else left of it, else as far right as the
// screen allows, its top level with the other's.
void PlaceBeside(QWidget *window, const QWidget *main);
