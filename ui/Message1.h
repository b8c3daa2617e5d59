// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Messages" window: the supply stopped answering; closing it ends the program.

#include <QWidget>

class QLabel;
class QPushButton;

class TMessages : public QWidget
{
    Q_OBJECT
public:
    explicit TMessages(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Button1Click();

    QLabel *Label1;
    QPushButton *Button1;
};
