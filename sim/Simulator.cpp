// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Simulator.h"

#include "sim/EscapedText.h"
#include "sim/StatusText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace psusim {

namespace {

// Plays the supply's side of a serial line behind a pseudo-terminal. A worker thread in Run reads
// lines, passes them to model_, queues the answers as timed jobs and writes them out at line
// speed, while other threads change settings, queue bytes or wait for events. mutex_ guards the
// shared queue, histories, counters, model and faults; the job being sent and its progress belong
// to the worker alone. Methods ending in Locked expect the mutex to be held once the worker runs.
// A pipe interrupts the worker's wait when something needs prompt attention.
constexpr const char *kTerminator = "\n\r";
// Quiet time that PumpOutput leaves between the last byte and a queued hang-up.
constexpr std::chrono::milliseconds kHangUpSettle{50};

void SetError(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
}

// Whether reply k, as the switches number it, is among the numbers.
bool Lists(const std::vector<int> &numbers, std::uint64_t k)
{
    return std::any_of(numbers.begin(), numbers.end(),
                       [k](int n) { return n > 0 && static_cast<std::uint64_t>(n) == k; });
}

} // namespace

// The later initialisers read options_ because the parameter has been moved from, so options_ must
// be declared before those members. ApplyFaultsLocked needs no lock here, as the worker does not
// exist yet.
Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), answerDelay_(options_.answerDelay),
      answerJitter_(options_.answerJitter), jitterRandom_(options_.jitterSeed)
{
    model_.SetLoad(1, options_.loadOhms[0]);
    model_.SetLoad(2, options_.loadOhms[1]);
    if (options_.noise)
        model_.EnableNoise(options_.noiseSeed);
    ApplyFaultsLocked(options_.faults);
}

Simulator::~Simulator()
{
    Stop();
}

// Acquires the terminal, the link and the wake pipe in turn and on failure gives back what it
// already holds. After a success started_ stays set, even past Stop, so further calls are refused.
bool Simulator::Start(std::string *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) {
        SetError(error, "already started");
        return false;
    }
    if (!pty_.Open(error))
        return false;
    if (!options_.linkPath.empty() && !pty_.CreateLink(options_.linkPath, error)) {
        pty_.Close();
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        SetError(error, "pipe2 failed");
        pty_.Close();
        return false;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // The worker uses pty_ without the mutex, so other threads read this guarded copy, which also
    // outlasts a hang-up.
    slavePath_ = pty_.SlavePath();
    started_ = true;
    // The worker's first step takes the mutex, so it waits until Start releases it.
    thread_ = std::thread(&Simulator::Run, this);
    return true;
}

// The worker checks the flag once per round and leaves unsent jobs behind. Repeated calls find
// nothing more to join or close.
void Simulator::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    Wake();
    // Joined without the mutex, which the worker needs to finish its round. The terminal and pipe
    // may be closed only afterwards, because the worker uses them unlocked.
    if (thread_.joinable())
        thread_.join();
    pty_.Close();
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
    wakeRead_ = -1;
    wakeWrite_ = -1;
}

std::string Simulator::SlavePath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slavePath_;
}

std::vector<std::string> Simulator::ReceivedLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    lines.reserve(received_.size());
    for (const ReceivedLine &line : received_)
        lines.push_back(line.text);
    return lines;
}

std::vector<ReceivedLine> Simulator::ReceivedLinesTimed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {received_.begin(), received_.end()};
}

std::vector<std::string> Simulator::RefusedLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {refused_.begin(), refused_.end()};
}

std::vector<SentReply> Simulator::SentReplies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {sent_.begin(), sent_.end()};
}

std::uint64_t Simulator::RepliesProduced() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return repliesProduced_;
}

// Leaves out the transmission in progress, which PumpOutput has already taken off the queue.
std::size_t Simulator::QueuedReplies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

// Counts answers lost to a full queue, not those held back by fault switches.
std::uint64_t Simulator::RepliesDropped() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return repliesDropped_;
}

