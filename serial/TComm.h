// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/SerialCore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The serial port as a QObject: resolves a COMn name, opens the device and hands each
// received burst to the owning thread as OnReceiveData.
class TComm : public QObject
{
    Q_OBJECT
public:
    explicit TComm(QObject *parent = nullptr);
    ~TComm() override;

    QString CommName = QStringLiteral("COM1");

    // Resolves CommName and opens it, closing any open port first; on failure the port stays
    // closed and reason (when given) says why, naming the device path that was tried.
    bool StartComm(QString *reason);
    // Discards unsent and unread bytes and stops the port's threads; nothing when closed.
    // Bursts and losses not yet delivered are dropped.
    void StopComm();
    // Any thread; copies the bytes. False when the port is not open or the device is gone.
    bool WriteCommData(const char *buffer, int length);
    bool IsOpen() const;

    // The bursts handed to the owning thread and not yet delivered hold at most this many
    // bytes; a burst that would go beyond is dropped and counted. A device that sends faster
    // than the owning thread takes its bursts (a USB device ignores the baud rate) can then
    // not grow memory without bound.
    static constexpr size_t MaxQueuedBytes = 64 * 1024;
    size_t QueuedBytes() const { return queuedBytes_.load(); }
    // Bursts dropped so far for want of room.
    uint64_t DroppedBursts() const { return droppedBursts_.load(); }
    // The device the last StartComm resolved CommName to (empty before any).
    QString DevicePath() const { return devicePath_; }

signals:
    // One per received burst, 1..2048 bytes, on the thread owning this object, with the time
    // its first byte was read.
    void OnReceiveData(const QByteArray &buffer, std::chrono::steady_clock::time_point firstByte);
    // Once per loss of the device, on the thread owning this object.
    void DeviceLost();

private:
    void PostBurst(const uint8_t *data, size_t n, std::chrono::steady_clock::time_point firstByte);
    void PostLost();

    // Sessions are numbered so that deliveries queued before StopComm are recognised as stale.
    std::atomic<unsigned> session_{0};
    std::atomic<size_t> queuedBytes_{0};
    std::atomic<uint64_t> droppedBursts_{0};
    QString devicePath_;
    serial::SerialCore core_;
};
