// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/FaultFixture.h"
#include "tests/support/WindowHandlers.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

void FaultFixture::TearDown()
{
    // The rig goes first, so that whatever is posted while it is being destroyed is also among the
    // events removed below.
    rig.reset();
    // Work a stopped worker handed to the UI thread must not run in the next test.
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
}

void FaultFixture::StartRig(psusim::SimulatorOptions options)
{
    StartSupply(std::move(options));
    OpenPort();
}

// Leaves the port closed, so a test can change the device or queue bytes on it before calling
// OpenPort.
void FaultFixture::StartSupply(psusim::SimulatorOptions options)
{
    rig = std::make_unique<SupplyRig>(std::move(options));
    SetFrontPanel(&panel, &panel);
    ControlState.ModelIndex = 1;
    chunks.clear();
    // Connected before the port opens, so the very first chunk is recorded too. ReplyText is
    // copied as it stands when this slot runs.
    QObject::connect(&rig->comm, &TComm::OnReceiveData, &rig->comm, [this](const QByteArray &b) {
        chunks.push_back(
            {std::chrono::steady_clock::now(), b.toStdString(), ControlState.ReplyText});
    });
}

void FaultFixture::OpenPort()
{
    QString reason;
    // A failed assertion returns from this function only: ActAsLinked is skipped, but the caller
    // carries on.
    ASSERT_TRUE(rig->Open(&reason)) << reason.toStdString();
    SupplyRig::ActAsLinked();
}

void FaultFixture::SupplyForPolling()
{
    // Millivolts, then milliamps: channel 1 is set to 7.000 V and 2.000 A, channel 2 to 9.000 V
    // and 0.300 A.
    psusim::SupplyState state;
    state.channels[0] = {7000, 2000};
    state.channels[1] = {9000, 300};
    rig->sim.SetState(state);
}

void FaultFixture::Link()
{
    SupplyRig::Handle([] { ClickLink(); });
}

void FaultFixture::SwitchOnAndPoll()
{
    SupplyRig::Handle([] { ToggleOutput(); });
    // PollLines looks for this same line as its starting mark.
    ASSERT_TRUE(rig->WaitForLine("OUT1"));
}

void FaultFixture::Recall(const std::string &slot)
{
    panel.recallSlot = slot;
    SupplyRig::Handle([] { ClickRecallOk(); });
}

std::vector<std::string> FaultFixture::LinesFrom(size_t from) const
{
    const auto lines = Lines();
    // Iterators past the end would be invalid; a start equal to the size simply means nothing has
    // arrived since.
    if (from >= lines.size())
        return {};
    return std::vector<std::string>(lines.begin() + from, lines.end());
}

std::vector<std::string> FaultFixture::PollLines() const
{
    const auto lines = Lines();
    // The first OUT1 counts: after a second switch-on, the lines of both runs are returned, the
    // later OUT1 among them.
    const auto on = std::find(lines.begin(), lines.end(), "OUT1");
    if (on == lines.end())
        return {};
    return std::vector<std::string>(on + 1, lines.end());
}

std::string FaultFixture::ChunkLog() const
{
    std::string log;
    // Times are relative to the first chunk; the other branch only keeps front() off an empty
    // list.
    const auto start = chunks.empty() ? std::chrono::steady_clock::now() : chunks.front().at;
    for (const Chunk &chunk : chunks) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(chunk.at - start).count();
        log += "+" + std::to_string(ms) + " ms: \"";
        // Unsigned, so a byte such as 0xFF prints as \xFF instead of being sign-extended to more
        // digits than hex can hold.
        for (unsigned char c : chunk.bytes.substr(0, 40)) {
            if (c >= 0x20 && c < 0x7F) {
                log += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                log += hex;
            }
        }
        log += chunk.bytes.size() > 40 ? "...\" (" + std::to_string(chunk.bytes.size()) + ")\n"
                                       : "\"\n";
    }
    return log;
}

::testing::AssertionResult
FaultFixture::FieldsOnlyGotNumbers(const std::vector<Field> &emptied) const
{
    for (const HistoryPanel::FieldWrite &write : panel.fieldWrites) {
        // Relies on the order of the enum: fields up to Edit4 may be cleared in any test, later
        // ones only if listed in emptied.
        const bool mayBeEmpty =
            write.field <= Field::Edit4 ||
            std::find(emptied.begin(), emptied.end(), write.field) != emptied.end();
        if (!IsNumber(write.text) && !(mayBeEmpty && write.text.empty())) {
            return ::testing::AssertionFailure()
                   << "Edit" << static_cast<int>(write.field) << " got \"" << write.text << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FaultFixture::FieldGot(Field field,
                                                  const std::vector<std::string> &expected) const
{
    // Matches expected as a subsequence: writes 1.000, 2.000, 3.000 satisfy {1.000, 3.000} but not
    // {3.000, 1.000}. Other writes in between are allowed.
    const auto writes = panel.WritesTo(field);
    auto at = writes.begin();
    for (const std::string &text : expected) {
        at = std::find(at, writes.end(), text);
        if (at == writes.end()) {
            auto failure = ::testing::AssertionFailure();
            failure << "Edit" << static_cast<int>(field) << " never got \"" << text
                    << "\" in order; it got:";
            for (const std::string &w : writes)
                failure << " \"" << w << "\"";
            return failure;
        }
        // Steps past the match, so a text expected twice needs two writes.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FaultFixture::FieldNeverGot(Field field, const std::string &text) const
{
    // Also succeeds when the field was never written.
    const auto writes = panel.WritesTo(field);
    if (std::find(writes.begin(), writes.end(), text) != writes.end())
        return ::testing::AssertionFailure()
               << "Edit" << static_cast<int>(field) << " got \"" << text << "\"";
    return ::testing::AssertionSuccess();
}