// Compares the running total, not the history size, which TrimLocked may shrink. Lines received
// before the call count too, so a total already reached returns at once. False means the deadline
// passed first.
bool Simulator::WaitForLines(std::size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return receivedTotal_ >= count; });
}

// Duplicates, injected bytes and bursts add to this total as well as replies.
bool Simulator::WaitForSent(std::size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return sentTotal_ >= count; });
}

// Satisfied once CloseLine has closed the terminal, not when the hang-up is requested.
bool Simulator::WaitForHangUp(std::chrono::milliseconds deadline) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return hungUp_; });
}

bool Simulator::HungUp() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hungUp_;
}

SupplyState Simulator::State() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.State();
}

void Simulator::SetState(const SupplyState &state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetState(state);
}

bool Simulator::SetLoad(int channel, double ohms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.SetLoad(channel, ohms);
}

void Simulator::SetNoise(bool enabled, std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (enabled)
        model_.EnableNoise(seed);
    else
        model_.DisableNoise();
}

bool Simulator::SetSetpointAtPanel(int channel, bool current, long long thousandths)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return model_.SetSetpointAtPanel(channel, current, thousandths);
}

void Simulator::SetOutputAtPanel(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetOutputAtPanel(on);
}

void Simulator::SetModeAtPanel(OutputMode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    model_.SetModeAtPanel(mode);
}

// Applies to replies queued from now on; a waiting job keeps the start time it was given. Negative
// delays count as zero.
void Simulator::SetDelay(std::chrono::milliseconds answerDelay)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answerDelay_ = std::max(answerDelay, std::chrono::milliseconds(0));
}

void Simulator::SetJitter(std::chrono::milliseconds jitter, std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answerJitter_ = std::max(jitter, std::chrono::milliseconds(0));
    jitterRandom_.seed(seed);
}

// Renumbers the switches from the present: a drop of reply 5, read after 3 replies, comes back as
// 2.
Faults Simulator::CurrentFaults() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return FaultsAfter(faults_, repliesProduced_ - faultsFrom_);
}

void Simulator::SetFaults(const Faults &faults)
{
    EditFaults([&faults](Faults &inForce) { inForce = faults; });
}

// Hands the callback the faults renumbered from now and installs its result with the count
// restarted here. The callback runs with the mutex held, so calling back into the simulator from
// it would deadlock.
void Simulator::EditFaults(const std::function<void(Faults &)> &edit)
{
    bool hangUpNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Faults faults = FaultsAfter(faults_, repliesProduced_ - faultsFrom_);
        edit(faults);
        ApplyFaultsLocked(faults);
        hangUpNow = hangUpRequested_;
    }
    // Wake locks the mutex itself, so it has to come after the block above.
    if (hangUpNow)
        Wake();
}

// Queues the bytes behind whatever already waits, without terminator, answer delay or reply limit.
// Empty input is ignored because PumpOutput could not finish a segment without bytes, and the jobs
// behind it would be stuck.
void Simulator::InjectBytes(std::string bytes)
{
    if (bytes.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Job job;
        job.record.kind = SentReply::Kind::Injected;
        job.record.text = bytes;
        job.record.bytes = bytes;
        job.segments.push_back({std::move(bytes), {}, true});
        job.notBefore = Clock::now();
        queue_.push_back(std::move(job));
    }
    Wake();
}

// Queues one unpaced block, which goes out as fast as the terminal accepts it instead of one byte
// per byte time.
bool Simulator::SendOversizedBurst(std::size_t n)
{
    if (n == 0 || n > kMaxBurstBytes)
        return false;
    std::string bytes(n, 'A');
    // The repeating alphabet makes lost bytes visible: a block of 28 runs from A to Z and ends in
    // AB.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Job job;
        job.record.kind = SentReply::Kind::Burst;
        job.record.text = bytes;
        job.record.bytes = bytes;
        job.segments.push_back({std::move(bytes), {}, false});
        job.notBefore = Clock::now();
        queue_.push_back(std::move(job));
    }
    Wake();
    return true;
}

// Overtakes everything queued, unlike a hang-up set through hangUpAfter with a positive count.
// Before Start it does nothing.
void Simulator::HangUp()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_)
            return;
        hangUpRequested_ = true;
    }
    Wake();
}

