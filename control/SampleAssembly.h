// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Assembles a sample from the poll cycle's routed replies and hands it to the one watch the
// layer above registers (counters and stop rules), then to the one sink the windows register,
// then to any observers. None of them: the router's replies are not even looked at. UI thread
// only.

#include "control/QuerySequences.h"
#include "control/Sample.h"

#include <functional>
#include <string>

using SampleSink = std::function<void(const TSample &sample)>;
// Replaces the sink; an empty one stops sampling and drops the cycle being assembled.
void SetSampleSink(SampleSink sink);

// Sees each completed sample before the sink: the counters count it there, so that the sink
// finds them up to it. Replaces the watch; an empty one removes it.
using SampleWatch = std::function<void(const TSample &sample)>;
void SetSampleWatch(SampleWatch watch);

// Told of each poll cycle of this switch-on that ended without a sample (a reply lost or cut
// short, the cycle ended by the watch): the stop rules must not go unlooked-at for it. Replaces
// the watch; an empty one removes it.
using MissedCycleWatch = std::function<void()>;
void SetMissedCycleWatch(MissedCycleWatch watch);
// The poll watch ends the cycle under way, which leaves no sample: with the output on, a missed
// cycle each time, however far the cycle got.
void EndCycleWithoutSample();

// Sees each completed sample after the sink, in the order registered; any number of them.
// Returns the id for RemoveSampleObserver. One that removes itself meanwhile is still told this
// sample once.
int AddSampleObserver(SampleSink observer);
void RemoveSampleObserver(int id);

// The router's note of the count-th reply under the poll sequence (bytes as received, with the
// terminator; a lone CR for a reply that never came, whose value the sample leaves empty). The
// status reply completes a sample only when every reply before it in this cycle was noted; a
// cycle cut short leaves no sample.
void NoteMonitorReply(const QueryStep &step, unsigned count, const std::string &bytes);
