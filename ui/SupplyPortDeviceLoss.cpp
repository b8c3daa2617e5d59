// SPDX-License-Identifier: GPL-3.0-or-later
// The port's part in a device going away and coming back: the port is closed at once, and the
// folders a port name resolves through, link by link, are watched for its return.

#include "ui/SupplyPort.h"

#include "control/Init.h"
#include "serial/PortResolver.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

void SupplyPort::WatchDevice()
{
    connect(&comm1, &TComm::DeviceLost, this, [this] { comm1DeviceLost(); });
    deviceWatch_ = new QFileSystemWatcher(this);
    WatchFolders();
    connect(deviceWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        WatchFolders();
        CheckDeviceReturned();
    });
}

void SupplyPort::WatchFolders()
{
    // inotify on the folders a COM name resolves through: a device node appearing in /dev, a
    // link in the ports folder made again, and every folder on the way of that link: udev
    // makes /dev/serial/by-id/… only after the node, and the folder itself may come and go.
    // Watched again at each change, since a folder made or removed changes the way.
    const serial::PortRoots roots = serial::DefaultPortRoots();
    QStringList wanted;
    const auto want = [&wanted](const std::string &dir) {
        const QString path = QString::fromStdString(dir);
        if (!wanted.contains(path) && QFileInfo(path).isDir())
            wanted << path;
    };
    want("/dev");
    want(roots.portsDir);
    if (!comm1.CommName.isEmpty()) {
        for (const std::string &dir :
             serial::LinkChainFolders(roots.portsDir + "/" + comm1.CommName.toStdString()))
            want(dir);
    }
    const QStringList watched = deviceWatch_->directories();
    for (const QString &dir : watched) {
        if (!wanted.contains(dir))
            deviceWatch_->removePath(dir);
    }
    for (const QString &dir : wanted) {
        if (!watched.contains(dir))
            deviceWatch_->addPath(dir);
    }
}

void SupplyPort::comm1DeviceLost()
{
    RunHandler([this] {
        lostDevice_ = comm1.DevicePath();
        const std::string device = lostDevice_.toStdString();
        // Releases the descriptor and the lock; nothing is written across it.
        WithNoLineInFlight([this] { comm1.StopComm(); });
        LoseDevice(device);
        // The ports folder, and the folders its link leads through, may have changed since the
        // port was opened.
        WatchFolders();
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
