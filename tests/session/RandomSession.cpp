// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/session/RandomSession.h"

#include "control/ActionListeners.h"
#include "control/CountdownTick.h"
#include "control/Init.h"
#include "control/WaitTiming.h"
#include "program/ProgramRunner.h"
#include "program/RuleMonitor.h"
#include "sim/Simulator.h"
#include "sim/SupplyModel.h"
#include "tests/session/ProgramSends.h"
#include "tests/session/RandomPrograms.h"
#include "tests/support/LineClient.h"
#include "tests/ui/BoxAnswerer.h"
#include "tests/ui/FileChecks.h"
#include "tests/ui/WindowsFixture.h"
#include "ui/ProjectWindows.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace session {

namespace {

// A script waits this long for a reply: *OPC? and MEAS wait for the poll on a busy machine.
constexpr int kClientDeadlineMs = 60000;

const char *const kFieldNames[] = {"", "Edit5", "Edit6", "Edit7", "Edit8"};
const char *const kPrefixes[] = {"", "VSET1:", "ISET1:", "VSET2:", "ISET2:"};
const char *const kReads[] = {"", "VSET1?", "ISET1?", "VSET2?", "ISET2?"};
const char *const kTrack[] = {"TRACK0", "TRACK1", "TRACK2"}; // by psusim's mode number
// The queries of a poll cycle, of a link and of a recall (after its RCL), in order.
const std::vector<std::string> kPollQueries = {"VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "VSET1?",
                                               "VSET2?", "ISET1?", "ISET2?", "STATUS?"};
const std::vector<std::string> kLinkQueries = {"*IDN?",  "VSET1?", "VSET2?", "ISET1?", "ISET2?",
                                               "VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?"};
const std::vector<std::string> kRecallQueries = {"VSET1?", "VSET2?", "ISET1?", "ISET2?", "VOUT1?",
                                                 "IOUT1?", "VOUT2?", "IOUT2?", "STATUS?"};
const char *const kSequenceNames[] = {"", "link", "recall", "save", "mode change"};
// With the output on and psusim answering, no line for this long means the poll has stopped
// without the watch restarting it: a cycle is under 3 s, the watch restarts one 3 s after its
// last query, and the rest is room for a busy machine.
constexpr int kPollSilenceMs = 8000;
// Radio n checks mode: INDEP, PARALL, TRACK (series).
const int kRadioMode[] = {0, 0, 2, 1};

bool IsCurrent(int field)
{
    return field == 2 || field == 4;
}

double Limit(int model, int field)
{
    if (!IsCurrent(field))
        return 32.0;
    return model == 3 ? 5.09 : 3.2;
}

int Decimals(int model)
{
    return model == 1 ? 3 : 2;
}

std::string Fixed(double value, int decimals)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

// A client's setting as a number: "MAX", "MIN", and the milli suffixes too.
std::optional<double> Number(const std::string &text);

std::optional<double> ClientValue(const std::string &text, double limit)
{
    if (text == "MAX")
        return limit;
    if (text == "MIN")
        return 0.0;
    if (text.size() > 2 && (text.compare(text.size() - 2, 2, "MV") == 0 ||
                            text.compare(text.size() - 2, 2, "MA") == 0)) {
        const std::optional<double> milli = Number(text.substr(0, text.size() - 2));
        return milli ? std::optional<double>(*milli / 1000.0) : std::nullopt;
    }
    return Number(text);
}

// A client's number as the panel enters it: its shortest decimal text rounded half away from
// zero at the model's places, as a reader of that text would round it.
double AtModelPlaces(double value, int decimals)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string text(buffer, end.ptr);
    const size_t point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 <= static_cast<size_t>(decimals))
        return value;
    const bool up = text[point + 1 + static_cast<size_t>(decimals)] >= '5';
    const double scale = std::pow(10.0, decimals);
    const double kept = std::stod(text.substr(0, point + 1 + static_cast<size_t>(decimals)));
    return (std::round(kept * scale) + (up ? 1 : 0)) / scale;
}

std::optional<double> Number(const std::string &text)
{
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double Thousandths(const psusim::SupplyState &state, int field)
{
    const psusim::ChannelSetpoints &set = state.channels[field <= 2 ? 0 : 1];
    return (IsCurrent(field) ? set.milliamps : set.millivolts) / 1000.0;
}

// What the runner knows and expects; everything it checks goes through here.
class Session
{
public:
    explicit Session(const std::string &configDir);
    ~Session();
    Outcome Run(const std::vector<Action> &schedule);

private:
    struct Intent
    {
        double value = 0;
        bool open = false;
        size_t at = 0;                      // lines psusim had received when it was asked
        std::optional<size_t> passedByOut1; // wire index of an OUT1 that went out before it
    };

    TForm1 &Form() { return windows_->Form1; }
    QLineEdit &Field(int field) { return Named<QLineEdit>(Form(), kFieldNames[field]); }
    std::string Caption() { return Named<QPushButton>(Form(), "BitBtn4").text().toStdString(); }
    bool Linked() { return Named<QWidget>(Form(), "Panel1").isEnabled(); }
    bool Ended()
    {
        return windows_->Messages.isVisible() || !Form().isVisible() ||
               (windows_->Querying.isVisible() && ControlState.ProgressMode == pmCountdown);
    }

    void Trace(const std::string &line)
    {
        outcome_.trace.push_back(line);
        if (verbose_)
            std::cerr << Fixed(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                             started_)
                                   .count(),
                               1)
                      << " " << line << std::endl;
    }
    void Violation(const std::string &what)
    {
        outcome_.violations.push_back(what);
        Trace("  VIOLATION " + what);
    }
    // A disagreement that lasts is one fault, reported when it starts; key names the item.
    void Standing(const std::string &key, const std::string &what)
    {
        standingNow_.insert(key);
        if (standing_.count(key))
            Trace("  (still) " + what);
        else
            Violation(what);
    }
    // The current action's scenario could not be played: why, in the trace and the outcome.
    void Skip(const std::string &why)
    {
        outcome_.skipped.push_back("A" + std::to_string(outcome_.actions) + " " + why);
        Trace("  (skipped: " + why + ")");
    }
    void Permit(const std::string &line) { permits_.push_back(line); }
    void Ask(int field, double value)
    {
        asked_[field].push_back(value);
        intent_[field] = {value, true, sim_->ReceivedLines().size(), std::nullopt};
    }
    void Forget(int field) { intent_[field] = {}; }
    void ForgetAll()
    {
        for (int field = 1; field <= 4; ++field)
            Forget(field);
    }

    struct Disagreement
    {
        std::string key;
        std::string what;
    };

    void Perform(const Action &action);
    void DriveProgram(const Action &action);
    void DriveRules(const Action &action);
    // Why program cannot start on the selected model ("row 2 VSET1 33.5 ..."), or empty.
    std::string BeyondLimits(const Program &program);
    void Type(const Action &action);
    // whileRunning, when given, tells whether a save's OK was clicked while a program ran.
    void Slot(const Action &action, bool *whileRunning = nullptr);
    void Front(const Action &action);
    void Remote(const Action &action);
    // A client's line, then *OPC? and the errors it left, all traced.
    // expected: the field and value of a setting the panel takes; once *OPC? says 1 with no
    // error queued, the value must have left for the supply.
    void SendRemote(const std::string &line,
                    std::optional<std::pair<int, double>> expected = std::nullopt);
    // A client may not act now, as the panel would refuse it: a program runs, a trip is latched.
    bool ClientBarred();
    // What the client is told of the supply that psusim does not hold.
    std::vector<Disagreement> RemoteDisagreements(const psusim::SupplyState &state);
    void Link();
    void Settle();
    // Waits, while the panel polls, for psusim's reply to query k of a poll cycle, then ms more.
    void AwaitCycleStep(int k, int ms);
    void StallNow();
    void ProgramInSequence(const Action &action);
    void SaveWhileProgramRuns(const Action &action);
    void ClientAfterCountdown(const Action &action);
    void OpcAcrossDeviceLoss(const Action &action);
    // The script's setting for field and text as its line, and the value the panel takes from it
    // when it may act on it now.
    std::string RemoteSetLine(int field, const std::string &text) const;
    std::optional<double> RemoteSetValue(int field, const std::string &text);
    // Whether psusim received a setpoint line for field with value from line index from on, or
    // holds value already.
    bool SettingLeft(int field, double value, size_t from);

    // Takes the wire lines psusim received since the last call, in order, and checks each.
    void TakeLines();
    void CheckLine(size_t index, const std::string &line);
    void CheckQuiet();
    // What the panel shows that psusim does not hold or measure; seen, when given, gets what
    // the panel shows.
    std::vector<Disagreement> Disagreements(const psusim::SupplyState &state,
                                            std::ostringstream *seen);
    bool Excused(int item);

    std::unique_ptr<psusim::Simulator> sim_;
    std::unique_ptr<TProjectWindows> windows_;
    std::unique_ptr<BoxAnswerer> boxes_;
    size_t boxesSeen_ = 0;
    Outcome outcome_;

    psusim::SupplyModel shadow_; // psusim's state line by line, for what a line changed
    size_t taken_ = 0;
    int model_ = 1;
    std::vector<std::string> permits_;
    std::map<int, std::vector<double>> asked_;
    Intent intent_[5];
    bool adopting_ = false; // a link or recall runs: it may restate the supply's own state
    // Items 1..4 setpoints, 5 output, 6 mode: changed at the supply at this wire index and
    // not read since.
    std::optional<size_t> unknownSince_[7];
    std::map<int, std::string> leftTyped_; // text typed then left without Enter
    bool replyWithheld_ = false; // a dropped reply since the last quiet check, or still to come
    int withheldChecks_ = 0;
    std::set<std::string> standing_, standingNow_;

    ProgramRunner *runner_ = nullptr;
    LineClient client_;
    bool clientLost_ = false; // a reply did not come: the client says nothing more
    ProgramSends sends_;
    QMetaObject::Connection traced_, tripped_;
    int listener_ = 0;
    int programActions_ = 0; // actions a program began
    // While a program may send: the wire index of the latest setpoint or output line, and of
    // each readout's latest query (VOUT1?, IOUT1?, VOUT2?, IOUT2?).
    std::optional<size_t> lastChange_;
    std::optional<size_t> lastReadQuery_[4];
    // Short stalls of the UI thread at random moments, while asked for.
    std::unique_ptr<QTimer> stallTimer_;
    std::mt19937 stallRandom_;
    int stallMaxMs_ = 0;
    // A query run psusim is receiving (a link's from "*IDN?", a recall's from "RCL"): the
    // queries still due, in order; nothing else may come between them.
    std::vector<std::string> runDue_;
    std::string runName_;
    // A program's Start or Resume clicked inside a sequence, looked at once the session is
    // quiet: it must have taken effect or said why not.
    std::optional<std::string> programClick_;
    std::string programTextBefore_;
    ProgramRunner::State programStateBefore_ = ProgramRunner::State::Idle;
    // The click was refused and the Program window says why: the same reason as before says
    // no less than a new one.
    bool programRefusalShown_ = false;
    bool finished_ = false; // a last action has ended the session as it meant to
    const bool verbose_ = !qEnvironmentVariableIsEmpty("PSU_SESSION_VERBOSE");
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

Session::Session(const std::string &configDir)
{
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configDir));
    psusim::SimulatorOptions options;
    options.linkPath = configDir + "/psupanel/ports/COM1";
    std::error_code ignored;
    std::filesystem::remove(options.linkPath, ignored);
    sim_ = std::make_unique<psusim::Simulator>(options);
    std::string error;
    if (!sim_->Start(&error))
        throw std::runtime_error("psusim did not start: " + error);
    psusim::SupplyState state;
    state.channels[0] = {12340, 1000};
    state.channels[1] = {5000, 2000};
    sim_->SetState(state);
    shadow_.SetState(state);
    ControlState.Reset();
    windows_ = std::make_unique<TProjectWindows>();
    windows_->Form1.show();
    if (!QTest::qWaitForWindowExposed(&windows_->Form1))
        throw std::runtime_error("the main window was not shown");
    boxes_ = std::make_unique<BoxAnswerer>(QMessageBox::Ok);
    runner_ = &windows_->Programs.Runner();
    traced_ = QObject::connect(runner_, &ProgramRunner::Changed, runner_,
                               [this] { Trace("  program: " + runner_->Text()); });
    TRuleMonitor &rules = windows_->Measurements.Rules();
    tripped_ = QObject::connect(
        &rules, &TRuleMonitor::Tripped, &rules,
        [this](const TTrip &trip) {
            Trace("  rule tripped: " + TripText(trip));
            sends_.RuleTripped();
        },
        Qt::DirectConnection);
    error.clear();
    if (!windows_->Remote.Listen(QHostAddress::LocalHost, 0, &error))
        throw std::runtime_error("the panel's socket did not listen: " + error);
    const std::string listening = windows_->Remote.Server().ListenText();
    const quint16 port =
        static_cast<quint16>(std::stoi(listening.substr(listening.rfind(':') + 1)));
    if (!client_.Connect(QHostAddress::LocalHost, port))
        throw std::runtime_error("no connection to the panel's socket at " + listening);
    listener_ = AddActionListener([this](ActionKind, Actor by) {
        if (by == Actor::Program)
            ++programActions_;
    });
}

