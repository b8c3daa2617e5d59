// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/RemotePhases.h"

#include "bench/Percentiles.h"
#include "bench/ProcessStats.h"
#include "bench/RemoteClient.h"
#include "remote/PeerOwner.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Plays remote clients against the panel's socket and times what they see. The clients run on
// threads of their own, while the calling thread keeps turning the event loop that serves them;
// blocking it would leave the clients without replies. Most phases go through RunClient, whose
// join lets results be read without a lock. The two that look at what the panel writes switch the
// rig's recording on and match its lines afterwards. The owner look-up phase instead times
// look-ups directly and watches timer delays on the UI thread.
double MsBetween(int64_t fromNs, int64_t toNs)
{
    return static_cast<double>(toNs - fromNs) / 1e6;
}

// Counts the calling thread alone, so both readings of a difference have to be taken on the same
// thread.
int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs body on a thread of its own while the UI thread serves the panel, until it returns.
void RunClient(const std::function<void()> &body)
{
    std::atomic<bool> done{false};
    std::thread client([&] {
        body();
        done = true;
    });
    BenchRig::WaitUntil([&] { return done.load(); }, 30 * 60 * 1000, 20);
    // body refers to the caller's locals, so the thread has to be over before this returns.
    client.join();
}

std::string VoltsText(double volts)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", volts);
    return text;
}

// The first byte of the first line setting prefix's setpoint to volts, written at or after
// fromNs. The panel writes a typed value as typed: "1.1" as well as "1.100".
std::optional<int64_t> WrittenAt(const BenchRig &rig, const std::string &prefix, double volts,
                                 int64_t fromNs)
{
    for (const BenchRig::WrittenLine &written : rig.WrittenLines()) {
        if (written.firstByteNs < fromNs || written.text.rfind(prefix, 0) != 0)
            continue;
        // The comparison is by number, within half a millivolt, so the way the value was written
        // does not matter.
        if (std::fabs(std::atof(written.text.c_str() + prefix.size()) - volts) < 5e-4)
            return written.firstByteNs;
    }
    return std::nullopt;
}

} // namespace

// One query is out at a time, so each time is a full round trip. If the connection fails, all
// count as failed and seconds stays 0.
RoundTrips RunFetchRoundTrips(BenchRig &, uint16_t port, int count)
{
    RoundTrips result;
    RunClient([&] {
        RemoteClient client;
        if (!client.Connect(port)) {
            result.failed = count;
            return;
        }
        std::string reply;
        const int64_t start = MonotonicNs();
        for (int i = 0; i < count; ++i) {
            const int64_t sent = MonotonicNs();
            if (!client.Ask("FETC:VOLT?", reply)) {
                ++result.failed;
                continue;
            }
            result.ms.push_back(MsBetween(sent, MonotonicNs()));
        }
        result.seconds = static_cast<double>(MonotonicNs() - start) / 1e9;
    });
    return result;
}

SettingLatency RunSettingLatency(BenchRig &rig, uint16_t port, int count, double firstVolts)
{
    SettingLatency result;
    rig.recordWrites = true;
    std::vector<std::pair<int64_t, double>> sent;
    RunClient([&] {
        RemoteClient client;
        if (!client.Connect(port))
            return;
        std::string reply;
        for (int i = 0; i < count; ++i) {
            // Steps of 11 mV keep the values apart by far more than WrittenAt's tolerance, so each
            // setting finds its own line.
            const double volts = firstVolts + 0.011 * i;
            // Taken before the send, so the latency includes the socket and the panel's handling.
            const int64_t at = MonotonicNs();
            // Waiting for the reply to *OPC? keeps a setting from overtaking the one before it.
            if (client.Send("VOLT " + VoltsText(volts)) && client.Ask("*OPC?", reply))
                sent.emplace_back(at, volts);
        }
        client.Send("SYST:LOCK:REL");
        client.Ask("*OPC?", reply);
    });
    rig.recordWrites = false;
    for (const auto &[at, volts] : sent) {
        if (const std::optional<int64_t> written = WrittenAt(rig, "VSET1:", volts, at)) {
            result.ms.push_back(MsBetween(at, *written));
        } else {
            ++result.missing;
            std::printf("  not on the wire: VSET1 %.3f\n", volts);
        }
    }
    // Settings that were not sent or not answered count as missing too: 48 of 50 sent and one not
    // found on the wire gives 3.
    result.missing += count - static_cast<int>(sent.size());
    return result;
}

