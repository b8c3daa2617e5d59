// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Watches the main window at start-up: stamps its first show and its first paint (the moment it
// is on screen), then ends the event loop.

#include <QObject>

#include <cstdint>

class StartupProbe : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override;

    int64_t shownNs = 0;   // CLOCK_BOOTTIME at the first Show event
    int64_t paintedNs = 0; // CLOCK_BOOTTIME at the first Paint event
};
