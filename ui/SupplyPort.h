// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial port to the supply, as the windows share it: owns comm1, hands each received burst
// to the reply router on the UI thread, is the control code's port writer while it lives, and
// follows the device going away and coming back. No widget of its own.

#include "serial/TComm.h"

#include <QObject>
#include <QString>

class QFileSystemWatcher;

class SupplyPort : public QObject
{
    Q_OBJECT
public:
    explicit SupplyPort(QObject *parent = nullptr);
    // Removes the port writer first, so that nothing written later reaches a port being closed.
    ~SupplyPort() override;

    TComm &Comm() { return comm1; }
    const TComm &Comm() const { return comm1; }
    // Makes comm1 the control code's port writer (done at construction).
    void InstallPortWriter();

    // Opens the port under name in place of the one open, with no command line in flight across
    // the change; throws the reason when it does not open. An opened port ends a device loss.
    void Open(const QString &name);
    // After a loss, before a link: opens the port again under its name, and throws when the
    // name does not lead to the lost device again. Nothing otherwise.
    void ReopenAfterLoss();
    // Closes the port at the end of the program.
    void Close() { comm1.StopComm(); }

private:
    // The device going away and coming back (SupplyPortDeviceLoss.cpp).
    void WatchDevice();
    // Watches the folders the port name resolves through, as they are now.
    void WatchFolders();
    void comm1DeviceLost();
    void CheckDeviceReturned();
    // The device the port name leads to again after a loss; empty while it is not back.
    QString ReturnedDevice() const;

    TComm comm1;
    QFileSystemWatcher *deviceWatch_ = nullptr;
    QString lostDevice_;
};
