// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowStyle.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Builds the shared font, gives windows a fixed frame and size, and positions them from screen and
// frame geometry. The placement functions read the window's current size, so set that first.
QFont WindowFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void MakeFixedWindow(QWidget *window, int clientWidth, int clientHeight, bool dialogBorder)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialogBorder)
        flags |= Qt::Dialog;
    else
        flags |= Qt::WindowMinimizeButtonHint;
    // Setting flags hides a window already on screen, so call this before show().
    window->setWindowFlags(flags);
    window->setFixedSize(clientWidth, clientHeight);
    window->setFont(WindowFont());
}

void CentreOnDesktop(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void CentreOver(QWidget *window, const QWidget *over)
{
    const QRect frame = over->frameGeometry();
    window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
}

void PlaceBeside(QWidget *window, const QWidget *main)
{
    const QRect frame = main->frameGeometry();
    const int width = window->frameGeometry().width();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen *screen = main->screen()) {
        const QRect room = screen->availableGeometry();
        // With a work area ending at 1919, a main frame from 1500 to 1799 and a width of 200, 1807
        // + 200 overflows, so x becomes 1500 - 8 - 200 = 1292.
        if (at.x() + width > room.right()) {
            at.setX(frame.left() - 8 - width);
            // Neither side fits: overlap the main window at the right edge, keeping the left edge
            // visible if the window is wider than the work area.
            if (at.x() < room.left())
                at.setX(std::max(room.left(), room.right() - width));
        }
    }
    window->move(at);
}
