// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

// Looks for a visible message box every 10 ms, from construction on, so it must exist before the
// action that opens the box.
BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer)
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
}

void BoxAnswerer::Poll()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        // Recorded before the click, which may close the box.
        seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton *button = box->button(answer_);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
        // One box per tick: the click may have changed the windows this list was taken from.
        return;
    }
}