Session::~Session()
{
    stallTimer_.reset();
    SetCountdownTick(kCountdownTickMs);
    RemoveActionListener(listener_);
    QObject::disconnect(traced_);
    QObject::disconnect(tripped_);
    boxes_.reset();
    windows_.reset();
    sim_->Stop();
}

Outcome Session::Run(const std::vector<Action> &schedule)
{
    // COM1 is the first port; the dialog's OK opens it.
    Action open;
    open.kind = Kind::Reopen;
    Perform(open);
    for (const Action &action : schedule) {
        ++outcome_.actions;
        Trace("A" + std::to_string(outcome_.actions) + " " + Describe(action));
        if (action.atReply > 0)
            AwaitCycleStep(action.atReply, action.afterMs);
        Perform(action);
        TakeLines();
        ++outcome_.checks;
        if (finished_)
            break;
        if (Ended() && !replyWithheld_) {
            Violation("the session ended in the countdown while psusim answers");
            outcome_.endedEarly = "countdown";
            break;
        }
        Settle();
        TakeLines();
        if (Ended()) {
            if (!replyWithheld_)
                Violation("the session ended in the countdown while psusim answers");
            outcome_.endedEarly =
                replyWithheld_ ? "the supply left a reply unanswered" : "countdown";
            break;
        }
        if (programClick_) {
            ++outcome_.checks;
            const ProgramRunner::State state = runner_->CurrentState();
            if (state == programStateBefore_ && runner_->Text() == programTextBefore_ &&
                !programRefusalShown_)
                Violation("the program's " + *programClick_ + " was lost without a word");
            programClick_.reset();
        }
        CheckQuiet();
    }
    return outcome_;
}