// Passing zero replies only tidies the lists. An immediate hang-up becomes a request to the worker
// and is then switched off, so that a later edit of the faults does not trigger it again.
void Simulator::ApplyFaultsLocked(const Faults &faults)
{
    faults_ = FaultsAfter(faults, 0);
    faultsFrom_ = repliesProduced_;
    if (faults_.hangUpAfter == 0) {
        hangUpRequested_ = true;
        faults_.hangUpAfter = -1;
    }
}

// If 7 replies had been produced when the faults were set, reply 8 is number 1 to them.
std::uint64_t Simulator::FaultNumberLocked(std::uint64_t number) const
{
    return number - faultsFrom_;
}

// Holds the mutex so that Stop cannot close the descriptor between the check and the write.
void Simulator::Wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    }
}

// A limit of 0 keeps everything. Received and refused lines are trimmed separately, so a refused
// line can outlast its entry among the received ones.
template <typename Record> void Simulator::TrimLocked(std::deque<Record> &records) const
{
    while (options_.historyLimit > 0 && records.size() > options_.historyLimit)
        records.pop_front();
}

// Runs the model, records the line and schedules the answer. A reply gets its number before faults
// are considered, so dropped and silenced replies advance the count too.
void Simulator::HandleLineLocked(std::string line, Clock::time_point at)
{
    const SupplyModel::Response response = model_.Handle(line);
    // Copied here because the line is moved into received_ next.
    if (response.kind == SupplyModel::Response::Kind::Refused)
        refused_.push_back(line);
    received_.push_back({std::move(line), at});
    ++receivedTotal_;
    TrimLocked(received_);
    TrimLocked(refused_);
    if (response.kind == SupplyModel::Response::Kind::Reply) {
        const std::uint64_t number = ++repliesProduced_;
        const std::string text =
            response.isStatus ? StatusReplyLocked(response.text) : response.text;
        const std::uint64_t k = FaultNumberLocked(number);
        const bool dropped = Lists(faults_.dropReplies, k);
        const bool silenced =
            faults_.silent ||
            (faults_.silentAfter >= 0 && k > static_cast<std::uint64_t>(faults_.silentAfter));
        if (!dropped && !silenced)
            QueueReplyLocked(number, text, at);
        // Queued even if this reply was itself held back, and behind earlier replies so that they
        // go out first. The queue limit does not apply to it.
        if (faults_.hangUpAfter > 0 && k == static_cast<std::uint64_t>(faults_.hangUpAfter)) {
            Job job;
            job.hangUp = true;
            job.notBefore = at;
            queue_.push_back(std::move(job));
        }
    }
    changed_.notify_all();
}

// The short form wins over the other two switches. Those can combine: a bad mode replaces the
// whole text, then a bad output replaces just the byte at index 12, which needs a text of at least
// 13 characters.
std::string Simulator::StatusReplyLocked(const std::string &text) const
{
    if (faults_.shortStatus)
        return StatusTextShort();
    std::string status = text;
    const OutputMode mode = model_.State().mode;
    const bool on = model_.State().outputOn;
    if (faults_.badStatusMode)
        status = StatusTextBadMode(on);
    if (faults_.badStatusOutput)
        status[12] = StatusTextBadOutput(mode)[12];
    return status;
}

