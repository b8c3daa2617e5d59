// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchRig.h"

#include "bench/WireAnalysis.h"
#include "control/Init.h"

// Runs the panel's side of a benchmark: the real serial component carries bytes to and from the
// simulator while counters and optional recordings note what passed. Received chunks go from the
// component's signal through Receive into the control code, and outgoing bytes pass through the
// writer that Open installs. The config directory and the front panel are set here, so a rig must
// exist before the simulator is given its link path and before Open. Control state is global, so
// constructing a rig resets it. Close undoes Open.
BenchRig::BenchRig()
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ControlState.Reset();
    SetFrontPanel(&panel, &panel);
    QObject::connect(&comm, &TComm::OnReceiveData, &comm,
                     [this](const QByteArray &bytes, Clock::time_point firstByte) {
                         Receive(bytes, firstByte);
                     });
}

// Closing has to come first: the writer captures this rig, and the mutex and the recorded lines
// are destroyed before the serial component is.
BenchRig::~BenchRig()
{
    Close();
}

std::string BenchRig::LinkPath() const
{
    return (config.path() + "/psupanel/ports/COM1").toStdString();
}

bool BenchRig::Open(QString *reason)
{
    comm.CommName = QStringLiteral("COM1");
    if (!comm.StartComm(reason))
        return false;
    // Counting happens after the port accepts the bytes, so a refused write leaves every counter
    // and record unchanged.
    SetPortWriter([this](const uint8_t *data, size_t length) {
        if (!comm.WriteCommData(reinterpret_cast<const char *>(data), static_cast<int>(length)))
            return false;
        bytesSent_ += length;
        if (recordWrites)
            NoteWritten(data, length);
        for (size_t i = 0; i < length; ++i) {
            if (data[i] == '\n')
                ++linesSent_;
        }
        return true;
    });
    return true;
}

void BenchRig::Close()
{
    ControlState.OpCode = opIdle;
    ControlState.PollEnabled = false;
    // The worker stops while the writer and the port still exist, so no poll is left running when
    // they are taken away.
    StopPollWorker();
    SetPortWriter(nullptr);
    comm.StopComm();
}

void BenchRig::Receive(const QByteArray &bytes, Clock::time_point firstByte)
{
    const auto at = Clock::now();
    const bool complete = !bytes.isEmpty() && bytes.back() == '\r';
    // Judged before routing, because the handler may change the count: a count of 8 beforehand
    // means this reply is the ninth and completes a cycle.
    const bool ninth =
        complete && ControlState.ReplyMode == rmMonitor && ControlState.ReplyCount == 8;
    ++chunksRouted_;
    if (complete)
        ++repliesRouted_;
    if (ninth) {
        ++cyclesDone_;
        if (recordRestarts)
            restarts.push_back(at);
    }
    RunHandler([&] {
        comm1ReceiveData(reinterpret_cast<const uint8_t *>(bytes.constData()),
                         static_cast<size_t>(bytes.size()), firstByte);
    });
    if (recordChunks)
        chunks.push_back({at, bytes.toStdString(), ControlState.ReplyCount});
}

void BenchRig::NoteWritten(const uint8_t *data, size_t length)
{
    // The stamp is taken once per call, and a line split over several calls keeps the stamp of the
    // call that brought its first byte. "OUT0\r\n" is stored as "OUT0"; a line still lacking its
    // '\n' does not appear in WrittenLines.
    const int64_t now = ToNs(Clock::now());
    std::lock_guard<std::mutex> lock(writtenMutex_);
    for (size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(data[i]);
        if (!lineOpen_) {
            current_ = {now, std::string()};
            lineOpen_ = true;
        }
        if (c == '\n') {
            written_.push_back(std::move(current_));
            lineOpen_ = false;
        } else if (c != '\r') {
            current_.text += c;
        }
    }
}

std::vector<BenchRig::WrittenLine> BenchRig::WrittenLines() const
{
    std::lock_guard<std::mutex> lock(writtenMutex_);
    return written_;
}

void BenchRig::Handle(const std::function<void()> &body)
{
    RunHandler(body);
}