// Times from sending a voltage to the reply of the measurement after it, then derives the poll
// cycle from the panel's own writes over the same stretch.
MeasureAfterSet RunMeasureAfterSet(BenchRig &rig, uint16_t port, int count)
{
    MeasureAfterSet result;
    rig.recordWrites = true;
    const int64_t from = MonotonicNs();
    RunClient([&] {
        RemoteClient client;
        if (!client.Connect(port)) {
            result.failed = count;
            return;
        }
        std::string reply;
        for (int i = 0; i < count; ++i) {
            const int64_t at = MonotonicNs();
            // The eight values run from 1.00 to 2.75 V, so that each setting differs from the
            // last. SCPI writes not-a-number as 9.91E+37 and infinity as 9.9E+37, so a reply with
            // E+37 holds no reading and counts as failed.
            if (client.Send("VOLT " + VoltsText(1.0 + 0.25 * (i % 8))) &&
                client.Ask("MEAS:VOLT?", reply, 60000) && reply.find("E+37") == std::string::npos)
                result.ms.push_back(MsBetween(at, MonotonicNs()));
            else
                ++result.failed;
        }
        client.Send("SYST:LOCK:REL");
        client.Ask("*OPC?", reply);
    });
    rig.recordWrites = false;
    std::vector<int64_t> statusAt;
    // One STATUS? is taken to mark one cycle: writes at 0, 900 and 1810 ms give cycles of 900 and
    // 910.
    for (const BenchRig::WrittenLine &written : rig.WrittenLines())
        if (written.firstByteNs >= from && written.text == "STATUS?")
            statusAt.push_back(written.firstByteNs);
    std::vector<double> cycles;
    for (size_t i = 1; i < statusAt.size(); ++i)
        cycles.push_back(MsBetween(statusAt[i - 1], statusAt[i]));
    result.cycleMs = Median(cycles);
    return result;
}

PacedLoad RunPacedFetch(BenchRig &, uint16_t port, int rate, int seconds)
{
    PacedLoad result;
    int64_t clientCpu = 0;
    const int64_t cpuBefore = ProcessCpuNs();
    const int64_t wallBefore = MonotonicNs();
    RunClient([&] {
        const int64_t threadBefore = ThreadCpuNs();
        RemoteClient client;
        if (client.Connect(port)) {
            std::string reply;
            const int64_t period = 1000000000LL / rate;
            const int64_t start = MonotonicNs();
            for (int i = 0; i < rate * seconds; ++i) {
                // Counted from the start, not from the last reply, so that one slow answer does
                // not shift the queries after it. At 100 a second, query 3 is due at 30 ms.
                const int64_t due = start + i * period;
                while (MonotonicNs() < due)
                    std::this_thread::sleep_for(std::chrono::nanoseconds(due - MonotonicNs()));
                if (client.Ask("FETC:VOLT?", reply))
                    ++result.queries;
                else
                    ++result.failed;
            }
        }
        // Read on the client's own thread and taken off the process's time below, so that the
        // share leaves out the cost of asking.
        clientCpu = ThreadCpuNs() - threadBefore;
    });
    const int64_t cpu = ProcessCpuNs() - cpuBefore - clientCpu;
    result.cpuShare = static_cast<double>(cpu) / static_cast<double>(MonotonicNs() - wallBefore);
    return result;
}

Flood RunFlood(BenchRig &, uint16_t port, int clients, int seconds)
{
    Flood result;
    const long rssBefore = ResidentKiB();
    std::atomic<long> queries{0};
    result.fromNs = MonotonicNs();
    RunClient([&] {
        std::vector<std::thread> threads;
        const int64_t end = MonotonicNs() + int64_t(seconds) * 1000000000;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                RemoteClient client;
                if (!client.Connect(port))
                    return;
                std::string reply;
                // Sixteen queries in flight at a time: the panel never waits on the client.
                for (int i = 0; i < 16; ++i)
                    client.Send("FETC:VOLT?;FETC:CURR?");
                // Each reply is followed by a new line, which keeps the number in flight at
                // sixteen. The two queries in a line are answered in one reply line, so queries
                // counts lines.
                while (MonotonicNs() < end && client.ReadLine(reply)) {
                    ++queries;
                    client.Send("FETC:VOLT?;FETC:CURR?");
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    });
    // Taken after the clients have been joined, so the span covers their last replies.
    result.toNs = MonotonicNs();
    result.queries = queries;
    result.rssGrowthKiB = ResidentKiB() - rssBefore;
    return result;
}

using remote::SocketEndpoint;

namespace {

// pairs connected loopback socket pairs through a listener of its own; their descriptors.
std::vector<int> OpenPairs(int pairs, SocketEndpoint &lastClient, SocketEndpoint &listenerEnd)
{
    std::vector<int> fds;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one; getsockname writes it back into address, which
    // the connects below then use.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return fds;
    // The listener goes into the list as well, so the caller closes everything from it: 2500 full
    // pairs make 5001 descriptors.
    fds.push_back(listener);
    listenerEnd = SocketEndpoint::Ipv4(INADDR_LOOPBACK, ntohs(address.sin_port));
    for (int i = 0; i < pairs; ++i) {
        // The kernel completes a loopback connect from the listen backlog, so one thread can
        // connect first and accept after.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Running out of descriptors ends the loop early, and the caller reports the sockets
        // really open.
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr *>(&address), length) != 0)
            break;
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        fds.push_back(client);
        if (accepted >= 0)
            fds.push_back(accepted);
        sockaddr_in own{};
        socklen_t ownLength = sizeof own;
        ::getsockname(client, reinterpret_cast<sockaddr *>(&own), &ownLength);
        lastClient = SocketEndpoint::Ipv4(INADDR_LOOPBACK, ntohs(own.sin_port));
    }
    return fds;
}

