// SPDX-License-Identifier: GPL-3.0-or-later
// The port's part in a device going away and coming back: the port is closed at once, and the
// directories a port name resolves through are watched for its return.

#include "ui/SupplyPort.h"

#include "control/Init.h"
#include "serial/PortResolver.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

void SupplyPort::WatchDevice()
{
    connect(&comm1, &TComm::DeviceLost, this, [this] { comm1DeviceLost(); });
    // inotify on the folders a COM name resolves through: a device node appearing in /dev, or
    // a link in the ports folder made again.
    deviceWatch_ = new QFileSystemWatcher(this);
    for (const std::string &dir : {std::string("/dev"), serial::DefaultPortRoots().portsDir}) {
        if (QFileInfo(QString::fromStdString(dir)).isDir())
            deviceWatch_->addPath(QString::fromStdString(dir));
    }
    connect(deviceWatch_, &QFileSystemWatcher::directoryChanged, this,
            [this] { CheckDeviceReturned(); });
}

void SupplyPort::comm1DeviceLost()
{
    RunHandler([this] {
        lostDevice_ = comm1.DevicePath();
        const std::string device = lostDevice_.toStdString();
        // Releases the descriptor and the lock; nothing is written across it.
        WithNoLineInFlight([this] { comm1.StopComm(); });
        LoseDevice(device);
        // The ports folder may have been made since the port was.
        const QString ports = QString::fromStdString(serial::DefaultPortRoots().portsDir);
        if (QFileInfo(ports).isDir() && !deviceWatch_->directories().contains(ports))
            deviceWatch_->addPath(ports);
    });
}

QString SupplyPort::ReturnedDevice() const
{
    // Back means the port name leads to a device again by the same way: its entry in the ports
    // folder, or, without one, the very device that went. Counting on to the next serial device
    // present would name another one.
    const std::string name = comm1.CommName.toStdString();
    const serial::Resolution resolution = serial::ResolveCommName(name);
    const QString entry = QString::fromStdString(serial::DefaultPortRoots().portsDir + "/" + name);
    const bool viaEntry = QFileInfo(entry).isSymLink() || QFileInfo::exists(entry);
    const QString path = QString::fromStdString(resolution.path);
    if (!path.isEmpty() && QFileInfo::exists(path) && (viaEntry || path == lostDevice_))
        return path;
    return QString();
}

void SupplyPort::CheckDeviceReturned()
{
    if (!ControlState.DeviceLost || comm1.IsOpen())
        return;
    RunHandler([this] {
        const QString device = ReturnedDevice();
        if (!device.isEmpty())
            NoteDeviceReturned(device.toStdString());
    });
}