void Simulator::QueueReplyLocked(std::uint64_t number, const std::string &text,
                                 Clock::time_point at)
{
    // A real supply's output buffer is small: queries that come faster than the line carries
    // the answers lose the answers that find no room.
    if (queue_.size() >= kMaxQueuedReplies) {
        ++repliesDropped_;
        return;
    }
    Job job;
    job.record.kind = SentReply::Kind::Reply;
    job.record.number = number;
    job.record.text = text;
    job.record.bytes = text + kTerminator;
    // With a delay of 20 ms and a jitter of 10 ms the start falls 20 to 30 ms after the line was
    // read. Jobs leave in queue order, so a short draw cannot overtake an earlier reply.
    job.notBefore = at + answerDelay_;
    if (answerJitter_.count() > 0)
        job.notBefore += std::chrono::milliseconds(
            std::uniform_int_distribution<long long>(0, answerJitter_.count())(jitterRandom_));
    const std::string &bytes = job.record.bytes;
    const std::uint64_t k = FaultNumberLocked(number);
    if (faults_.splitEveryReply || Lists(faults_.splitReplies, k)) {
        // The terminator counts: 12.000 has 8 bytes with it and splits into 4 and 4.
        const std::size_t middle = bytes.size() / 2;
        job.record.split = true;
        job.segments.push_back({bytes.substr(0, middle), {}, true});
        job.segments.push_back({bytes.substr(middle), options_.burstGap, true});
    } else {
        job.segments.push_back({bytes, {}, true});
    }
    const bool twice = Lists(faults_.duplicateReplies, k);
    Job copy;
    // Built before job is moved away, because bytes refers into it. The copy goes out whole even
    // if the original was split, and may take the queue one past its limit.
    if (twice) {
        copy.record = job.record;
        copy.record.kind = SentReply::Kind::Duplicate;
        copy.record.split = false;
        copy.segments.push_back({bytes, options_.burstGap, true});
        copy.notBefore = job.notBefore;
    }
    queue_.push_back(std::move(job));
    if (twice)
        queue_.push_back(std::move(copy));
}

// Each round handles stop and hang-up requests, sends what is due, then sleeps until input, a
// wake-up, room for output or the next due time. Answers queued by ReadInput go out from the
// following round on.
void Simulator::Run()
{
    for (;;) {
        bool hangUp = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_)
                return;
            // Read and cleared under one lock, so a request is acted on once.
            hangUp = hangUpRequested_;
            hangUpRequested_ = false;
        }
        bool wantWritable = false;
        std::optional<Clock::time_point> wakeAt;
        // A hang-up asked for from outside cuts off whatever is going out; one queued behind
        // replies comes out of PumpOutput once they are sent.
        if (hangUp || !PumpOutput(&wantWritable, &wakeAt)) {
            // A transmission cut off here is dropped without entering sent_.
            current_.reset();
            CloseLine();
            return;
        }

        // Write readiness is asked for only after a write found no room; otherwise ppoll would
        // return at once on a writable terminal and the loop would spin.
        pollfd fds[2] = {
            {wakeRead_, POLLIN, 0},
            {pty_.MasterFd(), static_cast<short>(POLLIN | (wantWritable ? POLLOUT : 0)), 0}};
        timespec timeout{};
        // With no due time the null pointer makes ppoll wait until an event arrives.
        timespec *timeoutPointer = nullptr;
        if (wakeAt) {
            // A due time already past becomes zero, since ppoll rejects negative timeouts. A wait
            // of 1.5 s splits into 1 s and 500,000,000 ns.
            const auto remaining = std::max(Clock::duration::zero(), *wakeAt - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining);
            timeout.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
            timeoutPointer = &timeout;
        }
        const int ready = ::ppoll(fds, 2, timeoutPointer, nullptr);
        if (ready < 0)
            continue; // EINTR: go round and look again
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // The pipe is non-blocking, so this ends once it is empty, and several wake-ups
            // collapse into one.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            ReadInput();
    }
}

// Lines completed by one read share a time stamp. The mutex is taken line by line and not while
// reading or logging, so other threads wait only briefly.
void Simulator::ReadInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
        if (n <= 0)
            return; // EAGAIN once drained; EIO cannot happen while the own slave is open
        const Clock::time_point at = Clock::now();
        std::vector<std::string> lines = assembler_.Feed(std::string_view(buffer, n));
        for (std::string &line : lines) {
            if (options_.verbose)
                Log("<-", line);
            std::lock_guard<std::mutex> lock(mutex_);
            HandleLineLocked(std::move(line), at);
        }
    }
}

