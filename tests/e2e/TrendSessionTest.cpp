// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window and the measurement log against psusim through the real windows: every poll
// cycle the supply answered becomes one point per series and one log row, with the supply's own
// values; neither sends anything of its own while the poll runs; a log that fails, files on a
// disk that hangs, and a save dialog opened while the output goes off leave the poll and the
// switch running.

#include "tests/e2e/SessionFixture.h"

#include "control/QuerySequences.h"
#include "control/SampleCsv.h"
#include "ui/TrendWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QTimer>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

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
        windows->Measurements.SetFileChooser(AnswerWith(logPath, suggestions));
    }
    void Trigger(const char *name) { Named<QAction>(windows->Form1, name).trigger(); }

    // COM1 linked, output on, and the first cycle's readings shown.
    void Polling()
    {
        ChoosePort(1);
        LinkConfirmed();
        Click("BitBtn4");
        ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") != ""; }));
    }
    TTrendWindow &ShowTrend()
    {
        Trigger("Trend1");
        TTrendWindow *trend = windows->Measurements.Trend();
        if (!trend || !QTest::qWaitForWindowExposed(trend))
            throw std::runtime_error("no trend window shown");
        return *trend;
    }
    QString LogStatus()
    {
        return Named<QLabel>(*windows->Measurements.Trend(), "TrendLogStatus").text();
    }
    // Waits for this many more samples of answered cycles.
    bool WaitForSamples(size_t more)
    {
        const size_t wanted = windows->Measurements.History().Size() + more;
        return WaitUntil([&] { return windows->Measurements.History().Size() >= wanted; }, 60000);
    }
    // Output off, then: every line psusim received from the first'th on, up to the OUT0 that
    // ends them, was a query of the poll sequence in its order, a cycle starting anew at its
    // first query; nothing came after the OUT0.
    ::testing::AssertionResult OnlyThePollsQueriesSince(size_t first)
    {
        const size_t offs = Count("OUT0"); // the link sends one
        Click("BitBtn4");
        if (!WaitUntil([&] { return Count("OUT0") > offs; }))
            return ::testing::AssertionFailure() << "no OUT0";
        const std::vector<std::string> lines = sim->ReceivedLines();
        size_t polled = 0;
        std::optional<size_t> previous;
        for (size_t i = first; i < lines.size(); ++i) {
            if (lines[i] == "OUT0" && i + 1 == lines.size())
                return polled > 0 ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << "no poll at all";
            size_t step = 0;
            while (step < kPollSequence.size && lines[i] != kPollSequence.steps[step].query)
                ++step;
            const bool inOrder =
                !previous || step == 0 || step == (*previous + 1) % kPollSequence.size;
            if (step == kPollSequence.size || !inOrder)
                return ::testing::AssertionFailure() << "line " << i << ": " << lines[i];
            previous = step;
            ++polled;
        }
        return ::testing::AssertionFailure() << "lines after the OUT0";
    }

    QString logPath;
    QStringList suggestions;
};

