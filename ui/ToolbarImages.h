// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of the panel, drawn rather than shipped: the toolbar images 0..3 (port, linked,
// not linked, about) and the program's own picture.

#include <QIcon>
#include <QPixmap>

constexpr int kToolbarImageCount = 4;
constexpr int kToolbarImageSize = 20;

// Image index 0..3 at the toolbar size; a blank picture for any other index.
QPixmap ToolbarImage(int index, int size = kToolbarImageSize);
// A bench supply front: the About picture and the window icon.
QPixmap ApplicationPixmap(int size);
QIcon ApplicationIcon();
