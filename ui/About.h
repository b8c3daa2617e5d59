// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "About" window.

#include <QWidget>

class QLabel;
class QPushButton;

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    void HidePicture();
    void SetTitle(const QString &text);

signals:
    // The window closed, any way; emitted inside the close, before the window hides.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Button1Click();

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QPushButton *Button1;
};
