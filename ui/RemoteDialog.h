// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Remote control" window: whether the panel listens for remote clients, on which port and
// for whom (this computer only, or the network), the clients connected, each of which can be
// disconnected. OK applies the choice and remembers it for the next start.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TRemote;
struct RemoteChoice;

class TRemoteDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TRemoteDialog(TRemote &remote, QWidget *parent = nullptr);

signals:
    // The window closed (OK that applied, Cancel or the close box); emitted inside the close,
    // before the window hides.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void OkClick();
    void DisconnectClick();
    // The controls that only mean something while listening is chosen, and the warning.
    void ShowChoiceState();
    void ListClients();
    RemoteChoice ChosenChoice() const;

    TRemote &remote_;
    QCheckBox *Listen;
    QLabel *PortLabel;
    QSpinBox *Port;
    QRadioButton *Loopback;
    QRadioButton *Network;
    QButtonGroup *Scope;
    QLabel *Warning;
    QLabel *ClientsLabel;
    QListWidget *Clients;
    QPushButton *Disconnect;
    QLabel *Failure;
    QPushButton *Ok;
    QPushButton *Cancel;
};
