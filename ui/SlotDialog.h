// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory slot picker shared by the Save Data and Recall Data windows: a slot field with a
// spinner of its own, OK and Cancel. Closing it any way says so by Closed().

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TUpDown;

class TSlotDialog : public QWidget
{
    Q_OBJECT
public:
    QString SlotText() const;

signals:
    // The window closed (OK's action, Cancel, the close box or close()); emitted inside the
    // close, before the window hides.
    void Closed();

protected:
    TSlotDialog(const QString &objectName, const QString &caption, QWidget *parent);

    void closeEvent(QCloseEvent *event) override;
    // OK: what the window is for.
    virtual void Button1Click() = 0;

private:
    void UpDown1Click(bool up);
    void Button2Click();

    QLabel *Label1;
    QLineEdit *Edit1;
    TUpDown *UpDown1;
    QPushButton *Button1;
    QPushButton *Button2;
};
