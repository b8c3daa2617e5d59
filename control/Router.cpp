// SPDX-License-Identifier: GPL-3.0-or-later
// Reply reception and routing: replies carry no tag, so the k-th complete reply of a sequence is
// interpreted by its position under the sequence in progress.

#include "control/Init.h"
#include "control/PanelTexts.h"
#include "control/QuerySequences.h"
#include "control/SampleAssembly.h"
#include "control/SetpointTable.h"
#include "control/SupplyReplies.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

int gNestedStatusQueries = 0;

// One complete reply, up to and including its CR, with what its arrival told.
struct ReceivedChunk
{
    std::string bytes;
    // The first complete reply since a "STATUS?" went out. Only such a reply may change the
    // output mode or the output: noise or a shifted reply must not switch the supply.
    bool answersStatus = false;

    // The reply less its two terminator bytes; a lone CR carries no text.
    std::string Text() const { return bytes.size() >= 2 ? bytes.substr(0, bytes.size() - 2) : ""; }
    // Byte offset as a one-character text, or empty when the chunk is shorter.
    std::string Char(size_t offset) const
    {
        return offset < bytes.size() ? std::string(1, bytes[offset]) : std::string();
    }
    // The two-character output-mode code; empty (not a number) when the reply is too short to
    // hold both characters, so that bytes an earlier reply left behind are never decoded.
    std::string ModeCode() const
    {
        const std::string first = Char(4), second = Char(6);
        return first.empty() || second.empty() ? std::string() : first + second;
    }
};

// The latest reply received. Each step of the router works on the reply it is handed; only a
// step that waited for a re-queried status reads, from here, the answer that arrived meanwhile.
ReceivedChunk RxChunk;

// No reply is anywhere near this long: bytes that have gone this far without a CR are noise,
// and holding them longer would only spoil the next reply.
constexpr size_t kMaxPartialReply = 256;
// ControlState.StatusQueries when the first byte now waiting in RxPending was received.
uint32_t gPendingSince = 0;

void SetIfNumeric(Field field, const std::string &text)
{
    // A setpoint reading is also what the supply holds from now on.
    if (IsNumber(text) && !AdoptSetpointReading(field, text))
        SetField(field, text);
}

void CheckModeRadio(Radio radio, int mode)
{
    if (Panel().IsRadioChecked(radio)) {
        // The supply reported the mode already shown: that is the mode it holds, which a save
        // with the output on restates.
        ControlState.TrackCommand = TrackCommandFor(mode);
        return;
    }
    Panel().CheckRadio(radio);
    // The supply reported this mode: it was in it already when channel 2 was read, so what was
    // read stands, and is shown again, though the mode command that restates it makes the panel
    // forget channel 2 and empty its fields.
    struct Read
    {
        Field field;
        std::optional<double> held;
        std::string text;
    } read[] = {{Field::Edit7, {}, {}}, {Field::Edit8, {}, {}}};
    for (Read &r : read) {
        r.held = ControlState.HeldSetpoint(r.field);
        r.text = Panel().FieldText(r.field);
    }
    ApplyCheckedMode(mode);
    for (const Read &r : read) {
        if (!r.held)
            continue;
        ControlState.SetHeldSetpoint(r.field, *r.held);
        if (!Panel().FieldEdited(r.field) && Panel().FieldText(r.field).empty())
            SetField(r.field, r.text);
    }
}

void RouteLink(const QueryStep &step, const ReceivedChunk &chunk)
{
    switch (step.feeds) {
    case ReplyFeeds::Nothing: NoteIdentityReply(chunk.Text()); break;
    case ReplyFeeds::Field:
        IsNumber(chunk.Text()) ? SetIfNumeric(step.field, chunk.Text()) : StepProgress();
        break;
    case ReplyFeeds::Progress: StepProgress(); break;
    case ReplyFeeds::Status:
        StepProgress();
        CloseProgress();
        ControlState.AwaitingReply = false;
        if (!chunk.answersStatus)
            break;
        NoteStatusReply(chunk.Text());
        DecodeTrackStatus(chunk.ModeCode());
        if (RxChunk.answersStatus)
            ApplyOutputStatusLink(RxChunk.Char(12));
        break;
    }
}