// A trip, and the program's state, from before the trend window was opened are shown in it once
// it opens; the state changed while it is shown is shown at once.
TEST_F(TrendSession, TripsAndTheProgramsStateFromBeforeTheWindowAreShownInIt)
{
    windows->Measurements.SetProgramText("Step 1 of 2: 12.000 V 1.000 A");
    const TStopRule rule{1, RuleKind::TimeOn, 4.0, 1};
    windows->Measurements.Rules().Arm({rule});
    Polling();
    const size_t offs = Count("OUT0"); // the link sends one
    ASSERT_TRUE(WaitUntil([&] { return Count("OUT0") > offs; }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return !windows->Measurements.Trips().empty(); }));
    ASSERT_EQ(windows->Measurements.Trend(), nullptr);
    ASSERT_EQ(windows->Measurements.Trips().size(), 1u);
    const TTrip trip = windows->Measurements.Trips()[0];
    EXPECT_EQ(trip.rule, rule);
    const TSampleHistory &history = windows->Measurements.History();
    size_t at = 0;
    while (at < history.Size() && history.At(at).monotonic != trip.monotonic)
        ++at;
    ASSERT_LT(at, history.Size()) << "the trip's sample is not in the history";

    TTrendWindow &trend = ShowTrend();
    trend.SetSpan(TrendSpan::All);
    for (int channel = 1; channel <= 2; ++channel) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(trend.Marks(channel).size(), 1u);
        const QLineSeries &mark = *trend.Marks(channel)[0];
        EXPECT_TRUE(mark.isVisible());
        EXPECT_EQ(trend.MarkLabels(channel)[0]->text(), "CH1 time on reached 4 s");
        EXPECT_TRUE(trend.MarkLabels(channel)[0]->isVisible());
        ASSERT_EQ(mark.points().size(), 2);
        const QList<QPointF> samples = trend.Series(channel, TrendSeries::Voltage)->points();
        ASSERT_LT(at, static_cast<size_t>(samples.size()));
        EXPECT_EQ(mark.points()[0].x(), samples[static_cast<qsizetype>(at)].x());
    }
    auto &program = Named<QLabel>(trend, "TrendProgram");
    EXPECT_TRUE(program.isVisible());
    EXPECT_EQ(program.text(), "Step 1 of 2: 12.000 V 1.000 A");
    windows->Measurements.SetProgramText("Step 2 of 2: 5.000 V 0.500 A");
    EXPECT_EQ(program.text(), "Step 2 of 2: 5.000 V 0.500 A");
    windows->Measurements.SetProgramText("");
    EXPECT_TRUE(program.isHidden());
}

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
    // The panel's counters count from the first sample on: psusim's 1 A on channel 1.
    EXPECT_GT(windows->Measurements.Rules().Counters().Of(1).AmpereHours(), 0.0);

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

TEST_F(TrendSession, TrendOpensModelessAndSendsNothing)
{
    Polling();
    const size_t from = sim->ReceivedLines().size();
    TTrendWindow &trend = ShowTrend();
    EXPECT_TRUE(trend.isWindow());
    EXPECT_TRUE(windows->Form1.isEnabled());
    EXPECT_FALSE(trend.isModal());
    EXPECT_EQ(LogStatus(), "Not logging");
    trend.close();
    Trigger("Trend1");
    EXPECT_EQ(windows->Measurements.Trend(), &trend);
    EXPECT_TRUE(trend.isVisible());
    // The main window's own dialogs disable it, not the trend window.
    windows->Form1.SetMainEnabled(false);
    EXPECT_TRUE(trend.isEnabled());
    windows->Form1.SetMainEnabled(true);
    // Cycles drawn with the window open, on every span.
    for (TrendSpan span : {TrendSpan::OneMinute, TrendSpan::All}) {
        trend.SetSpan(span);
        ASSERT_TRUE(WaitForSamples(1));
    }
    EXPECT_FALSE(trend.Series(1, TrendSeries::Voltage)->points().isEmpty());
    EXPECT_TRUE(OnlyThePollsQueriesSince(from));
}

TEST_F(TrendSession, CyclesBecomePointsAndLogRows)
{
    Polling();
    const size_t from = sim->ReceivedLines().size();
    TTrendWindow &trend = ShowTrend();
    logPath = config.filePath("log.csv");
    Trigger("StartLog1");
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(suggestions[0].endsWith(".csv"));
    EXPECT_TRUE(suggestions[0].contains(QDate::currentDate().toString("yyyy-MM-dd")));
    ASSERT_TRUE(windows->Measurements.Log().Running());
    EXPECT_TRUE(Named<QAction>(windows->Form1, "StopLog1").isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return windows->Measurements.Log().RowsWritten() >= 2; }, 60000));
    ASSERT_TRUE(WaitUntil([&] {
        const size_t rows = windows->Measurements.Log().RowsWritten();
        return LogStatus() == QStringLiteral("Logging to %1: %2 rows").arg(logPath).arg(rows);
    })) << LogStatus().toStdString();
    EXPECT_EQ(static_cast<size_t>(trend.Series(2, TrendSeries::Current)->points().size()),
              windows->Measurements.History().Size());
    Trigger("StopLog1");
    const size_t rows = windows->Measurements.Log().RowsWritten();
    EXPECT_FALSE(windows->Measurements.Log().Running());
    EXPECT_FALSE(Named<QAction>(windows->Form1, "StopLog1").isEnabled());
    EXPECT_EQ(LogStatus(), "Not logging");
    // Sampling goes on; the log does not.
    ASSERT_TRUE(WaitForSamples(1));
    const std::string text = ReadFile(logPath);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), rows + 1) << text;
    EXPECT_TRUE(OnlyThePollsQueriesSince(from));
}