void Session::Perform(const Action &action)
{
    switch (action.kind) {
    case Kind::Click: {
        TUpDown &spinner = Named<TUpDown>(Form(), QStringLiteral("UpDown%1").arg(action.field));
        if (!Linked() || !spinner.isEnabled() || !Field(action.field).isEnabled()) {
            Trace("  (disabled)");
            return;
        }
        QLineEdit &edit = Field(action.field);
        // The step starts from the value waiting to go out or from what the supply holds, or
        // from a number the user typed and left there.
        std::vector<double> bases{intent_[action.field].open
                                      ? intent_[action.field].value
                                      : Thousandths(sim_->State(), action.field)};
        // A readback may already have put the supply's value back over a waiting change.
        bases.push_back(Thousandths(sim_->State(), action.field));
        const auto left = leftTyped_.find(action.field);
        if (left != leftTyped_.end() && left->second == edit.text().toStdString()) {
            if (const auto typed = Number(left->second))
                bases.push_back(*typed);
        }
        // Or from a program's value still waiting to go out.
        if (const auto shown = Number(edit.text().toStdString())) {
            for (double value : sends_.Setpoints(action.field)) {
                if (std::fabs(value - *shown) < 5e-7)
                    bases.push_back(value);
            }
        }
        const bool knowable = !edit.property("stale").toBool() && !Excused(action.field);
        // An empty field says the panel does not know the supply's value: no step from it.
        const bool unknownShown = edit.text().isEmpty();
        QTest::mouseClick(action.value > 0 ? spinner.UpButton() : spinner.DownButton(),
                          Qt::LeftButton);
        const std::string text = edit.text().toStdString();
        Trace("  field shows " + text);
        if (unknownShown && text.empty())
            return;
        leftTyped_.erase(action.field);
        const auto value = Number(text);
        if (value)
            Ask(action.field, *value);
        if (!knowable)
            return;
        const double step = model_ == 1 ? 0.001 : 0.01;
        const double limit = Limit(model_, action.field);
        bool stepped = false;
        for (double base : bases) {
            const double next = std::clamp(base + (action.value > 0 ? step : -step), 0.0, limit);
            for (double fine : {next, std::min(base, limit)})
                stepped = stepped || (value && std::fabs(*value - fine) <= step / 2 + 1e-9);
        }
        if (!stepped)
            Violation("the click made " + std::string(kFieldNames[action.field]) + " '" + text +
                      "', not a step from the supply's " + Fixed(bases.front(), 3));
        return;
    }
    case Kind::Typed: Type(action); return;
    case Kind::Output: {
        QWidget &button = Named<QWidget>(Form(), "BitBtn4");
        if (!Linked() || !button.isEnabled()) {
            Trace("  (disabled)");
            return;
        }
        Permit(Caption() == "ON" ? "OUT0" : "OUT1");
        QTest::mouseClick(&button, Qt::LeftButton);
        return;
    }
    case Kind::Mode: {
        auto &radio =
            Named<QRadioButton>(Form(), QStringLiteral("RadioButton%1").arg(action.field));
        if (!Linked() || radio.isChecked() || !radio.isEnabled()) {
            Trace("  (disabled or checked)");
            return;
        }
        Permit(kTrack[kRadioMode[action.field]]);
        if (Caption() == "ON")
            Permit("OUT0");
        QTest::mouseClick(&radio, Qt::LeftButton);
        return;
    }
    case Kind::Save:
    case Kind::Recall: Slot(action); return;
    case Kind::Link: Link(); return;
    case Kind::Model: {
        const char *const names[] = {"", "TesmoA1", "TesmoB1", "TesmoC1"};
        QAction *item = Form().findChild<QAction *>(names[action.field]);
        if (!item || !item->isEnabled()) {
            Trace("  (disabled)");
            return;
        }
        item->trigger();
        model_ = action.field;
        return;
    }
    case Kind::Reopen: {
        Named<QToolButton>(Form(), "ToolButton3").click();
        if (!WaitUntil([&] { return windows_->Form3.isVisible(); })) {
            Trace("  (no port dialog)");
            return;
        }
        Named<QComboBox>(windows_->Form3, "cbo1").setCurrentIndex(0);
        QTest::mouseClick(&Named<QPushButton>(windows_->Form3, "Button1"), Qt::LeftButton);
        WaitUntil([&] { return !windows_->Form3.isVisible(); });
        ForgetAll();
        return;
    }
    case Kind::Stall: {
        bool ran = false;
        QTimer::singleShot(action.delayMs, &Form(), [&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ran = true;
        });
        WaitUntil([&] { return ran; });
        return;
    }
    case Kind::StrayByte: sim_->InjectBytes("\xff"); return;
    case Kind::Drop:
        replyWithheld_ = true;
        withheldChecks_ = 2;
        sim_->EditFaults([](psusim::Faults &faults) { faults.dropReplies.push_back(1); });
        return;
    case Kind::Split:
        sim_->EditFaults([](psusim::Faults &faults) { faults.splitReplies.push_back(1); });
        return;
    case Kind::Duplicate:
        sim_->EditFaults([](psusim::Faults &faults) { faults.duplicateReplies.push_back(1); });
        return;
    case Kind::FrontSet:
    case Kind::FrontOut:
    case Kind::FrontMode: Front(action); return;
    case Kind::OutputThenClick:
    case Kind::ModeThenOutput: {
        const bool outputFirst = action.kind == Kind::OutputThenClick;
        Action first;
        Action second;
        first.kind = outputFirst ? Kind::Output : Kind::Mode;
        second.kind = outputFirst ? Kind::Click : Kind::Output;
        first.field = second.field = action.field;
        second.value = action.value;
        bool ran = false;
        QTimer::singleShot(action.delayMs, &Form(), [&] {
            Trace("  then " + Describe(second));
            Perform(second);
            ran = true;
        });
        Perform(first);
        WaitUntil([&] { return ran; });
        return;
    }
    case Kind::ProgramStart:
    case Kind::ProgramPause:
    case Kind::ProgramResume:
    case Kind::ProgramStop: DriveProgram(action); return;
    case Kind::RuleArm:
    case Kind::RuleDisarm:
    case Kind::AcknowledgeTrip: DriveRules(action); return;
    case Kind::RemoteSet:
    case Kind::RemoteOutput:
    case Kind::RemoteMode: Remote(action); return;
    case Kind::Jitter:
        sim_->SetJitter(std::chrono::milliseconds(action.value), action.seed);
        return;
    case Kind::Stalls:
        stallMaxMs_ = action.value;
        stallRandom_.seed(action.seed);
        if (!stallTimer_) {
            stallTimer_ = std::make_unique<QTimer>();
            stallTimer_->setSingleShot(true);
            QObject::connect(stallTimer_.get(), &QTimer::timeout, [this] { StallNow(); });
        }
        if (stallMaxMs_ > 0)
            stallTimer_->start(std::uniform_int_distribution<int>(20, 700)(stallRandom_));
        else
            stallTimer_->stop();
        return;
    case Kind::ProgramInSequence: ProgramInSequence(action); return;
    case Kind::SaveWhileProgramRuns: SaveWhileProgramRuns(action); return;
    case Kind::ClientAfterCountdown: ClientAfterCountdown(action); return;
    case Kind::OpcAcrossDeviceLoss: OpcAcrossDeviceLoss(action); return;
    }
}

void Session::StallNow()
{
    if (stallMaxMs_ <= 0)
        return;
    // A hunt may ask for stalls of at most a few ms: the range must not be empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(
        std::uniform_int_distribution<int>(std::min(5, stallMaxMs_), stallMaxMs_)(stallRandom_)));
    stallTimer_->start(std::uniform_int_distribution<int>(20, 700)(stallRandom_));
}

void Session::AwaitCycleStep(int k, int ms)
{
    if (Caption() != "ON" || !Linked()) {
        Skip("not polling: at once");
        return;
    }
    const std::string &query = kPollQueries[static_cast<size_t>(k - 1)];
    size_t seen = sim_->ReceivedLines().size();
    std::optional<size_t> sentBefore;
    bool stopped = false;
    const bool reached = WaitUntil(
        [&] {
            if (Ended() || Caption() != "ON") {
                stopped = true;
                return true;
            }
            if (!sentBefore) {
                const std::vector<std::string> lines = sim_->ReceivedLines();
                for (; seen < lines.size() && !sentBefore; ++seen) {
                    if (lines[seen] == query)
                        sentBefore = sim_->SentReplies().size();
                }
                return false;
            }
            // Its reply is out, or it will not come.
            return sim_->SentReplies().size() > *sentBefore ||
                   !sim_->CurrentFaults().dropReplies.empty();
        },
        10000);
    if (!reached || stopped) {
        Skip("no reply to " + query + " of a cycle" + (stopped ? ", the poll ended" : "") +
             ": at once");
        return;
    }
    WaitUntil([] { return false; }, ms);
    Trace("  after the reply to " + query + " and " + std::to_string(ms) + " ms");
}

std::string Session::RemoteSetLine(int field, const std::string &text) const
{
    return std::string(field <= 2 ? "SOUR1:" : "SOUR2:") + (IsCurrent(field) ? "CURR " : "VOLT ") +
           text;
}

std::optional<double> Session::RemoteSetValue(int field, const std::string &text)
{
    const bool mayAct = Linked() && !ClientBarred();
    // As typed into the field with Enter: the same fields and limits.
    const std::optional<double> value = ClientValue(text, Limit(model_, field));
    if (mayAct && Field(field).isEnabled() && value && *value >= 0 &&
        *value <= Limit(model_, field) + 1e-9)
        return AtModelPlaces(*value, Decimals(model_));
    return std::nullopt;
}

bool Session::SettingLeft(int field, double value, size_t from)
{
    const std::vector<std::string> lines = sim_->ReceivedLines();
    const std::string prefix = kPrefixes[field];
    for (size_t n = from; n < lines.size(); ++n) {
        if (lines[n].rfind(prefix, 0) != 0)
            continue;
        const std::optional<double> sent = Number(lines[n].substr(prefix.size()));
        if (sent && std::fabs(*sent - value) < 5e-7)
            return true;
    }
    return std::fabs(Thousandths(sim_->State(), field) - value) < 5e-7;
}

void Session::ProgramInSequence(const Action &action)
{
    if (!Linked()) {
        Skip("not linked");
        return;
    }
    ProgramRunner &runner = *runner_;
    const bool resume = action.value != 0;
    // A Start while a program is under way, or a Resume while one runs, is refused for that
    // reason alone (with the text it may show already): it would tell nothing of the sequence.
    const ProgramRunner::State state = runner.CurrentState();
    if (resume ? state == ProgramRunner::State::Running : state != ProgramRunner::State::Idle) {
        Skip("a program is under way: " + runner.Text());
        return;
    }
    if (resume && state == ProgramRunner::State::Idle) {
        // A paused program to resume: started and paused at once.
        bool started = false;
        RunHandler([&] { started = runner.Start(action.program); });
        if (!started) {
            Skip("the program to resume did not start: " + runner.Text());
            return;
        }
        sends_.Started(action.program);
        RunHandler([&] { runner.Pause(); });
    }
    const std::string during = std::string(resume ? "Resume" : "Start") + " clicked during a " +
                               kSequenceNames[action.field];
    bool clicked = false;
    bool inside = false; // a wait of the panel's was under way at the click
    // Ends with this action, so that a click that has not come by then never comes.
    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, &Form(), [&] {
        Trace("  then " + during + ", " + std::to_string(action.delayMs) + " ms into it");
        inside = UiWaitDepth() > 0;
        programStateBefore_ = runner.CurrentState();
        programTextBefore_ = runner.Text();
        programClick_ = during;
        bool taken = false;
        if (resume) {
            RunHandler([&] { taken = runner.Resume(); });
        } else {
            // Whether it starts now or once the sequence is over, its lines may come.
            sends_.Started(action.program);
            RunHandler([&] { taken = runner.Start(action.program); });
        }
        const std::string refusal = resume ? "Program not resumed: " : "Program not started: ";
        programRefusalShown_ = !taken && runner.Text().rfind(refusal, 0) == 0;
        clicked = true;
    });
    click.start(action.delayMs);
    Action sequence;
    switch (action.field) {
    case 1: sequence.kind = Kind::Link; break;
    case 2:
    case 3:
        sequence.kind = action.field == 2 ? Kind::Recall : Kind::Save;
        sequence.field = 2;
        break;
    default: {
        sequence.kind = Kind::Mode;
        sequence.field = 1;
        for (int radio = 3; radio >= 1; --radio) {
            if (!Named<QRadioButton>(Form(), QStringLiteral("RadioButton%1").arg(radio))
                     .isChecked())
                sequence.field = radio;
        }
        break;
    }
    }
    Trace("  " + Describe(sequence));
    Perform(sequence);
    if (!WaitUntil([&] { return clicked; }, 30000))
        Skip("the " + during + " never came");
    else if (!inside)
        Skip("the " + during + " came when no sequence ran");
}