void RouteMonitor(const QueryStep &step, const ReceivedChunk &chunk)
{
    if (step.feeds == ReplyFeeds::Status) {
        RestartReplyCount(0);
        if (chunk.answersStatus)
            NoteStatusReply(chunk.Text());
        // The supply switched its output off itself: no further cycle.
        if (chunk.answersStatus && AdoptPolledStatus(chunk.Text()))
            return;
        StartPollCycle();
        return;
    }
    if (step.feeds != ReplyFeeds::Field)
        return;
    if (IsNumber(chunk.Text()))
        NoteReading(step.field);
    if (SetpointRowFor(step.field)) {
        // A setpoint the user changed and the worker has not sent yet, or one the user is
        // typing, is newer than the supply's reading: writing the reading over it would lose it.
        if (ControlState.PendingSetpoint.Of(step.field) != opIdle ||
            Panel().FieldEdited(step.field))
            return;
        SetIfNumeric(step.field, chunk.Text());
    } else if (ControlState.OpCode != opIdle) {
        SetIfNumeric(step.field, chunk.Text());
    }
}

void RouteRecall(const QueryStep &step, const ReceivedChunk &chunk)
{
    if (step.feeds != ReplyFeeds::Status) {
        if (step.feeds == ReplyFeeds::Field)
            SetIfNumeric(step.field, chunk.Text());
        StepProgress();
        return;
    }
    if (!chunk.answersStatus) {
        StepProgress();
        return;
    }
    NoteStatusReply(chunk.Text());
    DecodeTrackStatus(chunk.ModeCode());
    StepProgress();
    // The re-queried status may have been routed meanwhile; its answer is the latest chunk.
    if (RxChunk.answersStatus)
        ApplyOutputStatusRecall(RxChunk.Char(12));
}

// The count-th complete reply under the sequence in progress goes where its query's row says.
void RouteReply(const ReceivedChunk &chunk)
{
    const uint8_t count = ControlState.ReplyCount;
    switch (ControlState.ReplyMode) {
    case rmLink:
        if (const QueryStep *step = kLinkSequence.Answered(count))
            RouteLink(*step, chunk);
        break;
    case rmMonitor:
        if (const QueryStep *step = kPollSequence.Answered(count)) {
            RouteMonitor(*step, chunk);
            // After the routing: the next cycle is already asked for when a sample completes.
            NoteMonitorReply(*step, count, chunk.bytes);
        }
        break;
    case rmRecall:
        if (const QueryStep *step = kRecallSequence.Answered(count))
            RouteRecall(*step, chunk);
        else
            ControlState.ReplyMode = rmNone;
        break;
    default: break;
    }
}

// Clears the reply guard when the receive handler ends, however it ends: the reply arrived.
struct ClearGuardOnExit
{
    ~ClearGuardOnExit() { ControlState.AwaitingReply = false; }
};

} // namespace

std::string RxChar(size_t offset)
{
    return RxChunk.Char(offset);
}

