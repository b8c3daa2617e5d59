// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Config RS232" window: picks the port name and (re)opens the serial port with it.

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class SupplyPort;

class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(SupplyPort &port, QWidget *parent = nullptr);

    // The OK button's work on the port, without the window: the poll stopped, the port opened
    // under name (throws the reason when it does not open), the link button offered.
    void OpenPort(const QString &name);
    // The names the port list offers, in its order.
    QStringList PortNames() const;
    // The name selected at each showing from now on; one the list lacks selects the first.
    void OfferPort(const QString &name) { offered_ = name; }

signals:
    // The window closed (the port opened, Cancel or the close box); emitted inside the close,
    // before the window hides.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void Button1Click();
    void Button2Click();
    void ShowResolution();
    void ListDevices();

    SupplyPort &port_;
    QLabel *Label1;
    QComboBox *cbo1;
    QLabel *PortDevice; // where the selected name leads on this machine
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QPushButton *Button1;
    QPushButton *Button2;
    QString offered_; // the port last opened by OK, or remembered from the last run
};
