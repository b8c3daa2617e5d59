// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A supply at the far end of a WireCapture: each query line the control code writes is answered,
// after a latency, with a reply chunk "TEXT\n\r" handed to comm1ReceiveData on the UI thread, as
// the serial component would. Served from a timer, so it answers inside nested waits too.

#include "tests/support/WireCapture.h"

#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ScriptedSupply
{
public:
    explicit ScriptedSupply(WireCapture &wire);

    // Lines already on the wire when watching starts are not answered.
    void Start();
    void Stop();

    // The replies to query, one per occurrence, the last one repeating. No texts: never answered.
    void SetReplies(const std::string &query, std::vector<std::string> texts);
    void SetLatency(int ms) { latency_ = std::chrono::milliseconds(ms); }
    // Runs on the UI thread for every new line, before the line is answered.
    void OnLine(std::function<void(const std::string &line)> hook) { hook_ = std::move(hook); }

    // A status reply: mode code at offsets 4 and 6, output state at offset 12.
    static std::string Status(const char *code, char output);
    // A reply text framed as the supply sends it: two terminator bytes, the second a CR.
    static std::string Chunk(const std::string &text) { return text + "\n\r"; }

    size_t RepliesSent() const { return repliesSent_; }

private:
    struct Script
    {
        std::vector<std::string> texts;
        size_t next = 0;
    };
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    void Serve();

    WireCapture &wire_;
    QTimer timer_;
    std::map<std::string, Script> scripts_;
    std::function<void(const std::string &)> hook_;
    std::chrono::milliseconds latency_{20};
    std::deque<Pending> pending_;
    size_t seenLines_ = 0;
    size_t repliesSent_ = 0;
};