namespace {

using Arrival = std::optional<std::chrono::steady_clock::time_point>;

// A query whose reply never came. Under the poll its value is empty in the cycle's sample (the
// watch shows its field as not current once it stays unread). Under the link or the recall its
// row is routed as a reply that holds nothing, and the field it reads is emptied: it no longer
// shows what the supply holds.
void RouteUnanswered()
{
    const uint8_t count = ControlState.ReplyCount;
    const QuerySequence *sequence = nullptr;
    switch (ControlState.ReplyMode) {
    case rmLink: sequence = &kLinkSequence; break;
    case rmRecall: sequence = &kRecallSequence; break;
    case rmMonitor:
        if (const QueryStep *step = kPollSequence.Answered(count))
            NoteMonitorReply(*step, count, "\r");
        return;
    default: return;
    }
    const QueryStep *step = sequence->Answered(count);
    if (!step)
        return;
    if (step->feeds == ReplyFeeds::Field) {
        ControlState.ForgetHeldSetpoint(step->field);
        SetField(step->field, "");
    }
    RxChunk = ReceivedChunk();
    RouteReply(RxChunk);
}

// Counts one complete reply and routes it. A lone CR is no reply (every reply ends in two
// terminator bytes): a stray one must not shift the count. A reply whose first bytes came before
// the latest "STATUS?" went out is no answer to it, whatever it holds. With its arrival known,
// the reply goes into the row of the query it answers, or nowhere.
void RouteLine(std::string bytes, bool beganBeforeStatusQuery, Arrival arrival)
{
    if (bytes.size() < 2)
        return;
    // What the receive storage holds of an overlong line: its end, with the CR.
    if (bytes.size() > kRxBufferSize)
        bytes.erase(0, bytes.size() - kRxBufferSize);
    ControlState.ReplyText = bytes.substr(0, bytes.size() - 2);
    if (arrival) {
        const std::optional<uint8_t> position = PlaceReply(*arrival);
        if (!position)
            return;
        const int64_t base = ControlState.ReplyBase;
        while (ControlState.ReplyCount + 1 < *position && ControlState.ReplyBase == base) {
            ControlState.ReplyCount = static_cast<uint8_t>(ControlState.ReplyCount + 1);
            RouteUnanswered();
        }
        // A sequence started by one of those rows has queries of its own, none of them
        // answered by this reply.
        if (ControlState.ReplyBase != base)
            return;
    }
    ReceivedChunk reply;
    reply.bytes = std::move(bytes);
    ControlState.ReplyCount = static_cast<uint8_t>(ControlState.ReplyCount + 1);
    reply.answersStatus = ControlState.StatusAnswerDue.exchange(false) && !beganBeforeStatusQuery;
    RxChunk = reply;
    RouteReply(reply);
}

// When the first byte now waiting in RxPending arrived, if the source said.
Arrival gPendingArrival;

void ReceiveBurst(const uint8_t *buffer, size_t bufferLength, Arrival arrival)
{
    ClearGuardOnExit clearGuard;
    const size_t length = std::min({bufferLength, kRxBufferSize, size_t{0xFFFF}});
    if (length == 0 || !buffer)
        return;
    // A burst need not be one reply: a stray byte may join a reply's burst, and a reply may
    // come in two bursts. Every CR ends one reply, routed once and whole; bytes after the last
    // CR wait for the rest of their reply. A routing that waits lets later bursts in, routed
    // from the nested call after the replies already waiting here, so the order holds.
    std::string &pending = ControlState.RxPending;
    if (pending.empty()) {
        gPendingSince = ControlState.StatusQueries;
        gPendingArrival = arrival;
    }
    pending.append(reinterpret_cast<const char *>(buffer), length);
    for (size_t end = pending.find('\r'); end != std::string::npos; end = pending.find('\r')) {
        std::string line = pending.substr(0, end + 1);
        pending.erase(0, end + 1);
        const bool beganBefore = gPendingSince != ControlState.StatusQueries;
        gPendingSince = ControlState.StatusQueries;
        // A later line of the burst began no earlier than the burst did.
        const Arrival began = gPendingArrival;
        gPendingArrival = arrival;
        try {
            RouteLine(std::move(line), beganBefore, began);
        } catch (...) {
            // The handler is abandoned; the replies that came with the failed one go with it.
            pending.erase(0, pending.rfind('\r') + 1);
            throw;
        }
    }
    if (pending.size() > kMaxPartialReply)
        pending.clear();
}

} // namespace

void comm1ReceiveData(const uint8_t *buffer, size_t bufferLength,
                      std::chrono::steady_clock::time_point firstByte)
{
    ReceiveBurst(buffer, bufferLength, firstByte);
}

void comm1ReceiveData(const uint8_t *buffer, size_t bufferLength)
{
    ReceiveBurst(buffer, bufferLength, std::nullopt);
}

void DiscardPartialReply()
{
    ControlState.RxPending.clear();
}

void DecodeTrackStatus(const std::string &code)
{
    Panel().SetStatusText(StatusPanel::Panel2, "");
    if (IsNumber(code)) {
        switch (StrToInt(code)) {
        case 1: CheckModeRadio(Radio::RadioButton1, opTrackIndep); break;
        case 10: CheckModeRadio(Radio::RadioButton2, opTrackParallel); break;
        case 11: CheckModeRadio(Radio::RadioButton3, opTrackSeries); break;
        default: break;
        }
        return;
    }
    Panel().SetStatusText(StatusPanel::Panel2, QT_TRANSLATE_NOOP("PanelText", "TRACK 出错重发!"));
    if (gNestedStatusQueries >= kMaxNestedStatusQueries)
        return;
    struct Nesting
    {
        Nesting() { ++gNestedStatusQueries; }
        ~Nesting() { --gNestedStatusQueries; }
    } nesting;
    RestartReplyCount(8);
    SendCommand("STATUS?");
    WaitTicks(500);
}

void ApplyOutputStatusLink(const std::string &c)
{
    switch (StrToInt(c)) {
    case 1:
        if (SwitchOutputOn())
            RunOperation(opStartPoll);
        break;
    case 0: SwitchOutputOff(); break;
    default: break;
    }
}

void ApplyOutputStatusRecall(const std::string &c)
{
    Panel().SetStatusText(StatusPanel::Panel3, "");
    if (!IsNumber(c))
        Panel().SetStatusText(StatusPanel::Panel3, QT_TRANSLATE_NOOP("PanelText", "输出 出错"));
    const int value = StrToInt(c);
    if (value == (ControlState.OutputOn ? 1 : 0))
        return;
    if (value == 0) {
        SwitchOutputOff();
    } else if (value == 1) {
        if (SwitchOutputOn())
            RunOperation(opStartPoll);
    }
}
