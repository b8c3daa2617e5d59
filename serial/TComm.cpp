// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TComm.h"

#include "serial/PortResolver.h"

#include <QMetaObject>

// Bridges the serial core's worker threads to the thread that owns this object. Once StartComm has
// resolved and opened the device, the reader thread calls the two handlers given here, which post
// queued calls that emit the signals on the owning thread. Each delivery carries the session
// number it was posted under; StopComm raises that number after joining the reader, so leftovers
// of a closed session emit nothing.
TComm::TComm(QObject *parent)
    : QObject(parent),
      core_(
          [this](const uint8_t *data, size_t n, std::chrono::steady_clock::time_point firstByte) {
              PostBurst(data, n, firstByte);
          },
          [this] { PostLost(); })
{
}

TComm::~TComm()
{
    // Joins the reader before QObject teardown, which then discards anything still queued.
    StopComm();
}

bool TComm::StartComm(QString *reason)
{
    // Comes first so that a name that fails to resolve still leaves the previous port closed.
    StopComm();
    const std::string name = CommName.toStdString();
    const serial::Resolution resolution = serial::ResolveCommName(name);
    devicePath_ = QString::fromStdString(resolution.path);
    std::string failure;
    if (resolution.path.empty()) {
        failure = name + ": no such device (" + resolution.explanation + ")";
    } else {
        const serial::OpenResult result = core_.Open(resolution.path);
        if (result.ok)
            return true;
        failure = name + ": " + result.reason + " (" + resolution.explanation + ")";
    }
    if (reason != nullptr)
        *reason = QString::fromStdString(failure);
    return false;
}

void TComm::StopComm()
{
    core_.Close();
    // After the join no delivery of the closed session can still be posted.
    ++session_;
}

bool TComm::WriteCommData(const char *buffer, int length)
{
    if (length < 0 || (buffer == nullptr && length > 0))
        return false;
    return core_.Write(reinterpret_cast<const uint8_t *>(buffer), static_cast<size_t>(length));
}

bool TComm::IsOpen() const
{
    return core_.IsOpen();
}

void TComm::PostBurst(const uint8_t *data, size_t n,
                      std::chrono::steady_clock::time_point firstByte)
{
    // Only the reader thread adds, so the test and the addition cannot race with another add.
    if (queuedBytes_.load() + n > MaxQueuedBytes) {
        // 32 full bursts of 2048 bytes fill the limit of 65536 exactly; one more byte is too many.
        ++droppedBursts_;
        return;
    }
    queuedBytes_ += n;
    const unsigned session = session_.load();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(n));
    QMetaObject::invokeMethod(
        this,
        [this, session, bytes, firstByte] {
            // Gives the room back before the session test, because stale bursts were counted too
            // and would otherwise use up the limit for good.
            queuedBytes_ -= static_cast<size_t>(bytes.size());
            if (session == session_.load())
                emit OnReceiveData(bytes, firstByte);
        },
        Qt::QueuedConnection);
}

void TComm::PostLost()
{
    const unsigned session = session_.load();
    // Queued, so that a slot may call StopComm: run directly on the reader thread, that would make
    // the thread join itself.
    QMetaObject::invokeMethod(
        this,
        [this, session] {
            if (session == session_.load())
                emit DeviceLost();
        },
        Qt::QueuedConnection);
}
