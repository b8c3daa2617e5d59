// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Unit Init: the supply control of the panel. Plain procedures over one process-wide control
// record; the windows reach it through the FrontPanel (the main window) and the SecondaryWindows
// (the others) they register, the serial port through the writer they install. Everything here
// runs on the UI thread unless a comment says otherwise.

#include "control/Actions.h"
#include "control/ControlState.h"
#include "control/FrontPanel.h"
#include "control/Numbers.h"
#include "control/PanelTexts.h"
#include "control/SecondaryWindows.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// ---- Wiring -----------------------------------------------------------------------------------

// The windows that the control code reads and writes: the main window's items and the other
// windows, registered together (both null to withdraw them). Must be set before any handler runs.
void SetFrontPanel(FrontPanel *panel, SecondaryWindows *windows);
FrontPanel &Panel();
SecondaryWindows &Windows();
bool FrontPanelSet();

// The serial component's write request: takes bytes in order, false when refused. Any thread.
using PortWriter = std::function<bool(const uint8_t *data, size_t length)>;
void SetPortWriter(PortWriter writer);

// Sets a field's text on the front panel. UI thread.
void SetField(Field field, const std::string &text);

// ---- Waits and handler entry (Waits.cpp, the timing in WaitTiming.cpp) ------------------------

// Waits until ms milliseconds have passed on a monotonic clock. On the UI thread the event
// queue is served meanwhile without spinning; on a worker it sleeps.
void WaitTicks(int ms);
// count times: serve the UI queue once (UI thread only), then sleep ms. Paced against a
// deadline so that overshoot does not pile up; never finishes before count * ms.
void WaitRepeated(int count, int ms);

// Thrown out of a wait when the handler whose wait it is must be abandoned: a handler nested
// inside the wait failed, or the program is closing. Caught by RunHandler only.
struct Abandoned
{
};

// Every window event handler runs its body through this: a conversion failure is shown in the
// application's default error box and abandons the handler together with every sequence whose
// wait it ran inside. Nothing escapes into Qt.
void RunHandler(const std::function<void()> &body);
// Throws Abandoned when an abandonment is under way (after a call that ran nested handlers).
void ThrowIfAbandoned();
bool AbandonPending();

// The program is closing: every wait on the stack returns at once and abandons its sequence,
// the poll worker is stopped and joined. Idempotent.
void BeginShutdown();
bool ShuttingDown();

// The UI thread, as recorded by SetFrontPanel (the thread that registered the windows).
bool OnUiThread();
// From a worker: runs body on the UI thread and waits until it is done or the program is
// closing. Returns false when it did not run to the end. On the UI thread: runs body directly.
bool RunOnUiThread(const std::function<void()> &body);

// ---- Progress and timeout windows (Progress.cpp) ----------------------------------------------

void ShowProgress();
void StepProgress();
void CloseProgress();
void ShowTimeoutMessage();
// Window handlers of Querying and Messages.
void QueryingCancelClick();
void QueryingFormClose();
void MessagesOkClick();
void MessagesFormClose();

// ---- Command transmission (Transmission.cpp) --------------------------------------------------

// Each returns true when the whole line was written to the port: false when the idle gate held
// it back, the reply guard ran into the countdown, or the port refused it.
void PrepareLine(const std::string &text);
bool SendLine();
bool SendCommand(const std::string &text);
// A query of the poll cycle: sent as SendCommand sends, but it arms the reply guard whatever
// code a setpoint change left in OpCode, so that a silent supply always ends in the countdown.
bool SendPollQuery(const std::string &text);
// The reply guard's wait: while a query is unanswered, waits kReplyGuardMs, then runs the
// timeout countdown if still no reply has come. Any thread.
constexpr int kReplyGuardMs = 500;
void AwaitReply();
// Runs body while no command line is being written, so that body (re-opening the port) cannot
// split a line between two devices.
void WithNoLineInFlight(const std::function<void()> &body);
// The bytes of the line being sent (copy, for tests).
std::string TxBufferBytes();

// ---- Operation dispatcher (Dispatcher.cpp) ----------------------------------------------------

