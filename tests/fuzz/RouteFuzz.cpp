// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target of the receive path: chunks of any bytes, in any control state the routing can
// meet, through comm1ReceiveData the way the main window runs it, chunks arriving also inside the
// waits of the routing they interrupt. Aborts with a message on a broken invariant; the
// sanitizers catch the rest.

#include "control/Init.h"
#include "control/SampleAssembly.h"
#include "control/SampleCsv.h"
#include "control/WaitTiming.h"
#include "tests/fuzz/FastWaits.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzPanel.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/WireCapture.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Field kFields[] = {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4,
                             Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8};

// Longest the poll worker may take for its last cycle once its sleeps end at once.
constexpr int kWorkerDeadlineMs = 5000;

std::string Printable(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// Every byte delivered so far, in order, and where each chunk began.
std::string gDelivered;
std::vector<size_t> gChunkStarts;

// The input's panel and wire, for the trace.
const FakePanel *gPanel = nullptr;
const WireCapture *gWire = nullptr;

// With ROUTE_FUZZ_TRACE set, what an input left behind (or had done when it failed), for looking
// into a finding.
void Trace(const FakePanel &panel, const WireCapture &wire)
{
    static const bool enabled = std::getenv("ROUTE_FUZZ_TRACE") != nullptr;
    if (!enabled)
        return;
    std::fprintf(stderr, "mode %d count %d op %d output %d radio %d progress %d\n",
                 ControlState.ReplyMode.load(), ControlState.ReplyCount.load(),
                 ControlState.OpCode.load(), ControlState.OutputOn.load(), panel.checkedRadio,
                 panel.progress);
    for (Field field : kFields)
        std::fprintf(stderr, "Edit%d \"%s\"\n", static_cast<int>(field),
                     Printable(panel.FieldText(field)).c_str());
    for (int i = 1; i <= 3; ++i)
        std::fprintf(stderr, "status %d \"%s\"\n", i, panel.status[i].c_str());
    for (const std::string &box : panel.exceptionBoxes)
        std::fprintf(stderr, "error box \"%s\"\n", Printable(box).c_str());
    for (const std::string &box : panel.errorBoxes)
        std::fprintf(stderr, "error box \"%s\"\n", box.c_str());
    std::fprintf(stderr, "messages %d caption %s wire:", panel.messagesVisible,
                 panel.outputCaption.c_str());
    for (const std::string &line : wire.Lines())
        std::fprintf(stderr, " %s", Printable(line).c_str());
    std::fprintf(stderr, "\nchunks:");
    for (size_t i = 0; i < gChunkStarts.size(); ++i) {
        const size_t end = i + 1 < gChunkStarts.size() ? gChunkStarts[i + 1] : gDelivered.size();
        std::fprintf(stderr, " \"%s\"",
                     Printable(gDelivered.substr(gChunkStarts[i], end - gChunkStarts[i])).c_str());
    }
    std::fprintf(stderr, "\n");
}

[[noreturn]] void Fail(const char *what, const std::string &detail = std::string())
{
    if (gPanel && gWire)
        Trace(*gPanel, *gWire);
    std::fprintf(stderr, "route_fuzz: %s: \"%s\"\n", what, Printable(detail).c_str());
    std::abort();
}

// The router writes a field only with a numeric reply text, and clears only the readouts.
void CheckFields(const FakePanel &panel)
{
    for (Field field : kFields) {
        const std::string &text = panel.fields[static_cast<size_t>(field)];
        if (!text.empty() && !IsNumber(text))
            Fail("field holds a text that is no number", text);
    }
}

// Which of the four setpoint pairs the output mode of a mode radio leaves enabled.
std::array<bool, 5> EnabledPairsFor(int radio)
{
    std::array<bool, 5> enabled{{true, true, true, true, true}};
    if (radio == 2)
        enabled[3] = enabled[4] = false;
    else if (radio == 3)
        enabled[3] = false;
    return enabled;
}

// The panel never shows a half-done switch, however a handler ends.
void CheckPanelState(const FakePanel &panel)
{
    if (panel.outputCaption != (ControlState.OutputOn ? "ON" : "OFF"))
        Fail("output caption does not match the output state", panel.outputCaption);
    if (panel.checkedRadio != 0 && panel.setpointEnabled != EnabledPairsFor(panel.checkedRadio)) {
        std::string detail = "radio " + std::to_string(panel.checkedRadio) + ", pairs enabled";
        for (int pair = 1; pair <= 4; ++pair)
            detail += panel.setpointEnabled[pair] ? " 1" : " 0";
        Fail("setpoint controls do not match the checked mode radio", detail);
    }
}

void CheckAfterChunk(const FakePanel &panel)
{
    if (ControlState.ReplyText.size() > kRxBufferSize - 2)
        Fail("reply text longer than the receive buffer allows", ControlState.ReplyText);
    CheckFields(panel);
    CheckPanelState(panel);
}

// Only conversion failures of reply texts may end a handler early; anything else is a fault of
// the code, caught only by RunHandler's last resort. (A box text may be cut short: the failure
// message ends at a NUL byte of the reply.)
void CheckFailures(const FuzzPanel &panel)
{
    if (!panel.unexpectedFailure.empty())
        Fail("a handler failed with other than a conversion error", panel.unexpectedFailure);
    for (const std::string &box : panel.errorBoxes) {
        if (box != "发送失败 !")
            Fail("unexpected error box", box);
    }
}

// Every byte on the wire belongs to a whole command line of the protocol's command set: reply
// bytes never leak into a command, and lines never interleave. Nothing here asks for a setpoint,
// a save or a recall: only queries, and the output and mode commands a status reply may call for.
std::vector<std::string> WireLines(const WireCapture &wire)
{
    static const std::set<std::string> kCommands = [] {
        std::set<std::string> commands(kLinkQueries.begin(), kLinkQueries.end());
        commands.insert({"TRACK0", "TRACK1", "TRACK2", "OUT0", "OUT1"});
        return commands;
    }();
    const std::string bytes = wire.Bytes();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            Fail("incomplete line on the wire", bytes.substr(start));
        const std::string line = bytes.substr(start, end - start);
        for (unsigned char c : line) {
            if (c < 0x20 || c == 0x7F)
                Fail("control byte inside a command line", line);
        }
        if (!kCommands.count(line))
            Fail("a line nothing asked for went out", line);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Every place a delivered reply may have started: where a chunk starts or right after a CR.
// Counting them all keeps the oracle independent of how the receive handler frames replies.
std::set<size_t> ReplyStarts()
{
    std::set<size_t> starts(gChunkStarts.begin(), gChunkStarts.end());
    for (size_t i = 0; i < gDelivered.size(); ++i) {
        if (gDelivered[i] == '\r')
            starts.insert(i + 1);
    }
    return starts;
}

// How many delivered replies could have said what (an output state at offset 12, a mode code at
// offsets 4 and 6); a reply is complete once a CR follows the bytes read.
size_t StatusRepliesSaying(size_t offset, const std::string &what)
{
    size_t count = 0;
    for (size_t start : ReplyStarts()) {
        bool says = true;
        size_t last = start;
        for (size_t k = 0; k < what.size(); ++k) {
            last = start + offset + 2 * k;
            says = says && last < gDelivered.size() && gDelivered[last] == what[k];
        }
        if (says && gDelivered.find('\r', last + 1) != std::string::npos)
            ++count;
    }
    return count;
}

// How many delivered replies could have held a mode code (the characters at offsets 4 and 6)
// that reads as the number mode, as the status is decoded: "01", but also " 1" and the like.
size_t StatusRepliesWithMode(int mode)
{
    size_t count = 0;
    for (size_t start : ReplyStarts()) {
        const size_t last = start + 6;
        if (last >= gDelivered.size() || gDelivered.find('\r', last + 1) == std::string::npos)
            continue;
        const std::string code{gDelivered[start + 4], gDelivered[last]};
        if (!IsNumber(code))
            continue;
        try {
            if (StrToInt(code) == mode)
                ++count;
        } catch (const ConversionError &) {
            // A number that is no integer (".3"): its decoding fails and switches nothing.
        }
    }
    return count;
}

// The output and mode commands go out only to adopt what a status reply said: never more of
// them than replies that said so (an output-off also follows a mode adopted with the output on).
void CheckAskedFor(const std::vector<std::string> &lines)
{
    const auto sent = [&lines](const char *line) {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    };
    if (sent("OUT1") > StatusRepliesSaying(12, "1"))
        Fail("a command went out that no status reply called for", "OUT1");
    const struct
    {
        const char *line;
        int mode;
    } kModes[] = {{"TRACK0", 1}, {"TRACK2", 10}, {"TRACK1", 11}};
    for (const auto &adoption : kModes) {
        if (sent(adoption.line) > StatusRepliesWithMode(adoption.mode))
            Fail("a command went out that no status reply called for", adoption.line);
    }
    // A mode a reply reported is adopted with the output switched off, even when the mode
    // command itself could not go out.
    const size_t modes =
        StatusRepliesWithMode(1) + StatusRepliesWithMode(10) + StatusRepliesWithMode(11);
    if (sent("OUT0") > StatusRepliesSaying(12, "0") + modes)
        Fail("an output-off went out that no status reply called for", "OUT0");
}

// The supply answers queries only: a command line that goes out with the reply guard armed (one
// sent while OpCode says link or poll, perhaps because a nested handler changed OpCode under it)
// sends the next line into the timeout countdown. The guard is armed before a line's first byte
// and lines are written whole, one at a time, so the guard read at a line's last byte is the one
// that line armed.
std::mutex gLineMutex;
std::string gLineBytes;
std::string gWrongGuard;

void NoteWrittenByte(uint8_t byte)
{
    std::lock_guard<std::mutex> lock(gLineMutex);
    gLineBytes += static_cast<char>(byte);
    if (byte != '\n')
        return;
    const bool query = gLineBytes.size() >= 3 && gLineBytes[gLineBytes.size() - 3] == '?';
    if (!query && ControlState.AwaitingReply && gWrongGuard.empty())
        gWrongGuard = gLineBytes.substr(0, gLineBytes.size() - 2) + " with OpCode " +
                      std::to_string(ControlState.OpCode.load());
    gLineBytes.clear();
}

void CheckGuardArming()
{
    std::lock_guard<std::mutex> lock(gLineMutex);
    if (!gWrongGuard.empty())
        Fail("a command that is no query armed the reply guard", gWrongGuard);
}

// Chunks come stamped with their arrival, as from the serial component.
bool gStamped = false;

void Deliver(const Chunk &chunk, const FakePanel &panel)
{
    gChunkStarts.push_back(gDelivered.size());
    gDelivered.append(reinterpret_cast<const char *>(chunk.data), chunk.length);
    try {
        RunHandler([&chunk] {
            if (gStamped)
                comm1ReceiveData(chunk.data, chunk.length, std::chrono::steady_clock::now());
            else
                comm1ReceiveData(chunk.data, chunk.length);
        });
    } catch (...) {
        Fail("exception escaped RunHandler");
    }
    CheckAfterChunk(panel);
    // Nested, the interrupted handler may still send and arm the guard before it ends.
    if (UiWaitDepth() == 0 && ControlState.AwaitingReply)
        Fail("reply guard still armed after a chunk");
}

void ApplySetup(const FuzzInput &input, FakePanel &panel, WireCapture &wire)
{
    ControlState.Reset();
    ControlState.ReplyMode = input.replyMode;
    RestartReplyCount(input.replyCount);
    gStamped = input.queriesOut > 0;
    for (int i = 0; i < input.queriesOut; ++i)
        NoteQueryWritten();
    ControlState.OutputOn = input.outputOn;
    ControlState.PollEnabled = input.outputOn;
    ControlState.AwaitingReply = input.awaitingReply;
    ControlState.StatusAnswerDue = input.statusAnswerDue;
    ControlState.OpCode = input.opCode;
    ControlState.ModelIndex = input.modelIndex;
    ControlState.ProgressMode = input.progressMode;
    panel.checkedRadio = input.checkedRadio;
    // The mode command the panel holds is the one of the mode it shows (a link sets TRACK0
    // before anything is routed); a mode change that cannot go out shows it again.
    ControlState.TrackCommand =
        input.checkedRadio > 0 ? TrackCommandFor(opTrackIndep + input.checkedRadio - 1) : "TRACK0";
    panel.setpointEnabled = EnabledPairsFor(input.checkedRadio);
    panel.outputCaption = input.outputOn ? "ON" : "OFF";
    panel.queryingVisible = input.progressMode == pmStep;
    SetFrontPanel(&panel, &panel);
    wire.refuse = input.refuseWrites;
    {
        std::lock_guard<std::mutex> lock(gLineMutex);
        gLineBytes.clear();
        gWrongGuard.clear();
    }
    gDelivered.clear();
    gChunkStarts.clear();
    SetPortWriter([&wire](const uint8_t *bytes, size_t length) {
        if (!wire.Write(bytes, length))
            return false;
        for (size_t i = 0; i < length; ++i)
            NoteWrittenByte(bytes[i]);
        return true;
    });
}

} // namespace

// The waits' UI thread is the application's, and the workers' hand-overs are its posted events.
// It lives as long as the process.
extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetFastWaits();
    FuzzInput input(data, size);
    FuzzPanel panel;
    WireCapture wire;
    ApplySetup(input, panel, wire);
    gPanel = &panel;
    gWire = &wire;
    // Whatever the line carried, a sample holds finite numbers or nothing, and makes a whole row.
    SetSampleSink([](const TSample &sample) {
        for (const auto &value : sample.values)
            if (value && !std::isfinite(*value))
                Fail("a sample holds a value that is no finite number");
        const std::string row = CsvRow(sample, sample.monotonic);
        if (std::count(row.begin(), row.end(), ',') != 11 || row.back() != '\n')
            Fail("a sample's row is not whole", row);
    });

    // A chunk that arrives during a wait is delivered by the wait, as the event queue would;
    // turns counts the queue turns the next chunk has waited so far.
    int turns = 0;
    SetQueueServer([&input, &panel, &turns] {
        int wanted = 0;
        Chunk chunk;
        while (input.NextNested(wanted)) {
            if (turns < wanted) {
                ++turns;
                return;
            }
            turns = 0;
            input.Next(chunk);
            Deliver(chunk, panel);
        }
    });
    Chunk chunk;
    while (input.Next(chunk)) {
        turns = 0;
        Deliver(chunk, panel);
    }
    SetQueueServer(nullptr);
    if (UiWaitDepth() != 0)
        Fail("a wait was left on the stack");

    // A poll worker that the routing started runs its cycle now, alone.
    if (!RunWorkersToEnd(kWorkerDeadlineMs))
        Fail("poll worker did not finish its cycle");
    StopPollWorker();
    if (PollWorkerAlive())
        Fail("poll worker outlived the input");

    CheckFields(panel);
    CheckFailures(panel);
    CheckAskedFor(WireLines(wire));
    CheckGuardArming();
    Trace(panel, wire);

    SetSampleSink(nullptr);
    gPanel = nullptr;
    gWire = nullptr;
    SetPortWriter(nullptr);
    SetFrontPanel(nullptr, nullptr);
    return 0;
}
