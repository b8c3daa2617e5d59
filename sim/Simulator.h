// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/Faults.h"
#include "sim/LineAssembler.h"
#include "sim/PseudoTerminal.h"
#include "sim/ReceivedLine.h"
#include "sim/SentReply.h"
#include "sim/SimulatorOptions.h"
#include "sim/SupplyModel.h"
#include "sim/SupplyState.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace psusim {

// Plays the supply on a pseudo-terminal: reads command lines from the pty master, answers through
// SupplyModel, and writes each reply at line rate (one byte per byteTime) after the answer
// delay, in the order the commands came. Replies end with the two bytes LF CR.
//
// Fault switches may be changed from any thread at any time. Their reply numbers are 1-based and
// count the replies the supply produces (one per answered query, sent or not) from the moment
// the switches are set: dropReplies {1} drops the very next reply. Injected bytes and bursts
// queue behind replies already waiting and otherwise go out at once.
//
// All public members are thread-safe. Start() may be called once.
class Simulator
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pty (and the link), then starts the I/O thread.
    bool Start(std::string *error = nullptr);
    // Stops the thread, closes the pty and removes the link. Safe to call twice.
    void Stop();
    std::string SlavePath() const;

    // The records keep the last SimulatorOptions::historyLimit entries; the waits count every
    // line and transmission since start.
    std::vector<std::string> ReceivedLines() const;
    std::vector<ReceivedLine> ReceivedLinesTimed() const;
    std::vector<std::string> RefusedLines() const; // unknown or malformed, answered by nothing
    std::vector<SentReply> SentReplies() const;
    std::uint64_t RepliesProduced() const;
    // Replies waiting for the line, at most kMaxQueuedReplies; the ones that found no room.
    static constexpr std::size_t kMaxQueuedReplies = 256;
    std::size_t QueuedReplies() const;
    std::uint64_t RepliesDropped() const;
    bool WaitForLines(std::size_t count, std::chrono::milliseconds deadline) const;
    bool WaitForSent(std::size_t count, std::chrono::milliseconds deadline) const;
    bool WaitForHangUp(std::chrono::milliseconds deadline) const;
    bool HungUp() const;

    SupplyState State() const;
    void SetState(const SupplyState &state);
    // Changes made at the supply's own front panel, in one step with the wire's (SupplyModel's
    // *AtPanel). The setpoint is false when refused.
    bool SetSetpointAtPanel(int channel, bool current, long long thousandths);
    void SetOutputAtPanel(bool on);
    void SetModeAtPanel(OutputMode mode);
    bool SetLoad(int channel, double ohms);
    void SetNoise(bool enabled, std::uint32_t seed = 1);

    void SetDelay(std::chrono::milliseconds answerDelay);
    // Each reply from now on waits up to jitter more than the answer delay, drawn from seed;
    // 0 ends it. Replies keep their order whatever is drawn.
    void SetJitter(std::chrono::milliseconds jitter, std::uint32_t seed = 1);
    // The switches in force, numbered from now on (1: the next reply); a hang-up already asked
    // for is not among them.
    Faults CurrentFaults() const;
    // Replaces every switch, numbered from now on; Faults{} lifts them all, the answer delay
    // stays. hangUpAfter 0 hangs up at once (before Start: as soon as it starts).
    void SetFaults(const Faults &faults);
    // Changes the switches in force in one step, so that no reply produced meanwhile shifts the
    // numbers the edit sees. The edit runs under the simulator's lock: it must not call back.
    void EditFaults(const std::function<void(Faults &)> &edit);
    void InjectBytes(std::string bytes);
    // n bytes of 'A'..'Z' written as fast as the pty takes them, with no pause; n is bounded so
    // that a mistyped count cannot exhaust memory (false, nothing sent, when beyond it).
    static constexpr std::size_t kMaxBurstBytes = 1024 * 1024;
    bool SendOversizedBurst(std::size_t n);
    // Closes the master now: the panel's end sees a hang-up. The thread then ends. Does nothing
    // before Start.
    void HangUp();

private:
    struct Segment
    {
        std::string bytes;
        Clock::duration gapBefore{};
        bool paced = true;
    };

    struct Job
    {
        bool hangUp = false;
        SentReply record;
        std::vector<Segment> segments;
        Clock::time_point notBefore;
    };

    // Everything from here to the thread is guarded by mutex_.
    void ApplyFaultsLocked(const Faults &faults);
    void HandleLineLocked(std::string line, Clock::time_point at);
    std::string StatusReplyLocked(const std::string &text) const;
    void QueueReplyLocked(std::uint64_t number, const std::string &text, Clock::time_point at);
    std::uint64_t FaultNumberLocked(std::uint64_t number) const;
    void Wake();
    template <typename Record> void TrimLocked(std::deque<Record> &records) const;

    // The I/O thread and what only it touches.
    void Run();
    void ReadInput();
    bool PumpOutput(bool *wantWritable, std::optional<Clock::time_point> *wakeAt);
    void FinishTransmission(Clock::time_point at);
    void CloseLine();
    void Log(const char *direction, const std::string &bytes) const;

    const SimulatorOptions options_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    SupplyModel model_;
    std::string slavePath_;
    bool started_ = false;
    bool stopRequested_ = false;
    bool hangUpRequested_ = false;
    bool hungUp_ = false;
    std::deque<ReceivedLine> received_;
    std::deque<std::string> refused_;
    std::deque<SentReply> sent_;
    std::size_t receivedTotal_ = 0;
    std::size_t sentTotal_ = 0;
    std::deque<Job> queue_;
    std::uint64_t repliesProduced_ = 0;
    std::uint64_t repliesDropped_ = 0;
    std::chrono::milliseconds answerDelay_;
    std::chrono::milliseconds answerJitter_;
    std::mt19937 jitterRandom_;
    // The switches as last set, their reply numbers counted from reply faultsFrom_ on.
    Faults faults_;
    std::uint64_t faultsFrom_ = 0;

    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;

    PseudoTerminal pty_;
    LineAssembler assembler_;
    std::optional<Job> current_;
    std::size_t segmentIndex_ = 0;
    std::size_t byteIndex_ = 0;
    bool segmentStarted_ = false;
    Clock::time_point anchor_;
    std::optional<Clock::time_point> lineFreeAt_;
};

} // namespace psusim
