// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines to the supply: framing, the idle gate, the reply guard with its timeout
// countdown, and the byte-per-request writing.

#include "control/Init.h"
#include "control/PanelTexts.h"

#include <mutex>

bool WritePortByte(uint8_t byte); // Wiring.cpp

namespace {

// Each thread frames its own line, and one line is written at a time, so the bytes of a line
// from the poll worker and one from the UI thread never interleave on the wire.
thread_local std::string TxBuffer;
std::mutex gLineMutex;

constexpr size_t kMaxCommandLength = 253;

// A command text goes on the wire only as one well-formed line: no control bytes inside it
// (a CR or LF would split it into two commands) and no more than the line length allows.
bool IsSendableLine(const std::string &line)
{
    if (line.size() < 3 || line.size() - 2 > kMaxCommandLength)
        return false;
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool IsQuery(const std::string &line)
{
    return line.find('?') != std::string::npos;
}

bool WriteLine(const std::string &line)
{
    if (!IsSendableLine(line))
        return false;
    std::lock_guard<std::mutex> lock(gLineMutex);
    // Numbered before its first byte: its reply cannot arrive before this.
    if (IsQuery(line))
        NoteQueryWritten();
    for (char c : line) {
        if (!WritePortByte(static_cast<uint8_t>(c)))
            return false;
    }
    return true;
}

void RunTimeoutCountdown()
{
    RunOnUiThread([] {
        // The bursts that reached the UI thread before this hand-over have been handled by now:
        // a reply among them arrived, however late the UI thread came to it, and is no timeout.
        if (!ControlState.AwaitingReply)
            return;
        ControlState.TimedOut = true;
        ControlState.ProgressMode = pmCountdown;
        ShowProgress();
        StepProgress();
    });
}

enum class GuardRule { ByOperation, Query };

// Whether a line sent now arms the reply guard: a query sent while a link or poll operation owns
// OpCode, and every query of the poll cycle whatever OpCode a setpoint change left there. The
// supply answers queries only, so a command never arms it, even when a handler run inside its
// wait has started a link or a poll meanwhile: the next line would wait for a reply that never
// comes and end in the countdown.
bool ArmsGuard(GuardRule rule, const std::string &line)
{
    if (!IsQuery(line))
        return false;
    const uint8_t op = ControlState.OpCode;
    if (rule == GuardRule::Query)
        return op != opIdle;
    return op == opLinkQuery || op == opStartPoll;
}

bool IsStatusQuery(const std::string &line)
{
    return line.rfind("STATUS?\r\n", 0) == 0;
}

// line is passed by value: a handler run inside the guard wait may frame a line of its own, and
// this call still sends the line it was asked to send. True when the whole line was written.
bool SendPrepared(std::string line, GuardRule rule)
{
    if (ControlState.OpCode == opIdle)
        return false;
    AwaitReply();
    bool ok = true;
    bool written = false;
    if (!ControlState.AwaitingReply) {
        // Armed before the first byte: the reply can be routed before this thread runs again.
        ControlState.AwaitingReply = ArmsGuard(rule, line);
        const bool status = IsStatusQuery(line);
        if (status) {
            ++ControlState.StatusQueries;
            ControlState.StatusAnswerDue = true;
        }
        ok = WriteLine(line);
        written = ok;
        if (!ok && status)
            ControlState.StatusAnswerDue = false;
    }
    if (!ArmsGuard(rule, line))
        ControlState.AwaitingReply = false;
    else if (!ok)
        ControlState.AwaitingReply = true; // a refused line still owes its reply
    // A device that went away has been reported once, in the status bar.
    if (!ok && !ControlState.DeviceLost)
        RunOnUiThread([] { Windows().ShowErrorBox(QT_TRANSLATE_NOOP("PanelText", "发送失败 !")); });
    return written;
}

} // namespace

void PrepareLine(const std::string &text)
{
    TxBuffer = text;
    TxBuffer += '\r';
    TxBuffer += '\n';
}

std::string TxBufferBytes()
{
    return TxBuffer;
}

void AwaitReply()
{
    if (!ControlState.AwaitingReply)
        return;
    WaitTicks(kReplyGuardMs);
    if (ControlState.AwaitingReply)
        RunTimeoutCountdown();
}

bool SendLine()
{
    return SendPrepared(TxBuffer, GuardRule::ByOperation);
}

bool SendCommand(const std::string &text)
{
    PrepareLine(text);
    return SendLine();
}

bool SendPollQuery(const std::string &text)
{
    PrepareLine(text);
    return SendPrepared(TxBuffer, GuardRule::Query);
}

void WithNoLineInFlight(const std::function<void()> &body)
{
    std::lock_guard<std::mutex> lock(gLineMutex);
    body();
}