// Sends what is due without blocking. False means a queued hang-up has come due and the caller
// must close the line. True means nothing more can go out now: wakeAt is set if time must pass,
// wantWritable if the terminal is full, neither if the queue is empty. Progress is kept in
// members, so the next call resumes in mid-segment.
bool Simulator::PumpOutput(bool *wantWritable, std::optional<Clock::time_point> *wakeAt)
{
    for (;;) {
        if (!current_) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty())
                return true;
            current_ = std::move(queue_.front());
            queue_.pop_front();
            segmentIndex_ = 0;
            byteIndex_ = 0;
            segmentStarted_ = false;
        }
        if (current_->hangUp) {
            // Closing the master discards bytes the kernel has not yet handed to the slave, so
            // the line stays quiet a moment first and the replies before it arrive whole.
            const Clock::time_point settled =
                lineFreeAt_ ? *lineFreeAt_ + kHangUpSettle : Clock::time_point();
            if (Clock::now() < settled) {
                *wakeAt = settled;
                return true;
            }
            current_.reset();
            return false;
        }
        const Segment &segment = current_->segments[segmentIndex_];
        Clock::time_point now = Clock::now();
        if (!segmentStarted_) {
            Clock::time_point start = current_->notBefore;
            // A segment keeps one byte time plus its own gap from the end of the previous one,
            // even if its job was ready earlier.
            if (lineFreeAt_)
                start = std::max(start, *lineFreeAt_ + options_.byteTime + segment.gapBefore);
            if (now < start) {
                *wakeAt = start;
                return true;
            }
            segmentStarted_ = true;
            // Pacing counts from the actual start, so a late start does not release several bytes
            // at once.
            anchor_ = now;
            byteIndex_ = 0;
            if (segmentIndex_ == 0)
                current_->record.firstByte = now;
        }
        std::size_t due = segment.bytes.size();
        if (segment.paced && options_.byteTime > Clock::duration::zero()) {
            const auto elapsed = now - anchor_;
            // The first byte is due at once and one more after each byte time. At 1 ms per byte,
            // 2.4 ms after the anchor gives 2 steps and 3 bytes due; the fourth follows at 3 ms.
            const auto steps = static_cast<std::size_t>(elapsed / options_.byteTime);
            due = std::min(due, steps + 1);
        }
        if (byteIndex_ >= due) {
            *wakeAt = anchor_ + options_.byteTime * static_cast<long>(byteIndex_);
            return true;
        }
        const ssize_t written =
            ::write(pty_.MasterFd(), segment.bytes.data() + byteIndex_, due - byteIndex_);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                *wantWritable = true;
                return true;
            }
            // The line is gone; give up on this transmission rather than spin on it.
            current_.reset();
            continue;
        }
        // A write may take fewer bytes than offered; the next pass offers the rest.
        byteIndex_ += static_cast<std::size_t>(written);
        if (byteIndex_ < segment.bytes.size())
            continue;
        now = Clock::now();
        // The next segment or job measures its gap from here.
        lineFreeAt_ = now;
        segmentStarted_ = false;
        if (++segmentIndex_ == current_->segments.size())
            FinishTransmission(now);
    }
}

// Reached only when the last segment is out, so sent_ holds complete transmissions. The record is
// moved out before current_ is reset, which lets PumpOutput take the next job.
void Simulator::FinishTransmission(Clock::time_point at)
{
    current_->record.lastByte = at;
    if (options_.verbose)
        Log("->", current_->record.bytes);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(std::move(current_->record));
        ++sentTotal_;
        TrimLocked(sent_);
        changed_.notify_all();
    }
    current_.reset();
}

// The terminal closes before hungUp_ is set, so a thread woken from WaitForHangUp finds the line
// already gone. Jobs still queued are discarded.
void Simulator::CloseLine()
{
    pty_.Close();
    if (options_.verbose)
        Log("--", "hang-up");
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    hungUp_ = true;
    changed_.notify_all();
}

// A single fwrite keeps output from other threads out of the middle of the line, and escaping
// keeps terminators from breaking it.
void Simulator::Log(const char *direction, const std::string &bytes) const
{
    const std::string line = std::string("psusim ") + direction + " " + EscapeBytes(bytes) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace psusim