void Session::SaveWhileProgramRuns(const Action &action)
{
    if (!Linked()) {
        Skip("not linked");
        return;
    }
    Action start;
    start.kind = Kind::ProgramStart;
    start.program = action.program;
    DriveProgram(start);
    if (runner_->CurrentState() != ProgramRunner::State::Running) {
        Skip("no program runs: " + runner_->Text());
        return;
    }
    WaitUntil([] { return false; }, action.delayMs);
    Action save;
    save.kind = Kind::Save;
    save.field = 3;
    Trace("  then " + Describe(save));
    bool whileRunning = false;
    Slot(save, &whileRunning);
    if (!whileRunning)
        Skip("the save did not come while the program ran: " + runner_->Text());
}

void Session::ClientAfterCountdown(const Action &action)
{
    finished_ = true;
    outcome_.endedEarly = "the supply fell silent, as the action asked";
    if (!Linked()) {
        Skip("not linked");
        return;
    }
    // Ten times the countdown's pace: its end, not its length, is what this looks at.
    SetCountdownTick(15);
    sim_->EditFaults([](psusim::Faults &faults) { faults.silent = true; });
    // A query that goes unanswered: the poll's next one, or a link's first.
    QWidget &linkButton = Named<QWidget>(Form(), "ToolButton1");
    if (Caption() != "ON" && linkButton.isEnabled())
        QTest::mouseClick(&linkButton, Qt::LeftButton);
    if (!WaitUntil([&] { return windows_->Messages.isVisible(); }, 60000)) {
        Skip("no countdown ran");
        return;
    }
    TakeLines();
    // A link the countdown cut short has no queries left to come.
    runDue_.clear();
    const size_t after = sim_->ReceivedLines().size();
    Trace("  the countdown has run");
    const std::string line = RemoteSetLine(action.field, action.text);
    // Asked for, so that a line that goes out is reported once, as going out after the
    // countdown.
    if (const std::optional<double> value = ClientValue(action.text, Limit(model_, action.field)))
        Ask(action.field, AtModelPlaces(*value, Decimals(model_)));
    Permit("OUT1");
    if (!clientLost_ && client_.Connected()) {
        // A running program or a latched trip refuses the script with a reason of its own.
        const bool barred = ClientBarred();
        client_.Send(line);
        const std::optional<std::string> done = client_.Ask("*OPC?", kClientDeadlineMs);
        const std::optional<std::string> error = client_.Ask("SYST:ERR?", kClientDeadlineMs);
        Trace("  client: " + line + ", *OPC? " + done.value_or("unanswered") + ", SYST:ERR? " +
              error.value_or("unanswered"));
        if (!done)
            Violation("*OPC? after the countdown never answered");
        const bool refused =
            error && (error->rfind("-240", 0) == 0 || (barred && error->rfind("0,", 0) != 0));
        if (!refused)
            Violation("a script's " + line + " after the countdown was not refused with -240: " +
                      error.value_or("no answer"));
        client_.Send("OUTP ON");
        client_.Ask("*OPC?", kClientDeadlineMs);
    } else {
        Skip("no client for the script's setting after the countdown");
    }
    const std::string textBefore = runner_->Text();
    bool started = false;
    RunHandler([&] { started = runner_->Start(action.program); });
    Trace("  program: " + runner_->Text());
    if (started)
        Violation("a program started after the countdown");
    else if (runner_->Text() == textBefore)
        Violation("a program's Start after the countdown said nothing");
    // Whatever was on its way has had time to arrive.
    WaitUntil([] { return false; }, 1500);
    const std::vector<std::string> lines = sim_->ReceivedLines();
    for (size_t n = after; n < lines.size(); ++n)
        Violation("'" + lines[n] + "' went out after the countdown, before any link");
    TakeLines();
}

void Session::OpcAcrossDeviceLoss(const Action &action)
{
    finished_ = true;
    outcome_.endedEarly = "the device was lost, as the action asked";
    if (clientLost_ || !client_.Connected() || !Linked()) {
        Skip("no client or not linked");
        return;
    }
    const size_t from = sim_->ReceivedLines().size();
    const std::string line = RemoteSetLine(action.field, action.text);
    const std::optional<double> value = RemoteSetValue(action.field, action.text);
    if (value)
        Ask(action.field, *value);
    else
        Skip("the panel does not take " + line + " now: its *OPC? promises nothing of it");
    client_.Send(line);
    // Answered once the panel has taken the setting in: it waits for the poll, or has gone.
    client_.Ask("OUTP?", kClientDeadlineMs);
    sim_->HangUp();
    const std::optional<std::string> done = client_.Ask("*OPC?", kClientDeadlineMs);
    std::string errors;
    for (int k = 0; done && k < 17; ++k) {
        const std::optional<std::string> error = client_.Ask("SYST:ERR?", kClientDeadlineMs);
        if (!error || error->rfind("0,", 0) == 0)
            break;
        errors += " " + *error;
    }
    Trace("  client: " + line + ", device lost, *OPC? " + done.value_or("unanswered") +
          (errors.empty() ? "" : " ->" + errors));
    if (!done) {
        Violation("*OPC? across a device loss never answered");
        return;
    }
    sim_->WaitForHangUp(std::chrono::milliseconds(5000));
    if (value && *done == "1" && errors.empty() && !SettingLeft(action.field, *value, from))
        Violation("*OPC? answered 1 across a device loss though " + line + " never reached psusim");
}

std::string Session::BeyondLimits(const Program &program)
{
    for (size_t n = 0; n < program.steps.size(); ++n) {
        const ProgramStep &step = program.steps[n];
        const std::optional<double> *values[] = {nullptr, &step.voltage[0], &step.current[0],
                                                 &step.voltage[1], &step.current[1]};
        for (int field = 1; field <= 4; ++field) {
            const std::optional<double> &value = *values[field];
            if (value && (*value < 0 || *value > Limit(model_, field) + 1e-9))
                return "row " + std::to_string(n + 1) + " " +
                       std::string(kPrefixes[field]).substr(0, 5) + " " + Fixed(*value, 3) +
                       " beyond model " + std::to_string(model_) + "'s limits";
        }
    }
    return std::string();
}

void Session::DriveProgram(const Action &action)
{
    // As the program window's buttons: each a handler of its own.
    ProgramRunner &runner = *runner_;
    switch (action.kind) {
    case Kind::ProgramStart: {
        const std::string beyond = BeyondLimits(action.program);
        const int actionsBefore = programActions_;
        bool started = false;
        RunHandler([&] { started = runner.Start(action.program); });
        if (started) {
            sends_.Started(action.program);
            if (!beyond.empty())
                Violation("a program with " + beyond + " started");
        } else if (programActions_ != actionsBefore) {
            Violation("a program refused at Start acted on the supply: " + runner.Text());
        }
        return;
    }
    case Kind::ProgramPause: RunHandler([&] { runner.Pause(); }); return;
    case Kind::ProgramResume: RunHandler([&] { runner.Resume(); }); return;
    default: RunHandler([&] { runner.Stop(); }); return;
    }
}

void Session::DriveRules(const Action &action)
{
    TRuleMonitor &rules = windows_->Measurements.Rules();
    if (action.kind == Kind::RuleArm) {
        rules.Arm(action.rules);
    } else if (action.kind == Kind::RuleDisarm) {
        rules.DisarmAll();
    } else if (rules.Notice()) {
        Trace("  notice: " + rules.NoticeText());
        rules.Acknowledge();
    } else {
        Trace("  (no notice)");
    }
}

