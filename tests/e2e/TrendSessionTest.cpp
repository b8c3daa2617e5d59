// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window and the measurement log against psusim through the real windows: every poll
// cycle the supply answered becomes one point per series and one log row, with the supply's own
// values, and a log that fails leaves the poll running.

#include "tests/e2e/SessionFixture.h"

#include "control/QuerySequences.h"
#include "ui/TrendWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineSeries>
#include <QMessageBox>

#include <fstream>
#include <sstream>

namespace {

// The replies of each poll cycle psusim answered, in the order of the poll sequence.
std::vector<std::vector<std::string>> PollCycles(const psusim::Simulator &sim)
{
    std::vector<std::string> queries;
    for (const std::string &line : sim.ReceivedLines())
        if (!line.empty() && line.back() == '?')
            queries.push_back(line);
    std::vector<std::string> replies;
    for (const psusim::SentReply &reply : sim.SentReplies())
        if (reply.kind == psusim::SentReply::Kind::Reply)
            replies.push_back(reply.text);
    std::vector<std::vector<std::string>> cycles;
    const size_t n = kPollSequence.size;
    for (size_t i = 0; i + n <= std::min(queries.size(), replies.size());) {
        bool poll = true;
        for (size_t k = 0; k < n && poll; ++k)
            poll = queries[i + k] == kPollSequence.steps[k].query;
        if (!poll) {
            ++i;
            continue;
        }
        cycles.emplace_back(replies.begin() + static_cast<long>(i),
                            replies.begin() + static_cast<long>(i + n));
        i += n;
    }
    return cycles;
}

double Number(const std::string &text)
{
    return std::stod(text);
}

class TrendSession : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        windows->Measurements.SetFileChooser([this](QWidget *, const QString &, const QString &,
                                                    const QString &) { return logPath; });
    }
    void Trigger(const char *name) { Named<QAction>(windows->Form1, name).trigger(); }

    QString logPath;
};

TEST_F(TrendSession, EveryAnsweredCycleIsAPointAndALogRow)
{
    // Loads that make the two channels read differently.
    sim->SetLoad(1, 24.0);
    sim->SetLoad(2, 4.0);
    ChoosePort(1);
    LinkConfirmed();
    Trigger("Trend1");
    TTrendWindow *trend = windows->Measurements.Trend();
    ASSERT_NE(trend, nullptr);
    trend->SetSpan(TrendSpan::All);
    logPath = config.filePath("log.csv");
    Trigger("StartLog1");
    ASSERT_TRUE(windows->Measurements.Log().Running());

    const size_t wanted = 3;
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return windows->Measurements.History().Size() >= wanted; }, 60000));
    Click("BitBtn4"); // output off: the cycle under way is cut short
    ASSERT_TRUE(WaitPollWorkerIdle(kPollStepDeadlineMs));
    QTest::qWait(500); // a reply still on the line is routed, or not, by now

    const TSampleHistory &history = windows->Measurements.History();
    const size_t n = history.Size();
    ASSERT_GE(n, wanted);
    const auto cycles = PollCycles(*sim);
    // The last cycle on the wire may have been cut short by the switch.
    ASSERT_GE(cycles.size(), n);
    ASSERT_LE(cycles.size(), n + 1);

    const struct
    {
        int channel;
        TrendSeries series;
        size_t reply; // index in the poll sequence
    } plotted[] = {
        {1, TrendSeries::Voltage, 0},
        {1, TrendSeries::Current, 1},
        {2, TrendSeries::Voltage, 2},
        {2, TrendSeries::Current, 3},
    };
    for (const auto &p : plotted) {
        const QList<QPointF> points = trend->Series(p.channel, p.series)->points();
        ASSERT_EQ(static_cast<size_t>(points.size()), n) << p.channel << " " << p.reply;
        for (size_t i = 0; i < n; ++i)
            EXPECT_DOUBLE_EQ(points[static_cast<qsizetype>(i)].y(), Number(cycles[i][p.reply]))
                << "cycle " << i << " reply " << p.reply;
    }
    // The setpoints read back are psusim's.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(history.At(i).Value(Quantity::VSet1), 12.0);
        EXPECT_EQ(history.At(i).Value(Quantity::ISet1), 1.0);
        EXPECT_EQ(history.At(i).Value(Quantity::VSet2), 5.0);
        EXPECT_EQ(history.At(i).Value(Quantity::ISet2), 2.0);
        EXPECT_EQ(history.At(i).mode, OutputMode::Independent);
        EXPECT_EQ(history.At(i).output, true);
    }
    EXPECT_NE(history.At(0).Value(Quantity::IOut1), history.At(0).Value(Quantity::IOut2));

    ASSERT_TRUE(WaitUntil([&] { return windows->Measurements.Log().RowsWritten() == n; }));
    Trigger("StopLog1");
    std::ifstream in(logPath.toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), n + 1);
    for (size_t i = 0; i < n; ++i) {
        std::string vout1 = lines[i + 1];
        // time, elapsed, then VOUT1.
        vout1 = vout1.substr(vout1.find(',', vout1.find(',') + 1) + 1);
        vout1 = vout1.substr(0, vout1.find(','));
        EXPECT_DOUBLE_EQ(Number(vout1), Number(cycles[i][0])) << lines[i + 1];
    }
}

TEST_F(TrendSession, ALogThatCannotBeWrittenLeavesThePollRunning)
{
    ChoosePort(1);
    LinkConfirmed();
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") != ""; }));
    logPath = "/dev/full";
    Trigger("StartLog1");
    ASSERT_TRUE(WaitUntil([&] { return !FileErrorBoxes().isEmpty(); }));
    EXPECT_FALSE(windows->Measurements.Log().Running());
    // Full cycles go on after the box, with the box still open, and are sampled. Of the two
    // cycles awaited, only the first can have sent its status query before this point.
    const size_t queried = Count("STATUS?");
    const size_t sampled = windows->Measurements.History().Size();
    ASSERT_TRUE(
        WaitUntil([&] { return windows->Measurements.History().Size() >= sampled + 2; }, 30000));
    EXPECT_GE(Count("STATUS?"), queried + 1);
    EXPECT_EQ(FileErrorBoxes().size(), 1);
    EXPECT_TRUE(windows->Form1.isEnabled());
    FileErrorBoxes()[0]->close();
}

} // namespace
