// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/WireAnalysis.h"

#include "control/Numbers.h"

#include <algorithm>

namespace {

int IndexIn(const std::vector<std::string> &order, const std::string &text)
{
    const auto it = std::find(order.begin(), order.end(), text);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

double Ms(int64_t ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The latest transmission whose last byte went out at or before atNs.
const SimReply *LatestBefore(const std::vector<SimReply> &replies, int64_t atNs)
{
    // Looks at every reply, so the list need not be sorted. Stays null when no reply had ended by
    // atNs, which callers must check.
    const SimReply *latest = nullptr;
    for (const SimReply &reply : replies) {
        if (reply.lastNs <= atNs && (!latest || reply.lastNs > latest->lastNs))
            latest = &reply;
    }
    return latest;
}

} // namespace

int64_t ToNs(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::vector<double> QuerySpacingsMs(const std::vector<SimLine> &lines,
                                    const std::vector<std::string> &order, int64_t fromNs,
                                    int64_t toNs)
{
    std::vector<double> gaps;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const SimLine &a = lines[i], &b = lines[i + 1];
        // Both lines must lie inside the window, so a pair that straddles either bound is dropped.
        if (a.atNs < fromNs || b.atNs > toNs)
            continue;
        const int ia = IndexIn(order, a.text), ib = IndexIn(order, b.text);
        // Counts only steps forward within a cycle: with three queries, 0 to 1 and 1 to 2 give
        // gaps, but the wrap from 2 to 0 does not. A line not in order has index -1 and breaks the
        // pair; without ia >= 0, such a line followed by query 0 would match.
        if (ia >= 0 && ib == ia + 1)
            gaps.push_back(Ms(b.atNs - a.atNs));
    }
    return gaps;
}

RestartDelays MeasureRestarts(const std::vector<int64_t> &restartsNs,
                              const std::vector<SimLine> &lines,
                              const std::vector<SimReply> &replies)
{
    RestartDelays delays;
    for (int64_t restart : restartsNs) {
        const auto next = std::find_if(lines.begin(), lines.end(), [&](const SimLine &line) {
            return line.atNs >= restart && line.text == kPollQueries.front();
        });
        if (next == lines.end())
            continue;
        delays.routedMs.push_back(Ms(next->atNs - restart));
        // Without an earlier reply only routedMs gets an entry, so the two lists can differ in
        // length and must not be paired by index.
        if (const SimReply *ninth = LatestBefore(replies, restart))
            delays.lineMs.push_back(Ms(next->atNs - ninth->lastNs));
    }
    return delays;
}

FieldLatencies MeasureFieldLatencies(const std::vector<Showing> &shown,
                                     const std::vector<SimReply> &replies)
{
    FieldLatencies result;
    for (const Showing &showing : shown) {
        const SimReply *reply = LatestBefore(replies, showing.atNs);
        if (!reply || reply->text != showing.text) {
            ++result.unmatched;
            continue;
        }
        // Cannot be negative, since LatestBefore only returns replies that ended by the time of
        // the showing.
        result.ms.push_back(Ms(showing.atNs - reply->lastNs));
    }
    return result;
}

WireVerdict CheckPollWire(const std::vector<SimLine> &lines, const std::string &setpointPrefix)
{
    WireVerdict verdict;
    int lastQuery = -1;      // index in kPollQueries of the last query, -1 before the first
    bool afterQuery = false; // the previous line was a query
    auto note = [&](size_t &counter, const std::string &why) {
        ++counter;
        // The counters cover every fault, while only the first five are kept as text.
        if (verdict.examples.size() < 5)
            verdict.examples.push_back(why);
    };
    for (const SimLine &line : lines) {
        ++verdict.lines;
        const int query = IndexIn(kPollQueries, line.text);
        if (query >= 0) {
            // The cycle wraps: with nine queries, index 0 is due after index 8. The first query
            // may be any of them, as lastQuery is still -1.
            if (lastQuery >= 0 && query != (lastQuery + 1) % static_cast<int>(kPollQueries.size()))
                note(verdict.outOfOrder,
                     "'" + line.text + "' after '" + kPollQueries[lastQuery] + "'");
            // Moves on even after a mismatch, so one skipped query counts once and the following
            // ones are judged from the new position.
            lastQuery = query;
            afterQuery = true;
            continue;
        }
        double value = 0;
        // rfind with position 0 tests for the prefix at the start only, and it must come first so
        // that substr stays in range.
        const bool setpoint = line.text.rfind(setpointPrefix, 0) == 0 &&
                              TryStrToFloat(line.text.substr(setpointPrefix.size()), value);
        if (!setpoint) {
            note(verdict.broken, "broken '" + line.text + "'");
        } else {
            ++verdict.setpointLines;
            verdict.lastSetpoint = line.text.substr(setpointPrefix.size());
            if (!afterQuery)
                note(verdict.outOfOrder, "'" + line.text + "' not right after a query");
        }
        // Of two setpoint lines after one query, the second is therefore out of order; a broken
        // line in between has the same effect.
        afterQuery = false;
    }
    return verdict;
}