void Session::Type(const Action &action)
{
    QLineEdit &field = Field(action.field);
    if (!Linked() || !field.isEnabled()) {
        Trace("  (disabled)");
        return;
    }
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, QString::fromStdString(action.text));
    // What the key filter kept is what Enter sends, at the model's places: letters typed over a
    // selected value leave the value standing (the supply's, with its own places), and Enter then
    // asks for it.
    const std::optional<double> value = Number(field.text().toStdString());
    const bool acceptable = value && *value >= 0 && *value <= Limit(model_, action.field) + 1e-9;
    if (acceptable)
        Ask(action.field, AtModelPlaces(*value, Decimals(model_)));
    if (action.enter) {
        QTest::keyClick(&field, Qt::Key_Return);
        leftTyped_.erase(action.field);
    } else {
        QTest::keyClick(&field, Qt::Key_Tab);
        // Left without Enter: the text is the user's own, not a statement of the supply's.
        leftTyped_[action.field] = field.text().toStdString();
        if (acceptable)
            intent_[action.field].open = false;
    }
    Trace("  field shows " + field.text().toStdString());
}

bool Session::ClientBarred()
{
    return runner_->CurrentState() == ProgramRunner::State::Running ||
           windows_->Measurements.Rules().Notice().has_value();
}

void Session::SendRemote(const std::string &line, std::optional<std::pair<int, double>> expected)
{
    if (clientLost_ || !client_.Connected()) {
        Trace("  (no client)");
        return;
    }
    const size_t from = sim_->ReceivedLines().size();
    client_.Send(line);
    // *OPC? answers once the line's setting has left for the supply (1), or was refused (0).
    const std::optional<std::string> done = client_.Ask("*OPC?", kClientDeadlineMs);
    if (!done || (*done != "1" && *done != "0")) {
        clientLost_ = true;
        Trace("  client: " + line + ", *OPC? " + (done ? "said '" + *done + "'" : "unanswered"));
        // A script must never wait for an answer that does not come.
        if (!done)
            Violation("*OPC? after " + line + " did not answer within " +
                      std::to_string(kClientDeadlineMs / 1000) + " s");
        return;
    }
    std::string errors;
    for (int k = 0; k < 17; ++k) {
        const std::optional<std::string> error = client_.Ask("SYST:ERR?", kClientDeadlineMs);
        if (!error || error->rfind("0,", 0) == 0)
            break;
        errors += " " + *error;
    }
    Trace("  client: " + line + (errors.empty() ? "" : " ->" + errors));
    ++outcome_.checks;
    if (*done == "0" && errors.empty())
        Violation("*OPC? answered 0 after " + line + " with no reason in the queue");
    if (expected && errors.empty() && !SettingLeft(expected->first, expected->second, from))
        Violation("*OPC? answered 1 though " + line + " never left for psusim");
}

void Session::Remote(const Action &action)
{
    const bool mayAct = Linked() && !ClientBarred();
    if (action.kind == Kind::RemoteSet) {
        const int field = action.field;
        const std::string line = RemoteSetLine(field, action.text);
        const std::optional<double> value = RemoteSetValue(field, action.text);
        if (value) {
            Ask(field, *value);
            leftTyped_.erase(field);
        }
        SendRemote(line,
                   value ? std::optional<std::pair<int, double>>({field, *value}) : std::nullopt);
        return;
    }
    if (action.kind == Kind::RemoteOutput) {
        const bool on = action.value != 0;
        if (mayAct && (Caption() == "ON") != on)
            Permit(on ? "OUT1" : "OUT0");
        SendRemote(on ? "OUTP ON" : "OUTP OFF");
        return;
    }
    const char *const words[] = {"", "IND", "PAR", "SER"};
    auto &radio = Named<QRadioButton>(Form(), QStringLiteral("RadioButton%1").arg(action.field));
    if (mayAct && !radio.isChecked() && radio.isEnabled()) {
        Permit(kTrack[kRadioMode[action.field]]);
        if (Caption() == "ON")
            Permit("OUT0");
    }
    SendRemote(std::string("OUTP:MODE ") + words[action.field]);
}

std::vector<Session::Disagreement> Session::RemoteDisagreements(const psusim::SupplyState &state)
{
    std::vector<Disagreement> found;
    if (clientLost_ || !client_.Connected())
        return found;
    const char *const queries[] = {"", "SOUR1:VOLT?", "SOUR1:CURR?", "SOUR2:VOLT?", "SOUR2:CURR?"};
    const double tolerance = 0.5 * std::pow(10.0, -Decimals(model_)) + 1e-9;
    for (int field = 1; field <= 4; ++field) {
        const std::optional<std::string> answer = client_.Ask(queries[field], kClientDeadlineMs);
        if (!answer) {
            clientLost_ = true;
            return found;
        }
        if (Excused(field) || !Field(field).isEnabled())
            continue;
        const std::optional<double> told = Number(*answer);
        const double held = Thousandths(state, field);
        // A setpoint the panel does not know is told as not-a-number, which claims nothing.
        if (told && *told > 1e37)
            continue;
        if (!told || std::fabs(*told - held) > tolerance)
            found.push_back({std::string("remote ") + queries[field] + *answer,
                             std::string("a client is told ") + queries[field] + " " + *answer +
                                 " but psusim holds " + Fixed(held, 3)});
    }
    const std::optional<std::string> output = client_.Ask("OUTP?", kClientDeadlineMs);
    if (output && !Excused(5) && *output != (state.outputOn ? "1" : "0"))
        found.push_back({"remote OUTP?" + *output, "a client is told OUTP? " + *output +
                                                       " but psusim's output is " +
                                                       (state.outputOn ? "on" : "off")});
    const std::optional<std::string> mode = client_.Ask("OUTP:MODE?", kClientDeadlineMs);
    const char *const modeWords[] = {"IND", "SER", "PAR"}; // by psusim's mode number
    const std::string held = modeWords[static_cast<int>(state.mode)];
    if (mode && !Excused(6) && *mode != held)
        found.push_back({"remote OUTP:MODE?" + *mode,
                         "a client is told OUTP:MODE? " + *mode + " but psusim is " + held});
    if (!output || !mode)
        clientLost_ = true;
    // What these queries could not answer is no news to the script's next setting.
    client_.Send("*CLS");
    return found;
}

