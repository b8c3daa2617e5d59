// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SupplyPort.h"

#include "control/Init.h"

#include <chrono>
#include <stdexcept>
#include <thread>

SupplyPort::SupplyPort(QObject *parent) : QObject(parent)
{
    connect(&comm1, &TComm::OnReceiveData, this,
            [](const QByteArray &bytes, std::chrono::steady_clock::time_point firstByte) {
                RunHandler([&] {
                    comm1ReceiveData(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                     static_cast<size_t>(bytes.size()), firstByte);
                });
            });
    WatchDevice();
    InstallPortWriter();
}

SupplyPort::~SupplyPort()
{
    SetPortWriter(nullptr);
}

void SupplyPort::InstallPortWriter()
{
    SetPortWriter([this](const uint8_t *data, size_t length) {
        return comm1.WriteCommData(reinterpret_cast<const char *>(data), static_cast<int>(length));
    });
}

void SupplyPort::Open(const QString &name)
{
    QString reason;
    bool opened = false;
    WithNoLineInFlight([&] {
        comm1.StopComm();
        // The device that was open gets a moment before its name is opened again.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        comm1.CommName = name;
        opened = comm1.StartComm(&reason);
    });
    // A port that does not open fails the handler: its reason goes to the default error box
    // and the rest of the handler does not run.
    if (!opened)
        throw std::runtime_error(reason.toStdString());
    ControlState.DeviceLost = false;
}

void SupplyPort::ReopenAfterLoss()
{
    // Not reopened by itself when the device returns: a supply switched back on is linked only
    // when the user says so.
    if (!ControlState.DeviceLost || comm1.IsOpen())
        return;
    // Only the device that went: another one the name now counts to may be anything.
    if (ReturnedDevice().isEmpty())
        throw std::runtime_error(comm1.CommName.toStdString() + ": the lost device " +
                                 lostDevice_.toStdString() +
                                 " is not back (Config RS232 opens another port)");
    Open(comm1.CommName);
}
