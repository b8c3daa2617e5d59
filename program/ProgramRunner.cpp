// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramRunner.h"
#include "control/PanelTexts.h"

#include "control/ActionListeners.h"
#include "control/Init.h"
#include "control/WaitTiming.h"
#include "program/ProgramStatus.h"
#include "program/StepApplication.h"
#include "program/StepValidation.h"

#include <algorithm>

namespace {

constexpr const char *kManualChangeText =
    QT_TRANSLATE_NOOP("PanelText", "Program paused: manual change");
constexpr const char *kPanelBusyText =
    QT_TRANSLATE_NOOP("PanelText", "the panel is busy; try again once it is done");

// How soon a step due while the panel is busy is looked at again: the remote dispatcher's tick.
constexpr int kBusyLookAgainMs = 10;

// A sequence or a handler waits on the UI thread (a link, a recall, a save, a mode change, a
// switching wait...): a line sent now would come between its lines and their replies. The
// remote dispatcher holds its clients back on the same condition.
bool PanelBusy()
{
    return UiWaitDepth() > 0;
}

std::vector<int64_t> Durations(const Program &program)
{
    std::vector<int64_t> durations;
    for (const ProgramStep &step : program.steps)
        durations.push_back(step.durationMs);
    return durations;
}

} // namespace

ProgramRunner::ProgramRunner(ProgramClock clock, QObject *parent)
    : QObject(parent), clock_(std::move(clock))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ProgramRunner::Wake);
    listener_ = AddActionListener([this](ActionKind, Actor by) { OnAction(by == Actor::User); });
}

ProgramRunner::~ProgramRunner()
{
    RemoveActionListener(listener_);
}

std::string ProgramRunner::Unreachable()
{
    if (ControlState.DeviceLost)
        return QT_TRANSLATE_NOOP("PanelText", "device lost, nothing more is sent");
    if (ControlState.ProgressMode == pmCountdown || ControlState.TimedOut)
        return QT_TRANSLATE_NOOP("PanelText", "the supply does not answer, nothing more is sent");
    if (ShuttingDown())
        return QT_TRANSLATE_NOOP("PanelText", "the panel is closing");
    if (!ControlState.Linked)
        return QT_TRANSLATE_NOOP("PanelText", "not linked, nothing more is sent");
    return std::string();
}

bool ProgramRunner::Reachable()
{
    return Unreachable().empty();
}

bool ProgramRunner::Start(const Program &program)
{
    // The last program's end choice, still waiting for a sequence that has just ended, goes
    // before this program's first step.
    if (endPending_ && !PanelBusy())
        ApplyEnd();
    if (state_ != State::Idle) {
        SetText(QT_TRANSLATE_NOOP("PanelText", "Program not started: a program is running"));
        return false;
    }
    std::string why = Unreachable();
    if (why.empty() && PanelBusy())
        why = kPanelBusyText;
    if (why.empty() && program.repeat < 0)
        why = QT_TRANSLATE_NOOP("PanelText", "the repeat count is below 0");
    if (why.empty()) {
        if (const std::optional<RowProblem> problem = FirstBadRow(program.steps, HeldOutputMode()))
            why = problem->Text();
    }
    if (!why.empty()) {
        SetText("Program not started: " + why);
        return false;
    }
    program_ = program;
    schedule_.emplace(Durations(program_), program_.repeat);
    timeline_.Start(clock_());
    state_ = State::Running;
    step_ = 0;
    pass_ = 0;
    applied_ = false;
    ++generation_;
    Wake();
    return true;
}

void ProgramRunner::Pause()
{
    if (state_ == State::Running)
        PauseFor(QT_TRANSLATE_NOOP("PanelText", "Program paused"));
}

void ProgramRunner::PauseFor(const std::string &why)
{
    timeline_.Pause(clock_());
    timer_.stop();
    state_ = State::Paused;
    ++generation_;
    SetText(why + ", step " + std::to_string(step_ + 1) + " of " +
            std::to_string(program_.steps.size()));
}

bool ProgramRunner::Resume()
{
    if (state_ != State::Paused)
        return false;
    std::string why = Unreachable();
    if (why.empty() && PanelBusy())
        why = kPanelBusyText;
    if (why.empty()) {
        if (const std::optional<RowProblem> problem = FirstBadRow(program_.steps, HeldOutputMode()))
            why = problem->Text();
    }
    if (!why.empty()) {
        SetText("Program not resumed: " + why);
        return false;
    }
    timeline_.Resume(clock_());
    state_ = State::Running;
    applied_ = false;
    ++generation_;
    Wake();
    return true;
}

void ProgramRunner::Stop()
{
    if (state_ != State::Idle)
        Finish(QT_TRANSLATE_NOOP("PanelText", "Program stopped"), true);
}

void ProgramRunner::StopForClosing()
{
    if (state_ == State::Idle)
        return;
    Finish(QT_TRANSLATE_NOOP("PanelText", "Program stopped: the panel is closing"), true);
    // The shutdown that follows abandons any sequence under way and nothing goes out after it:
    // the end choice goes now or never.
    if (endPending_)
        ApplyEnd();
}