void Session::Slot(const Action &action, bool *whileRunning)
{
    const bool save = action.kind == Kind::Save;
    QWidget &dialog =
        save ? static_cast<QWidget &>(windows_->save) : static_cast<QWidget &>(windows_->recall);
    QWidget &opener = Named<QWidget>(Form(), save ? "BitBtn5" : "BitBtn6");
    if (!Linked() || !opener.isEnabled()) {
        Trace("  (disabled)");
        return;
    }
    QTest::mouseClick(&opener, Qt::LeftButton);
    if (!WaitUntil([&] { return dialog.isVisible(); })) {
        Trace("  (no dialog)");
        return;
    }
    auto &slot = Named<QLineEdit>(dialog, "Edit1");
    slot.selectAll();
    QTest::keyClicks(&slot, QString::number(action.field));
    if (!action.enter) {
        QTest::mouseClick(&Named<QPushButton>(dialog, "Button2"), Qt::LeftButton);
        return;
    }
    const std::string n = std::to_string(action.field);
    if (save) {
        Permit("SAV" + n);
        if (Caption() == "ON") {
            Permit("TRACK=supply");
            Permit("OUT0");
        }
    } else {
        Permit("OUT0");
        Permit("RCL" + n);
        adopting_ = true;
        ForgetAll();
    }
    const bool programRan = runner_->CurrentState() == ProgramRunner::State::Running;
    if (whileRunning)
        *whileRunning = save && programRan;
    QTest::mouseClick(&Named<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    // A save is the user's own change: a program running through it would undo it unseen.
    if (save && programRan) {
        ++outcome_.checks;
        WaitUntil([&] { return !dialog.isVisible(); });
        if (runner_->CurrentState() == ProgramRunner::State::Running)
            Violation("a save to slot " + n + " did not pause the running program");
    }
}

void Session::Front(const Action &action)
{
    // Lines psusim took before the change were answered from the state before it.
    TakeLines();
    const size_t at = sim_->ReceivedLines().size();
    bool done = true;
    int item = 0;
    if (action.kind == Kind::FrontSet) {
        const int channel = action.field <= 2 ? 1 : 2;
        done = sim_->SetSetpointAtPanel(channel, IsCurrent(action.field), action.value);
        item = action.field;
        Forget(action.field);
    } else if (action.kind == Kind::FrontOut) {
        sim_->SetOutputAtPanel(action.value != 0);
        item = 5;
    } else {
        sim_->SetModeAtPanel(static_cast<psusim::OutputMode>(action.value));
        item = 6;
        // Tracking may move channel 2's setpoints too.
        unknownSince_[3] = unknownSince_[4] = at;
    }
    if (!done) {
        Trace("  (refused at the supply)");
        return;
    }
    TakeLines();
    shadow_.SetState(sim_->State());
    unknownSince_[item] = at;
    // A change at the supply's own panel overrides what the user asked of the panel before.
    if (action.kind == Kind::FrontOut)
        ForgetAll();
}

void Session::Link()
{
    QWidget &button = Named<QWidget>(Form(), "ToolButton1");
    if (!button.isEnabled()) {
        Trace("  (disabled)");
        return;
    }
    adopting_ = true;
    ForgetAll();
    const auto status = [&] {
        const auto lines = sim_->ReceivedLines();
        return std::count(lines.begin(), lines.end(), std::string("STATUS?"));
    };
    const auto before = status();
    QTest::mouseClick(&button, Qt::LeftButton);
    if (!WaitUntil(
            [&] { return Ended() || (status() > before && !windows_->Querying.isVisible()); }))
        Trace("  (the link did not finish)");
}

void Session::Settle()
{
    standingNow_.clear();
    // Dialogs and sequences first, then two poll cycles when the panel polls, or a line that
    // has been silent for a while when it does not.
    WaitUntil([&] {
        return Ended() || (!windows_->Querying.isVisible() && !windows_->save.isVisible() &&
                           !windows_->recall.isVisible());
    });
    const auto lines = [&] { return sim_->ReceivedLines(); };
    const auto statusCount = [&] {
        const auto all = lines();
        return std::count(all.begin(), all.end(), std::string("STATUS?"));
    };
    // A program or a rule may switch the output on or off meanwhile: the poll starts or stops
    // then, and what fits the new state is waited for instead, a few times at most.
    const auto switchedOnItsOwn = [&](bool on) {
        TRuleMonitor &rules = windows_->Measurements.Rules();
        return (sends_.Active() || !rules.Armed().empty() || rules.Notice()) &&
               (Caption() == "ON" && Linked()) == on;
    };
    for (int round = 0; round < 3; ++round) {
        if (Caption() == "ON" && Linked()) {
            const auto before = statusCount();
            // Once reported, a stopped poll is only looked at again briefly.
            const int deadline = standing_.count("polling") ? 3000 : 20000;
            auto lookedAt = std::chrono::steady_clock::now();
            const auto silentTooLong = [&] {
                const auto now = std::chrono::steady_clock::now();
                if (now - lookedAt < std::chrono::milliseconds(100))
                    return false;
                lookedAt = now;
                if (Caption() != "ON" || !Linked() || replyWithheld_ || !sim_->State().outputOn ||
                    windows_->Querying.isVisible())
                    return false;
                const std::vector<psusim::ReceivedLine> timed = sim_->ReceivedLinesTimed();
                return !timed.empty() &&
                       now - timed.back().at > std::chrono::milliseconds(kPollSilenceMs);
            };
            bool silent = false;
            const bool cycled = WaitUntil(
                [&] {
                    if (!silent && silentTooLong()) {
                        silent = true;
                        Standing("polling", "no line went out for " +
                                                std::to_string(kPollSilenceMs / 1000) +
                                                " s while the button reads ON and psusim answers");
                    }
                    return Ended() || statusCount() >= before + 2 || switchedOnItsOwn(false);
                },
                deadline);
            if (!cycled && !silent) {
                if (sim_->State().outputOn && !replyWithheld_)
                    Standing("polling",
                             "polling stopped while the button reads ON and psusim answers");
                else
                    standingNow_.insert("polling");
            }
            if (!switchedOnItsOwn(false))
                return;
        }
        size_t count = lines().size();
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                const size_t now = lines().size();
                if (now != count) {
                    count = now;
                    since = std::chrono::steady_clock::now();
                }
                return Ended() || switchedOnItsOwn(true) ||
                       std::chrono::steady_clock::now() - since > std::chrono::milliseconds(1300);
            },
            30000);
        if (Ended() || !switchedOnItsOwn(true))
            return;
    }
}

void Session::TakeLines()
{
    const std::vector<std::string> lines = sim_->ReceivedLines();
    for (; taken_ < lines.size(); ++taken_) {
        Trace("    > " + lines[taken_]);
        CheckLine(taken_, lines[taken_]);
        const psusim::ChannelSetpoints before = shadow_.State().channels[1];
        shadow_.Handle(lines[taken_]);
        // Under tracking a channel-1 line moves channel 2 too, known to the panel only by a read
        // (or by the mode, which disables those fields).
        const psusim::ChannelSetpoints after = shadow_.State().channels[1];
        const bool channel1 = lines[taken_].rfind("VSET1:", 0) == 0 ||
                              lines[taken_].rfind("ISET1:", 0) == 0 ||
                              lines[taken_].rfind("RCL", 0) == 0;
        if (channel1 && after.millivolts != before.millivolts)
            unknownSince_[3] = taken_;
        if (channel1 && after.milliamps != before.milliamps)
            unknownSince_[4] = taken_;
    }
    for (size_t k = boxesSeen_; k < boxes_->Seen().size(); ++k)
        Trace("  box: " + boxes_->Seen()[k].text.toStdString());
    boxesSeen_ = boxes_->Seen().size();
}

void Session::CheckLine(size_t index, const std::string &line)
{
    // A link's or a recall's queries go out alone: no program's step, no OUT1 among them.
    // (A new link begins its own run, whatever became of one before it.)
    if (line == "*IDN?") {
        runDue_.assign(kLinkQueries.begin() + 1, kLinkQueries.end());
        runName_ = "link";
    } else if (!runDue_.empty()) {
        if (line == runDue_.front()) {
            runDue_.erase(runDue_.begin());
        } else {
            Violation("'" + line + "' went out among a " + runName_ + "'s queries, before its " +
                      runDue_.front());
            runDue_.clear();
        }
    } else if (line.rfind("RCL", 0) == 0) {
        runDue_ = kRecallQueries;
        runName_ = "recall";
    }
    // Reads make what was changed at the supply known again.
    for (int field = 1; field <= 4; ++field) {
        if (line == kReads[field])
            unknownSince_[field].reset();
    }
    if (line == "STATUS?")
        unknownSince_[5].reset(), unknownSince_[6].reset();
    const char *const readoutQueries[] = {"VOUT1?", "IOUT1?", "VOUT2?", "IOUT2?"};
    for (int k = 0; k < 4; ++k) {
        if (line == readoutQueries[k])
            lastReadQuery_[k] = index;
    }

    for (int field = 1; field <= 4; ++field) {
        const std::string prefix = kPrefixes[field];
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::optional<double> value = Number(line.substr(prefix.size()));
        if (!value || *value < 0 || *value > Limit(model_, field) + 1e-9) {
            Violation("setpoint beyond model " + std::to_string(model_) + "'s limits: " + line);
            return;
        }
        bool asked = false;
        for (double wanted : asked_[field])
            asked = asked || std::fabs(wanted - *value) < 5e-7;
        // A line that restates what the supply holds changes nothing there.
        const bool restates = std::fabs(Thousandths(shadow_.State(), field) - *value) < 5e-7;
        if (!asked && !restates) {
            if (const std::optional<std::string> fault = sends_.Claim(line))
                Violation(*fault);
        }
        if (sends_.Active())
            lastChange_ = index;
        Intent &intent = intent_[field];
        if (intent.open && std::fabs(intent.value - *value) < 5e-7) {
            if (intent.passedByOut1)
                Violation("OUT1 (line " + std::to_string(*intent.passedByOut1 + 1) +
                          ") went out before the pending change " + line);
            intent.open = false;
        }
        return;
    }

    const bool control = line == "OUT1" || line == "OUT0" || line.rfind("TRACK", 0) == 0 ||
                         line.rfind("SAV", 0) == 0 || line.rfind("RCL", 0) == 0;
    if (!control)
        return;
    if (sends_.Active() && (line == "OUT1" || line == "OUT0"))
        lastChange_ = index;
    if (line == "OUT1") {
        for (Intent &intent : intent_) {
            if (intent.open && !intent.passedByOut1 && index >= intent.at)
                intent.passedByOut1 = index;
        }
    }
    const psusim::SupplyState &state = shadow_.State();
    const std::string supplyTrack = kTrack[static_cast<int>(state.mode)];
    for (auto it = permits_.begin(); it != permits_.end(); ++it) {
        if (*it == line || (*it == "TRACK=supply" && line == supplyTrack)) {
            permits_.erase(it);
            return;
        }
    }
    // A link or a recall adopts what the supply reports: restating it changes nothing.
    const bool restates = (line == "OUT1" && state.outputOn) ||
                          (line == "OUT0" && !state.outputOn) || line == supplyTrack;
    if (adopting_ && restates)
        return;
    if (const std::optional<std::string> fault = sends_.Claim(line))
        Violation(*fault);
}

bool Session::Excused(int item)
{
    return unknownSince_[item].has_value();
}