// A file on a disk that hangs (a dead share, a stalled stick) for the log, the image or the
// export: the UI thread goes on serving the poll, no countdown starts, and the file gets its
// bytes once the disk takes them.
TEST_F(TrendSession, FileWorkOnADiskThatHangsLeavesThePollRunning)
{
    const struct
    {
        const char *name;
        bool log;
        const char *button; // of the trend window, for the others
        std::string start;  // of the file's bytes
    } rows[] = {
        {"log", true, nullptr, CsvLogHeader()},
        {"image", false, "TrendSaveImage", std::string("\x89PNG\r\n\x1a\n")},
        {"export", false, "TrendExportCsv", CsvHeader()},
    };
    Polling();
    const size_t from = sim->ReceivedLines().size();
    TTrendWindow &trend = ShowTrend();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HungFile file(config.filePath(QStringLiteral("hung-") + row.name));
        logPath = file.Path();
        if (row.log)
            Trigger("StartLog1");
        else
            Click(Named<QPushButton>(trend, row.button));
        EXPECT_FALSE(file.ReleasedByDeadline()) << "the UI thread waited for the disk";
        ASSERT_TRUE(WaitForSamples(2));
        EXPECT_FALSE(file.ReleasedByDeadline());
        EXPECT_FALSE(windows->Messages.isVisible());
        EXPECT_TRUE(FileErrorBoxes().isEmpty());
        file.Release();
        if (row.log) {
            ASSERT_TRUE(WaitUntil([&] { return windows->Measurements.Log().RowsWritten() >= 1; }));
            Trigger("StopLog1");
        }
        ASSERT_TRUE(file.WaitUntilClosed());
        EXPECT_EQ(file.Bytes().substr(0, row.start.size()), row.start);
    }
    EXPECT_FALSE(windows->Messages.isVisible());
    EXPECT_TRUE(OnlyThePollsQueriesSince(from));
}

// Save image opened with the real file dialog while the output is being switched off: the
// switch completes with the dialog still open, and the dialog then saves as usual.
TEST_F(TrendSession, ASaveDialogOpenedWhileTheOutputGoesOffDoesNotHoldItBack)
{
    windows->Measurements.SetFileChooser(AskSaveFile);
    Polling();
    TTrendWindow &trend = ShowTrend();
    const auto dialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                return d;
        return static_cast<QFileDialog *>(nullptr);
    };
    const size_t offs = Count("OUT0"); // the link sends one
    bool switching = false, clickedInTheWait = false, offWhileOpen = false;
    QTimer::singleShot(0, [&] {
        clickedInTheWait = switching && Count("OUT0") == offs;
        Click(Named<QPushButton>(trend, "TrendSaveImage"));
    });
    // A dialog that holds the switch is closed at a generous deadline, so that the switch
    // comes back and the test can fail instead of hanging.
    QElapsedTimer open;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QFileDialog *d = dialog();
        if (!d)
            return;
        if (!open.isValid())
            open.start();
        if (Count("OUT0") > offs)
            offWhileOpen = true;
        else if (open.elapsed() > 20000)
            d->reject();
    });
    watch.start(10);
    switching = true;
    Click("BitBtn4");
    switching = false;
    ASSERT_TRUE(clickedInTheWait);
    ASSERT_TRUE(WaitUntil([&] { return offWhileOpen || !dialog(); }, 30000));
    watch.stop();
    EXPECT_TRUE(offWhileOpen) << "OUT0 waited for the dialog";
    EXPECT_EQ(Named<QPushButton>(windows->Form1, "BitBtn4").text(), "OFF");

    QFileDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    const QString path = config.filePath("trend.png");
    // Typed into its file name box, then Save.
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog *>(d)->accept(); // as its Save button does
    QImage image;
    EXPECT_TRUE(WaitUntil([&] { return image.load(path, "PNG"); }));
}

} // namespace
