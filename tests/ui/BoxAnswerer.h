// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers every message box that opens while it lives: records what the box showed, then
// presses the chosen button (or the box's first one when it has no such button). Modal boxes
// run a loop of their own, so the answer comes from a timer that runs inside that loop.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class BoxAnswerer : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok);

    const std::vector<Box> &Seen() const { return seen_; }

private:
    void Poll();

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    std::vector<Box> seen_;
};
