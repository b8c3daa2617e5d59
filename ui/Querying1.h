// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Querying" window: progress of the link and recall sequences, and the timeout countdown.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TQuerying : public QWidget
{
    Q_OBJECT
public:
    explicit TQuerying(QWidget *parent = nullptr);

    int Position() const;
    void SetPosition(int position); // clamped to 0..100
    QString Remaining() const;      // the text of Label2
    void SetRemaining(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Button1Click();

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *Button1;
    QProgressBar *ProgressBar1;
};