void Session::CheckQuiet()
{
    ++outcome_.checks;
    // A running program changes setpoints and the output at its own times, so that a field may
    // show a step's value that is a moment from the supply: the panel and psusim are compared
    // at a moment when the two agree, or as they are once the wait is over.
    if (runner_->CurrentState() == ProgramRunner::State::Running && Linked()) {
        WaitUntil(
            [&] {
                TakeLines();
                return Ended() || !Linked() || Disagreements(sim_->State(), nullptr).empty();
            },
            10000);
        TakeLines();
    }
    const psusim::SupplyState state = sim_->State();
    shadow_.SetState(state);
    adopting_ = false;
    permits_.clear();
    // What is still waiting may go out later; older asks may not.
    for (int field = 1; field <= 4; ++field) {
        asked_[field].clear();
        if (intent_[field].open)
            asked_[field].push_back(intent_[field].value);
    }
    sends_.QuietPeriod(runner_->CurrentState() == ProgramRunner::State::Idle);
    if (!sends_.Active())
        lastChange_.reset();
    // A drop waits for the next reply the supply produces; it excuses one quiet period after.
    if (!sim_->CurrentFaults().dropReplies.empty())
        withheldChecks_ = 2;
    replyWithheld_ = withheldChecks_ > 0 && --withheldChecks_ >= 0;
    struct Keep
    {
        Session &s;
        ~Keep() { s.standing_ = s.standingNow_; }
    } keep{*this};
    if (!Linked())
        return;
    std::ostringstream seen;
    for (const Disagreement &d : Disagreements(state, &seen))
        Standing(d.key, d.what);
    for (const Disagreement &d : RemoteDisagreements(state))
        Standing(d.key, d.what);
    Trace("  quiet: " + seen.str());
}

std::vector<Session::Disagreement> Session::Disagreements(const psusim::SupplyState &state,
                                                          std::ostringstream *seen)
{
    std::vector<Disagreement> found;
    std::ostringstream ignored;
    std::ostringstream &shows = seen ? *seen : ignored;
    const int decimals = Decimals(model_);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-9;
    for (int field = 1; field <= 4; ++field) {
        QLineEdit &edit = Field(field);
        const std::string text = edit.text().toStdString();
        const double held = Thousandths(state, field);
        shows << kFieldNames[field] << "=" << text << " ";
        if (!edit.isEnabled() || edit.property("stale").toBool() || Excused(field))
            continue;
        const auto left = leftTyped_.find(field);
        if (left != leftTyped_.end() && left->second == text)
            continue;
        // An empty field claims no value: the panel shows that it does not know one.
        if (text.empty())
            continue;
        const std::optional<double> shown = Number(text);
        if (!shown || std::fabs(*shown - held) > tolerance)
            found.push_back(
                {kFieldNames[field] + text, std::string(kFieldNames[field]) + " shows '" + text +
                                                "' but psusim holds " + Fixed(held, 3)});
    }
    const std::string caption = Caption();
    shows << "BitBtn4=" << caption;
    if (!Excused(5) && caption != (state.outputOn ? "ON" : "OFF"))
        found.push_back({"output", "the output button reads " + caption +
                                       " but psusim's output is " +
                                       (state.outputOn ? "on" : "off")});
    if (!Excused(6)) {
        const int radio = state.mode == psusim::OutputMode::Independent ? 1
                          : state.mode == psusim::OutputMode::Parallel  ? 2
                                                                        : 3;
        if (!Named<QRadioButton>(Form(), QStringLiteral("RadioButton%1").arg(radio)).isChecked())
            found.push_back({"mode", "mode radio " + std::to_string(radio) +
                                         " is not checked though psusim is " +
                                         kTrack[static_cast<int>(state.mode)]});
    }
    // Readouts while the output is on: fresh from this quiet period's cycles and right.
    if (caption == "ON" && state.outputOn) {
        const char *const readouts[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
        for (int k = 0; k < 4; ++k) {
            QLineEdit &edit = Named<QLineEdit>(Form(), readouts[k]);
            if (edit.property("stale").toBool() || Excused(k / 2 * 2 + 1) ||
                Excused(k / 2 * 2 + 2) || Excused(6))
                continue;
            // Read before the latest change a program may have made: measured before it.
            if (lastChange_ && (!lastReadQuery_[k] || *lastReadQuery_[k] < *lastChange_))
                continue;
            const psusim::SupplyModel::Measurement measured = shadow_.Measure(k / 2 + 1);
            const double expected = k % 2 ? measured.amps : measured.volts;
            const std::optional<double> shown = Number(edit.text().toStdString());
            if (!shown || std::fabs(*shown - expected) > std::max(tolerance, 0.0015))
                found.push_back({readouts[k], std::string(readouts[k]) + " reads '" +
                                                  edit.text().toStdString() +
                                                  "' but psusim measures " + Fixed(expected, 3)});
        }
    }
    return found;
}

} // namespace

namespace {

std::string DescribeKind(const Action &a);

} // namespace

std::string Describe(const Action &a)
{
    std::string text = DescribeKind(a);
    if (a.atReply >= 1 && a.atReply <= 9)
        text += " (" + std::to_string(a.afterMs) + " ms after the reply to " +
                kPollQueries[static_cast<size_t>(a.atReply - 1)] + " of a cycle)";
    return text;
}

namespace {

std::string DescribeKind(const Action &a)
{
    const std::string field = a.field >= 1 && a.field <= 4 ? kFieldNames[a.field] : "";
    switch (a.kind) {
    case Kind::Click: return "click " + field + (a.value > 0 ? " up" : " down");
    case Kind::Typed: return "type '" + a.text + "' into " + field + (a.enter ? " Enter" : " Tab");
    case Kind::Output: return "click the output button";
    case Kind::Mode: return "click mode radio " + std::to_string(a.field);
    case Kind::Save: return "save slot " + std::to_string(a.field) + (a.enter ? " OK" : " Cancel");
    case Kind::Recall:
        return "recall slot " + std::to_string(a.field) + (a.enter ? " OK" : " Cancel");
    case Kind::Link: return "link";
    case Kind::Model: return "select model " + std::to_string(a.field);
    case Kind::Reopen: return "re-open COM1";
    case Kind::FrontSet:
        return "at the supply: " + std::string(kPrefixes[a.field]) + Fixed(a.value / 1000.0, 3);
    case Kind::FrontOut: return std::string("at the supply: output ") + (a.value ? "on" : "off");
    case Kind::FrontMode: return std::string("at the supply: ") + kTrack[a.value];
    case Kind::StrayByte: return "stray byte 0xff";
    case Kind::Drop: return "the next reply is dropped";
    case Kind::Split: return "the next reply is split";
    case Kind::Duplicate: return "the next reply is duplicated";
    case Kind::Stall: return "UI thread stalls 0.7 s after " + std::to_string(a.delayMs) + " ms";
    case Kind::OutputThenClick:
        return "click the output button, " + std::to_string(a.delayMs) + " ms later click " +
               field + (a.value > 0 ? " up" : " down");
    case Kind::ModeThenOutput:
        return "click mode radio " + std::to_string(a.field) + ", 0.2 s later the output button";
    case Kind::RemoteSet:
        return std::string("client: ") + (a.field <= 2 ? "SOUR1:" : "SOUR2:") +
               (IsCurrent(a.field) ? "CURR " : "VOLT ") + a.text;
    case Kind::RemoteOutput: return a.value ? "client: OUTP ON" : "client: OUTP OFF";
    case Kind::RemoteMode: return "client: OUTP:MODE as radio " + std::to_string(a.field);
    case Kind::ProgramStart: return "start a program " + Describe(a.program);
    case Kind::ProgramPause: return "pause the program";
    case Kind::ProgramResume: return "resume the program";
    case Kind::ProgramStop: return "stop the program";
    case Kind::RuleArm: return "arm the rules " + Describe(a.rules);
    case Kind::RuleDisarm: return "disarm the rules";
    case Kind::AcknowledgeTrip: return "acknowledge the rule's notice";
    case Kind::Jitter:
        return "psusim's replies jitter by up to " + std::to_string(a.value) + " ms (seed " +
               std::to_string(a.seed) + ")";
    case Kind::Stalls:
        return "the UI thread stalls for up to " + std::to_string(a.value) +
               " ms at random (seed " + std::to_string(a.seed) + ")";
    case Kind::ProgramInSequence:
        return std::string(a.value ? "resume" : "start") + " a program " +
               std::to_string(a.delayMs) + " ms into a " +
               (a.field >= 1 && a.field <= 4 ? kSequenceNames[a.field] : "?") + " " +
               Describe(a.program);
    case Kind::SaveWhileProgramRuns:
        return "start a program " + Describe(a.program) + ", save " + std::to_string(a.delayMs) +
               " ms later";
    case Kind::ClientAfterCountdown:
        return "the supply falls silent; after the countdown client: " +
               std::string(a.field <= 2 ? "SOUR1:" : "SOUR2:") +
               (IsCurrent(a.field) ? "CURR " : "VOLT ") + a.text + ", then a program's Start";
    case Kind::OpcAcrossDeviceLoss:
        return "client: " + std::string(a.field <= 2 ? "SOUR1:" : "SOUR2:") +
               (IsCurrent(a.field) ? "CURR " : "VOLT ") + a.text +
               ", the device lost at once, then *OPC?";
    }
    return "?";
}

} // namespace