// Gaps between a 1 ms timer's runs on the UI thread, less the millisecond, for ms.
std::vector<double> TimerGaps(int ms, const std::function<bool()> &until)
{
    std::vector<double> gaps;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int64_t last = MonotonicNs();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int64_t now = MonotonicNs();
        // Ticks 1.4 ms apart give 0.4; a tick that comes early counts as 0, not as a negative
        // delay.
        gaps.push_back(std::max(0.0, MsBetween(last, now) - 1.0));
        last = now;
    });
    timer.start(1);
    const int64_t end = MonotonicNs() + int64_t(ms) * 1000000;
    // Needs both the time to be up and until to agree, with 60 s to spare for the latter.
    BenchRig::WaitUntil([&] { return MonotonicNs() >= end && until(); }, ms + 60000, 1);
    return gaps;
}

} // namespace

OwnerLookUp RunOwnerLookUp(BenchRig &, uint16_t port, int pairs, int seconds)
{
    OwnerLookUp result;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Two descriptors a pair and 256 for the rest, as far as the hard limit allows: 2500 pairs ask
    // for 5256.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(2 * pairs + 256));
    ::setrlimit(RLIMIT_NOFILE, &files);
    SocketEndpoint last, listener;
    const std::vector<int> fds = OpenPairs(pairs, last, listener);
    result.sockets = static_cast<int>(fds.size());
    const SocketEndpoint nowhere = SocketEndpoint::Ipv4(INADDR_LOOPBACK, 1);
    for (int i = 0; i < 20; ++i) {
        int64_t from = MonotonicNs();
        // Looks for the newest pair's client end, then for an end at port 1 that none of the pairs
        // has, which gives the time for a missing row.
        remote::LookUpSocketOwner(last, listener);
        result.foundMs.push_back(MsBetween(from, MonotonicNs()));
        from = MonotonicNs();
        remote::LookUpSocketOwner(nowhere, listener);
        result.missingMs.push_back(MsBetween(from, MonotonicNs()));
    }

    result.quietGapsMs = TimerGaps(seconds * 1000, [] { return true; });
    std::atomic<bool> stop{false}, done{false};
    std::atomic<int> connections{0}, admitted{0}, refused{0};
    std::thread client([&] {
        while (!stop) {
            RemoteClient visitor;
            if (!visitor.Connect(port))
                continue;
            ++connections;
            std::string reply;
            // No reply within 5 s counts as refused, as does one starting with -300, so admitted
            // and refused add up to connections.
            if (visitor.Ask("*IDN?", reply, 5000) && reply.rfind("-300", 0) != 0)
                ++admitted;
            else
                ++refused;
        }
        done = true;
    });
    const int64_t end = MonotonicNs() + int64_t(seconds) * 1000000000;
    // Goes on turning the event loop after stop is set, until the client is done. Its last visitor
    // may still be waiting for a reply, which a join straight away would hold up.
    result.loopGapsMs = TimerGaps(seconds * 1000, [&] {
        if (MonotonicNs() >= end)
            stop = true;
        return done.load();
    });
    client.join();
    result.connections = connections;
    result.admitted = admitted;
    result.refused = refused;
    // Kept open through both timer runs, so that the quiet and the busy stretch meet the same
    // number of sockets.
    for (const int fd : fds)
        ::close(fd);
    return result;
}
