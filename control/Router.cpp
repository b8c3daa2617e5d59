// SPDX-License-Identifier: GPL-3.0-or-later
// Reply reception and routing: replies carry no tag, so the k-th complete reply of a sequence is
// interpreted by its position under the sequence in progress.

#include "control/Init.h"

#include <algorithm>
#include <cstring>

namespace {

// How many repeated status queries may run nested inside each other. A supply that keeps
// answering an undecodable status would otherwise nest the re-query (and the stack) forever.
constexpr int kMaxNestedStatusQueries = 8;
int gNestedStatusQueries = 0;

// A copy of the last chunk; large enough for any burst the serial component delivers.
uint8_t RxBuffer[kRxBufferSize];
size_t RxLength = 0;
// The last chunk is the first complete reply since a "STATUS?" went out. Only such a chunk may
// change the output mode or the output: noise or a shifted reply must not switch the supply.
bool RxAnswersStatus = false;

void SetIfNumeric(Field field)
{
    if (IsNumber(ControlState.ReplyText))
        SetField(field, ControlState.ReplyText);
}

// The two-character output-mode code; empty (not a number) when the chunk is too short to
// hold both characters, so that bytes an earlier reply left behind are never decoded.
std::string ModeCode()
{
    const std::string first = RxChar(4), second = RxChar(6);
    if (first.empty() || second.empty())
        return std::string();
    return first + second;
}

void CheckModeRadio(int radio, int mode)
{
    if (Panel().IsRadioChecked(radio))
        return;
    Panel().CheckRadio(radio);
    SelectOutputMode(mode);
}

void RouteLink(uint8_t count)
{
    switch (count) {
    case 2: IsNumber(ControlState.ReplyText) ? SetField(Field::Edit5, ControlState.ReplyText)
                                             : StepProgress(); break;
    case 3: IsNumber(ControlState.ReplyText) ? SetField(Field::Edit7, ControlState.ReplyText)
                                             : StepProgress(); break;
    case 4: IsNumber(ControlState.ReplyText) ? SetField(Field::Edit6, ControlState.ReplyText)
                                             : StepProgress(); break;
    case 5: IsNumber(ControlState.ReplyText) ? SetField(Field::Edit8, ControlState.ReplyText)
                                             : StepProgress(); break;
    case 6:
    case 7:
    case 8:
    case 9: StepProgress(); break;
    case 10:
        StepProgress();
        CloseProgress();
        ControlState.AwaitingReply = false;
        if (!RxAnswersStatus)
            break;
        DecodeTrackStatus(ModeCode());
        if (RxAnswersStatus)
            ApplyOutputStatusLink(RxChar(12));
        break;
    default: break;
    }
}

void RouteMonitor(uint8_t count)
{
    static const Field kMonitorFields[] = {Field::Edit1, Field::Edit2, Field::Edit3,
                                           Field::Edit4, Field::Edit5, Field::Edit7,
                                           Field::Edit6, Field::Edit8};
    if (count >= 1 && count <= 4) {
        if (ControlState.OpCode != opIdle)
            SetIfNumeric(kMonitorFields[count - 1]);
    } else if (count >= 5 && count <= 8) {
        // A setpoint the user changed and the worker has not sent yet, or one the user is
        // typing, is newer than the supply's reading: writing the reading over it would lose it.
        const Field field = kMonitorFields[count - 1];
        if (ControlState.PendingSetpoint.Of(field) != opIdle || Panel().FieldEdited(field))
            return;
        SetIfNumeric(field);
    } else if (count == 9) {
        ControlState.ReplyCount = 0;
        StartPollCycle();
    }
}

void RouteRecall(uint8_t count)
{
    static const Field kRecallFields[] = {Field::Edit5, Field::Edit7, Field::Edit6,
                                          Field::Edit8, Field::Edit1, Field::Edit2,
                                          Field::Edit3, Field::Edit4};
    if (count >= 1 && count <= 8) {
        SetIfNumeric(kRecallFields[count - 1]);
        StepProgress();
    } else if (count == 9) {
        if (!RxAnswersStatus) {
            StepProgress();
            return;
        }
        DecodeTrackStatus(ModeCode());
        StepProgress();
        // The re-queried status may have been routed meanwhile; its answer is the chunk now.
        if (RxAnswersStatus)
            ApplyOutputStatusRecall(RxChar(12));
    } else {
        ControlState.ReplyMode = rmNone;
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
    if (offset >= RxLength)
        return std::string();
    return std::string(1, static_cast<char>(RxBuffer[offset]));
}

void comm1ReceiveData(const uint8_t *buffer, size_t bufferLength)
{
    ClearGuardOnExit clearGuard;
    const size_t length = std::min({bufferLength, kRxBufferSize, size_t{0xFFFF}});
    if (length == 0 || !buffer)
        return;
    std::memcpy(RxBuffer, buffer, length);
    RxLength = length;
    RxAnswersStatus = false;
    if (RxBuffer[length - 1] == '\r') {
        ControlState.ReplyCount = static_cast<uint8_t>(ControlState.ReplyCount + 1);
        RxAnswersStatus = ControlState.StatusAnswerDue.exchange(false);
    }
    RouteReply();
}

void RouteReply()
{
    // A 1-byte chunk (a lone terminator after a pause) carries no text.
    ControlState.ReplyText =
        RxLength >= 2 ? std::string(reinterpret_cast<const char *>(RxBuffer), RxLength - 2)
                      : std::string();
    const uint8_t count = ControlState.ReplyCount;
    switch (ControlState.ReplyMode) {
    case rmLink: RouteLink(count); break;
    case rmMonitor: RouteMonitor(count); break;
    case rmRecall: RouteRecall(count); break;
    default: break;
    }
}

void DecodeTrackStatus(const std::string &code)
{
    Panel().SetStatusText(2, "");
    if (IsNumber(code)) {
        switch (StrToInt(code)) {
        case 1: CheckModeRadio(1, opTrackIndep); break;
        case 10: CheckModeRadio(2, opTrackParallel); break;
        case 11: CheckModeRadio(3, opTrackSeries); break;
        default: break;
        }
        return;
    }
    Panel().SetStatusText(2, "TRACK 出错重发!");
    if (gNestedStatusQueries >= kMaxNestedStatusQueries)
        return;
    struct Nesting
    {
        Nesting() { ++gNestedStatusQueries; }
        ~Nesting() { --gNestedStatusQueries; }
    } nesting;
    ControlState.ReplyCount = 8;
    SendCommand("STATUS?");
    WaitTicks(500);
}

void ApplyOutputStatusLink(const std::string &c)
{
    switch (StrToInt(c)) {
    case 1:
        SwitchOutputOn();
        ControlState.OpCode = opStartPoll;
        RunOperation();
        break;
    case 0: SwitchOutputOff(); break;
    default: break;
    }
}

void ApplyOutputStatusRecall(const std::string &c)
{
    Panel().SetStatusText(3, "");
    if (!IsNumber(c))
        Panel().SetStatusText(3, "输出 出错");
    const int value = StrToInt(c);
    if (value == (ControlState.OutputOn ? 1 : 0))
        return;
    if (value == 0) {
        SwitchOutputOff();
    } else if (value == 1) {
        SwitchOutputOn();
        ControlState.OpCode = opStartPoll;
        RunOperation();
    }
}