// Records op as the operation in progress (OpCode) and runs it.
void RunOperation(uint8_t op);
// RunOperation for a spinner or typed setpoint code, on the text its action has just put into
// the field (the field is not read back).
ActionResult RunSetpointOperation(uint8_t op, const std::string &text);
// RunOperation for a mode code: the mode command, and what it did.
ActionResult RunModeOperation(int mode);
std::string FormatSetpoint(const std::string &text);
void LinkQuerySequence();
void ClearReadouts();

// ---- Poll cycle (PollCycle.cpp) ---------------------------------------------------------------

void StartPollCycle();
void PollCycle(); // the worker body (public for tests that run one cycle inline)
// Sends every setpoint change waiting for the poll, in the order of kSetpointRows. Worker or UI.
void FlushPendingSetpoint();
// Stops the poll worker and joins it (program end, tests). Safe when none runs.
void StopPollWorker();
// Waits until no poll worker is alive, serving the UI queue; false on deadline.
bool WaitPollWorkerIdle(int deadlineMs);
bool PollWorkerAlive();

// ---- Output and mode switching (Switching.cpp) ------------------------------------------------

// Sends the setpoint changes still waiting first, and switches on only when all of them went
// out; false (the output left off, status panel 3 saying why) otherwise.
// lineWritten, when given, tells whether the "OUT1" / "OUT0" line itself was written whole.
bool SwitchOutputOn(bool *lineWritten = nullptr);
void SwitchOutputOff(bool *lineWritten = nullptr);
// With the output just switched off: sends at once the setpoint changes that waited for a poll.
void SendPendingSetpointsWithOutputOff();
// Before the port is re-opened: silences the poll and lets its step end as switching off does,
// but sends nothing, and drops to the state before a link, whether the output is on or off: the
// next device may be another supply.
void StopPolling();
// The state before a link, without a command to the supply: no poll, no output believed on,
// nothing routed or pending, readouts empty, the controls that need the supply disabled.
void DropToUnlinked();
// Longest a poll step can take to finish: its pause, its flush, and a timeout countdown that
// it may have run into.
constexpr int kPollStepDeadlineMs = 15000;
void SetModeControls(int mode); // mode: opTrackIndep, opTrackParallel, opTrackSeries
// The mode logic of a radio just checked, by the user (ModeChosen) or by a status the supply
// reported: the mode command, the controls, and with the output on, the output switched off.
ActionResult ApplyCheckedMode(int mode);
// The mode command that selects mode, nullptr for a code that is no mode.
const char *TrackCommandFor(int mode);
// The mode a mode command selects; independent for a text that is no mode command.
int ModeForTrackCommand(const std::string &command);
// The radio that shows mode (opTrackIndep, opTrackParallel, opTrackSeries).
Radio RadioForMode(int mode);
// Checks the radio of the mode command held (what the supply was last set to) and applies its
// controls, sending nothing.
void ShowHeldMode(const std::string &trackCommand);

// ---- Which query a reply answers (ReplyPlacement.cpp) -----------------------------------------

// A query line is about to be written. Any thread, inside the line lock, so that queries are
// numbered in the order they reach the wire.
void NoteQueryWritten();
// Queries written so far. Any thread.
uint64_t QueriesWritten();
// A sequence starts (or restarts) its count: count of its replies are taken as placed, and the
// next query written is its (count + 1)-th.
void RestartReplyCount(uint8_t count);
// The place under the running sequence of a reply whose first byte arrived at firstByte: the
// position of the latest query written before then, or none when that query is answered
// already (a doubled reply, or one from before the sequence).
std::optional<uint8_t> PlaceReply(std::chrono::steady_clock::time_point firstByte);
// The latest query written has been answered, or belongs to no running sequence.
bool LatestQueryAnswered();

// ---- Reply reception and routing (Router.cpp) -------------------------------------------------

constexpr size_t kRxBufferSize = 2048; // the largest burst the serial component delivers
// The main window's receive handler for a burst whose first byte arrived at firstByte: every CR
// ends one reply, routed whole in the row of the query it answers (rows whose reply never came
// are left unanswered, a reply that answers no query is dropped); bytes after the last CR are
// held for the next burst (a reply split over two).
void comm1ReceiveData(const uint8_t *buffer, size_t bufferLength,
                      std::chrono::steady_clock::time_point firstByte);