std::vector<Action> RandomSchedule(std::uint32_t seed, int count)
{
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Weights: user actions dominate, events at the supply and on the line are rarer, a
    // dropped reply (which may end the session) rarest.
    const std::pair<Kind, int> weights[] = {
        {Kind::Click, 14},
        {Kind::Typed, 12},
        {Kind::Output, 10},
        {Kind::Mode, 5},
        {Kind::Save, 3},
        {Kind::Recall, 4},
        {Kind::Link, 3},
        {Kind::Model, 3},
        {Kind::Reopen, 2},
        {Kind::FrontSet, 5},
        {Kind::FrontOut, 3},
        {Kind::FrontMode, 2},
        {Kind::StrayByte, 3},
        {Kind::Drop, 1},
        {Kind::Split, 2},
        {Kind::Duplicate, 2},
        {Kind::Stall, 2},
        {Kind::OutputThenClick, 3},
        {Kind::ModeThenOutput, 2},
        // The program and the rules, modestly: the panel's own controls stay the most of it.
        {Kind::ProgramStart, 4},
        {Kind::ProgramPause, 1},
        {Kind::ProgramResume, 1},
        {Kind::ProgramStop, 1},
        {Kind::RuleArm, 2},
        {Kind::RuleDisarm, 1},
        {Kind::AcknowledgeTrip, 1},
        // A script through the socket, beside the user.
        {Kind::RemoteSet, 5},
        {Kind::RemoteOutput, 3},
        {Kind::RemoteMode, 1},
    };
    int total = 0;
    for (const auto &w : weights)
        total += w.second;
    std::vector<Action> schedule(1);
    schedule[0].kind = Kind::Link;
    int model = 1;
    // What hunts for windows in the timing (a line and a UI thread as a busy machine has them,
    // actions timed to a cycle's steps, programs clicked inside sequences, a last action that
    // ends the session) comes from a stream of its own, so that a seed keeps the actions it had
    // before these were added, and gets these besides.
    std::mt19937 extra(seed * 2654435761u + 17u);
    const auto maybe = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(extra);
    };
    const auto programFor = [&] {
        return RandomProgram(extra, {32.0, Limit(model, 2), Decimals(model)});
    };
    if (maybe(0, 1)) {
        Action jitter;
        jitter.kind = Kind::Jitter;
        jitter.value = maybe(10, 60);
        jitter.seed = static_cast<std::uint32_t>(maybe(1, 1 << 20));
        schedule.push_back(jitter);
    }
    if (maybe(0, 1)) {
        Action stalls;
        stalls.kind = Kind::Stalls;
        stalls.value = maybe(10, 60);
        stalls.seed = static_cast<std::uint32_t>(maybe(1, 1 << 20));
        schedule.push_back(stalls);
    }
    for (int n = 0; n < count; ++n) {
        if (maybe(0, 5) == 0) {
            Action hunt;
            const int which = maybe(0, 5);
            hunt.kind = which <= 2   ? Kind::ProgramInSequence
                        : which == 3 ? Kind::SaveWhileProgramRuns
                        : which == 4 ? Kind::Jitter
                                     : Kind::Stalls;
            hunt.field = maybe(1, 4);
            hunt.value = hunt.kind == Kind::ProgramInSequence ? maybe(0, 1) : maybe(0, 60);
            hunt.delayMs = maybe(50, 900);
            hunt.seed = static_cast<std::uint32_t>(maybe(1, 1 << 20));
            if (hunt.kind == Kind::ProgramInSequence || hunt.kind == Kind::SaveWhileProgramRuns)
                hunt.program = programFor();
            schedule.push_back(hunt);
        }
        int roll = pick(0, total - 1);
        Kind kind = Kind::Click;
        for (const auto &w : weights) {
            if (roll < w.second) {
                kind = w.first;
                break;
            }
            roll -= w.second;
        }
        Action a;
        a.kind = kind;
        a.field = pick(1, 4);
        switch (kind) {
        case Kind::Click: a.value = pick(0, 1) ? 1 : -1; break;
        case Kind::Typed: {
            const double limit = Limit(model, a.field);
            const int variant = pick(0, 5);
            if (variant <= 2) {
                const int step = model == 1 ? 1 : 10;
                const int top = static_cast<int>(std::lround(limit * 1000)) / step;
                a.text = Fixed(pick(0, top) * step / 1000.0, pick(0, 1) ? 3 : 2);
            } else if (variant == 3) {
                a.text = pick(0, 1) ? "12..5" : "abc";
            } else {
                a.text = Fixed(limit + pick(1, 500) / 100.0, 2);
            }
            a.enter = pick(0, 3) != 0;
            break;
        }
        case Kind::Mode:
        case Kind::ModeThenOutput: a.field = pick(1, 3); break;
        case Kind::OutputThenClick: a.value = pick(0, 1) ? 1 : -1; break;
        case Kind::Stall: a.delayMs = pick(0, 900); break;
        case Kind::Save:
        case Kind::Recall: a.enter = pick(0, 3) != 0; break;
        case Kind::Model:
            a.field = pick(1, 3);
            model = a.field;
            break;
        case Kind::FrontSet: {
            const int top = static_cast<int>(std::lround(Limit(model, a.field) * 100));
            a.value = pick(0, top) * 10;
            break;
        }
        case Kind::FrontOut: a.value = pick(0, 1); break;
        case Kind::FrontMode: a.value = pick(0, 2); break;
        case Kind::ProgramStart:
            a.program = RandomProgram(random, {32.0, Limit(model, 2), Decimals(model)});
            break;
        case Kind::RuleArm: a.rules = RandomRules(random); break;
        case Kind::RemoteSet: {
            const double limit = Limit(model, a.field);
            const int variant = pick(0, 6);
            if (variant <= 2) {
                // Up to four decimals: a client is not held to the field's key filter.
                const int top = static_cast<int>(std::lround(limit * 10000));
                a.text = Fixed(pick(0, top) / 10000.0, pick(0, 4));
            } else if (variant == 3) {
                a.text = pick(0, 1) ? "MAX" : "MIN";
            } else if (variant == 4) {
                const int top = static_cast<int>(std::lround(limit * 1000));
                a.text = std::to_string(pick(0, top)) + (IsCurrent(a.field) ? "MA" : "MV");
            } else {
                a.text = Fixed(limit + pick(1, 500) / 100.0, 2);
            }
            break;
        }
        case Kind::RemoteOutput: a.value = pick(0, 1); break;
        case Kind::RemoteMode: a.field = pick(1, 3); break;
        default: break;
        }
        if (kind == Kind::OutputThenClick || kind == Kind::ModeThenOutput)
            a.delayMs = pick(100, 480);
        const bool timeable = kind == Kind::Click || kind == Kind::Typed || kind == Kind::Output ||
                              kind == Kind::StrayByte || kind == Kind::RemoteSet ||
                              kind == Kind::Mode || kind == Kind::Save;
        if (timeable && maybe(0, 3) == 0) {
            a.atReply = maybe(1, 9);
            a.afterMs = maybe(0, 290);
        }
        schedule.push_back(a);
    }
    // Last, now and then, an end the session cannot go on from.
    const int last = maybe(0, 5);
    if (last <= 1) {
        Action end;
        end.kind = last == 0 ? Kind::ClientAfterCountdown : Kind::OpcAcrossDeviceLoss;
        end.field = maybe(1, 4);
        const int top = static_cast<int>(std::lround(Limit(model, end.field) * 100));
        end.text = Fixed(maybe(0, top) / 100.0, 2);
        end.program = programFor();
        schedule.push_back(end);
    }
    return schedule;
}

Outcome Run(const std::vector<Action> &schedule, const std::string &configDir)
{
    Session session(configDir);
    return session.Run(schedule);
}

std::string Report(std::uint32_t seed, const Outcome &outcome)
{
    return Report("seed " + std::to_string(seed) +
                      " (replay: PSU_SESSION_SEED=" + std::to_string(seed) + ")",
                  outcome);
}

std::string Report(const std::string &name, const Outcome &outcome)
{
    std::ostringstream out;
    out << name << ": " << outcome.actions << " actions, " << outcome.checks << " checks, "
        << outcome.violations.size() << " violations, " << outcome.skipped.size() << " skipped";
    if (!outcome.endedEarly.empty())
        out << ", ended early: " << outcome.endedEarly;
    out << "\n";
    for (const std::string &line : outcome.trace)
        out << line << "\n";
    for (const std::string &s : outcome.skipped)
        out << "skipped: " << s << "\n";
    for (const std::string &v : outcome.violations)
        out << "violation: " << v << "\n";
    return out.str();
}

} // namespace session
