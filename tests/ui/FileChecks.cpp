// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/FileChecks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include <fstream>
#include <sstream>

std::string ReadFile(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QList<QMessageBox *> FileErrorBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w);
            box && box->objectName() == "FileErrorBox" && box->isVisible())
            boxes << box;
    return boxes;
}

void CloseFileErrorBoxes()
{
    for (QMessageBox *box : FileErrorBoxes())
        box->close();
}

SaveFileChooser AnswerWith(const QString &chosen, QStringList &suggestions)
{
    return [&chosen, &suggestions](QWidget *, const QString &, const QString &suggested,
                                   const QString &) {
        suggestions << suggested;
        return chosen;
    };
}

bool WaitUntil(const std::function<bool()> &condition, int deadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