void ProgramRunner::StopOnTrip(const TTrip &trip)
{
    if (state_ == State::Idle)
        return;
    // "Stopped: CH1 current ..." reads "Program stopped: CH1 current ...".
    std::string why = TripText(trip);
    const std::string stopped = "Stopped: ";
    if (why.rfind(stopped, 0) == 0)
        why.erase(0, stopped.size());
    Finish("Program stopped: " + why, false);
}

std::optional<ProgramRunner::TimeLeft> ProgramRunner::Left() const
{
    if (state_ == State::Idle)
        return std::nullopt;
    const int64_t running = timeline_.RunningMs(clock_());
    const ScheduleSpot spot = schedule_->At(running);
    if (spot.finished)
        return TimeLeft{0, int64_t{0}};
    return TimeLeft{spot.stepEndMs - running, spot.programLeftMs};
}

void ProgramRunner::OnAction(bool byUser)
{
    if (byUser && state_ == State::Running)
        PauseFor(kManualChangeText);
}

void ProgramRunner::Wake()
{
    if (endPending_) {
        if (PanelBusy())
            timer_.start(kBusyLookAgainMs);
        else
            ApplyEnd();
        return;
    }
    if (state_ != State::Running)
        return;
    const std::string why = Unreachable();
    if (!why.empty()) {
        Finish("Program stopped: " + why, false);
        return;
    }
    // The step (or the end choice) waits for the sequence to end; the plan keeps its times.
    if (PanelBusy()) {
        timer_.start(kBusyLookAgainMs);
        return;
    }
    const ScheduleSpot spot = schedule_->At(timeline_.RunningMs(clock_()));
    if (spot.finished) {
        Finish(QT_TRANSLATE_NOOP("PanelText", "Program ended"), true);
        return;
    }
    if (!applied_ || spot.step != step_ || spot.pass != pass_) {
        step_ = spot.step;
        pass_ = spot.pass;
        applied_ = true;
        ApplyCurrentStep();
        if (state_ != State::Running)
            return;
    }
    SetText(RunningText(schedule_->At(timeline_.RunningMs(clock_())), program_.steps.size(),
                        program_.repeat));
    Arm();
}

void ProgramRunner::ApplyCurrentStep()
{
    const uint64_t generation = generation_;
    const auto goOn = [this, generation] { return generation_ == generation && Reachable(); };
    ActionResult result;
    bool ran = false;
    RunHandler([&] {
        result = ApplyStep(program_.steps[step_], goOn);
        ran = true;
    });
    if (generation_ != generation)
        return; // paused or stopped meanwhile: that has said why
    const std::string why = Unreachable();
    if (!why.empty() || !ran) {
        Finish(
            "Program stopped: " +
                (why.empty() ? std::string(QT_TRANSLATE_NOOP("PanelText", "step abandoned")) : why),
            false);
        return;
    }
    if (result.outcome == Outcome::NotLinked)
        Finish("Program stopped: step " + std::to_string(step_ + 1) + " " + result.reason, false);
    else if (result.outcome == Outcome::Refused)
        Finish("Program stopped: step " + std::to_string(step_ + 1) + " refused: " + result.reason,
               true);
}

void ProgramRunner::Arm()
{
    const ProgramClock::result_type now = clock_();
    const int64_t running = timeline_.RunningMs(now);
    const ScheduleSpot spot = schedule_->At(running);
    // The time left shown changes each time the time to the end (or, until stopped, to the
    // step's end) passes a whole second.
    const int64_t end = spot.programLeftMs ? running + *spot.programLeftMs : spot.stepEndMs;
    const int64_t left = end - running;
    const int64_t nextSecond = end - ((left - 1) / 1000) * 1000;
    const int64_t next = std::min(spot.stepEndMs, std::max(nextSecond, running + 1));
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(timeline_.When(next) - now);
    timer_.start(static_cast<int>(std::max<int64_t>(wait.count(), 0)));
}

void ProgramRunner::Finish(const std::string &text, bool applyEnd)
{
    timer_.stop();
    state_ = State::Idle;
    ++generation_;
    SetText(text);
    if (!applyEnd || program_.end != EndChoice::OutputOff)
        return;
    endPending_ = true;
    endText_ = text;
    // The program is stopped at once; its end choice waits, as a step does, for the sequence
    // or handler under way to end.
    if (PanelBusy())
        timer_.start(kBusyLookAgainMs);
    else
        ApplyEnd();
}

void ProgramRunner::ApplyEnd()
{
    timer_.stop();
    endPending_ = false;
    // Lost, timed out or unlinked meanwhile: nothing more is sent. The sequence may have
    // switched the output off itself: then nothing needs to go out.
    if (!Reachable())
        return;
    ActionResult result;
    RunHandler([&] { result = SwitchOutput(false, Actor::Program); });
    if (result.outcome == Outcome::Refused || result.outcome == Outcome::NotLinked)
        SetText(endText_ + "; output not switched off: " + result.reason);
}

void ProgramRunner::SetText(const std::string &text)
{
    // The step and the state are in the text: the same text is no change.
    if (text == text_)
        return;
    text_ = text;
    emit Changed();
}
