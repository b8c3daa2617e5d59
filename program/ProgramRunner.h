// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a step program on the supply: each step sent through the user's own actions at its
// planned time, the running time on the monotonic clock from the program's planned start, so
// that steps never drift. A timer wakes the runner at the next step's start or the next change
// of the time left it shows, whichever comes first.
//
// The user stays in charge: a setpoint, output, mode, save or recall action by the user while the
// program runs pauses it; Resume sends again the step it was in and goes on from there, the time
// paused added to the plan. The program stops, applying its end choice when the supply can still
// be reached, on Stop, at its end, when a step is refused, and at closing; it stops sending at
// once on a device loss, a supply no longer linked, or the timeout countdown.
//
// Nothing of the program comes between a sequence's lines and their replies: while a sequence or
// a handler of the panel waits (a link, a recall, a save, a mode change, a switching wait), Start
// and Resume refuse, saying why, and a step or an end choice that falls due is sent once it has
// ended.
//
// UI thread only: a QObject living there, as the actions it calls.

#include "program/Program.h"
#include "program/ProgramSchedule.h"
#include "program/ProgramTimeline.h"
#include "program/StopRule.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

class ProgramRunner : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Running, Paused };

    explicit ProgramRunner(ProgramClock clock = std::chrono::steady_clock::now,
                           QObject *parent = nullptr);
    ~ProgramRunner() override;

    // Checks every row against the selected model and the mode the supply holds, then runs the
    // program from its first step. False when it cannot start: nothing is sent, Text() says why.
    bool Start(const Program &program);
    // Paused by the user (the window's Pause).
    void Pause();
    // Checks the rows again, sends the step it was paused in, and goes on. False, still paused,
    // when a row cannot be sent any more (the mode or model changed meanwhile) or the panel is
    // busy; Text() says why.
    bool Resume();
    // Ends the program, applying its end choice.
    void Stop();
    // The panel is closing: Stop, said so. Call before the shutdown begins, while the actions
    // can still send.
    void StopForClosing();
    // A stop rule tripped: ends a running or paused program, the trip named in its text, without
    // the end choice, since the rule switches the output off itself. Sends nothing.
    void StopOnTrip(const TTrip &trip);

    State CurrentState() const { return state_; }
    // The running or paused step (0-based) and pass; meaningless while idle.
    size_t CurrentStep() const { return step_; }
    int CurrentPass() const { return pass_; }
    // Status panel 1's words: "Program: step 3 of 12, 00:04:10 left", "Program paused: manual
    // change, step 3 of 12", "Program stopped: device lost, nothing more is sent", ...; empty
    // before the first start.
    const std::string &Text() const { return text_; }

    struct TimeLeft
    {
        int64_t stepMs = 0;
        // None when it repeats until stopped.
        std::optional<int64_t> programMs;
    };
    // What is left of the running or paused step and of the whole program; none while idle.
    std::optional<TimeLeft> Left() const;

signals:
    // The text changed, and with it the state or the step, or the time left it shows.
    void Changed();

private:
    void Wake();
    void ApplyCurrentStep();
    void Arm();
    // Ends the run with text; the end choice is applied when applyEnd and the supply can still
    // be reached, once no sequence or handler is under way.
    void Finish(const std::string &text, bool applyEnd);
    // The end choice waiting in endPending_, sent unless the supply cannot be reached any more.
    void ApplyEnd();
    void PauseFor(const std::string &why);
    // Why nothing more can be sent, or empty.
    static std::string Unreachable();
    static bool Reachable();
    void SetText(const std::string &text);
    void OnAction(bool byUser);

    ProgramClock clock_;
    QTimer timer_;
    int listener_ = 0;
    Program program_;
    std::optional<ProgramSchedule> schedule_;
    ProgramTimeline timeline_;
    State state_ = State::Idle;
    size_t step_ = 0;
    int pass_ = 0;
    // Whether the step in step_ and pass_ has been sent since the start or the resume.
    bool applied_ = false;
    // Counts starts, pauses, resumes and stops: a step being sent goes on only while it holds.
    uint64_t generation_ = 0;
    // An end choice ("output off") waiting for the sequence under way to end, and the stop's text.
    bool endPending_ = false;
    std::string endText_;
    std::string text_;
};
