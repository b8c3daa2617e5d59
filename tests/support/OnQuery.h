// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test's hand on psusim at chosen points of the wire: an action run each time psusim has
// received a chosen occurrence of a query line (a fault switched for the reply to the next line,
// bytes injected behind this one's reply).

#include "sim/Simulator.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Acts on psusim each time it has received a chosen occurrence (from 1) of a query. psusim has
// queued the line's reply by the time it counts the line: bytes injected then go out straight
// behind that reply, and join the next one.
class OnQuery
{
public:
    OnQuery(psusim::Simulator &sim, std::string query, std::set<int> chosen,
            std::function<void(psusim::Simulator &)> act)
        : thread_([this, &sim, query, chosen, act] {
              size_t next = sim.ReceivedLines().size() + 1;
              int seen = 0;
              while (!stop_) {
                  if (!sim.WaitForLines(next, std::chrono::milliseconds(50)))
                      continue;
                  const std::vector<std::string> lines = sim.ReceivedLines();
                  for (; next <= lines.size(); ++next) {
                      if (lines[next - 1] == query && chosen.count(++seen)) {
                          act(sim);
                          ++acted;
                      }
                  }
              }
          })
    {
    }
    ~OnQuery()
    {
        stop_ = true;
        thread_.join();
    }

    std::atomic<int> acted{0};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
