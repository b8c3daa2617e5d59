// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <time.h>

namespace {

int64_t BootNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    // Zero stands for "not yet seen" in both stamps, so later Show and Paint events leave the
    // first reading as it is.
    if (event->type() == QEvent::Show && shownNs == 0) {
        shownNs = BootNs();
    } else if (event->type() == QEvent::Paint && paintedNs == 0) {
        paintedNs = BootNs();
        // Let the paint finish, then leave the loop.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    // The base class returns false, so the window still receives the event and does its own
    // painting.
    return QObject::eventFilter(watched, event);
}