// For a source that cannot tell when its bytes arrived: every reply is taken as the answer to
// the query after the one answered last.
void comm1ReceiveData(const uint8_t *buffer, size_t bufferLength);
// Forgets the start of a reply still waiting for its CR.
void DiscardPartialReply();
// How many repeated status queries may run nested inside each other. A supply that keeps
// answering an undecodable status would otherwise nest the re-query (and the stack) forever.
constexpr int kMaxNestedStatusQueries = 8;
void DecodeTrackStatus(const std::string &code);
void ApplyOutputStatusLink(const std::string &c);
void ApplyOutputStatusRecall(const std::string &c);
// Byte i of the latest reply as a one-character text, or empty when the reply was shorter.
std::string RxChar(size_t offset);

// ---- The status read while polling (PolledStatus.cpp) -----------------------------------------

// The answer to a cycle's "STATUS?": a mode changed at the supply is shown (radio, setpoint
// controls, the remembered mode command) and an output switched off at the supply ends polling
// as switching off does, all without a command. A text without the status's shape changes
// nothing. True when the output went off.
bool AdoptPolledStatus(const std::string &text);

// ---- Watch over the poll (PollWatch.cpp) ------------------------------------------------------

// How long after its last query a cycle may go without its last reply before it is ended and a
// new one started, and how long a field may go without a reading before it is shown as not
// current (a little over two cycles).
constexpr int kCycleOverdueMs = 3000;
constexpr int kReadingStaleMs = 6500;
constexpr const char *kPollRestartedText =
    QT_TRANSLATE_NOOP("PanelText", "Poll cycle incomplete: polling restarted");
constexpr const char *kOutputOffAtSupplyText =
    QT_TRANSLATE_NOOP("PanelText", "Output off at the supply");
// Starts watching the poll if it is not watched yet. UI thread.
void WatchPolling();
// A new front panel: the watch forgets what it showed on the old one.
void ForgetPollWatch();
// A routed reply has just read the supply's value for field.
void NoteReading(Field field);
// For the watch (PollCycle.cpp): no poll query has been written, and no cycle asked for, for
// more than ms, whatever state the chain of cycles is in (its last reply lost, its worker ended
// or held up, its queries held back at the idle gate).
bool PollCycleOverdue(int ms);

// ---- Device loss and return (DeviceLoss.cpp) --------------------------------------------------

// The open device went away (unplugged, switched off, hung up) and its port has been closed:
// the panel drops to the state before a link, shows the loss in status panel 1, and shows no
// send-failure box and no countdown for it. Sequences running meanwhile send nothing more.
void LoseDevice(const std::string &device);
// A device is present again at the path the port name leads to; said only after a loss.
void NoteDeviceReturned(const std::string &device);

// ---- Link and recall (Sequences.cpp) ----------------------------------------------------------

void ResetLinkState();

// ---- Model profiles (Models.cpp) --------------------------------------------------------------

struct ModelProfile
{
    const char *caption;
    double step;
    int decimals;
    const char *zeroText;
    double currentLimit;
};
constexpr double kVoltageLimit = 32.0;
const ModelProfile *CurrentModel();             // nullptr when ModelIndex is outside 1..3
const ModelProfile &ModelProfileFor(int index); // index 1..3

std::string StepUp(double &value);
std::string StepDown(double &value);
bool CanStepDown(double value);
std::string FormatForModel(double value);
std::string ZeroText();
// The selected model's menu item marked, its caption on the main window.
void MarkSelectedModel();
void ResetModelCaptions();
void InitCaptions();

// ---- Setpoint fields (Setpoints.cpp) ----------------------------------------------------------

// A key typed into Edit5..Edit8: false when the character must be discarded. Enter is kept;
// its handler then enters the field's text (EnterSetpoint).
bool EditKeyPress(Field field, char32_t key);

// ---- Slot dialogs ----------------------------------------------------------------------------

// The Save and Recall dialogs' slot spinner: steps the slot text within 1..4.
std::string StepSlotText(const std::string &text, bool up);
