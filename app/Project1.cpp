// The program: creates the windows, shows the main one and runs the message loop until the
// main window closes.

#include "ui/ProjectWindows.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("psupanel"));
    QApplication::setDesktopFileName(QStringLiteral("psupanel"));

    TProjectWindows windows;
    windows.Form1.show();
    return QApplication::exec();
}
