// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window and the log from the main window's menus: made on demand; logs that cannot
// be opened or written. How the window and the log behave while the poll runs is tested
// against psusim (tests/e2e/TrendSessionTest.cpp).

#include "tests/support/ScriptedSupply.h"
#include "tests/ui/FileChecks.h"
#include "tests/ui/WindowsFixture.h"

#include "control/Init.h"
#include "ui/SaveFileChooser.h"
#include "ui/TrendWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests drive the main window's menu actions on the WindowsTest fixture and read the outcome
// from the history, the log, the trend window and the error boxes. A test sets chosen, then
// triggers StartLog1, and the file chooser installed in SetUp answers with that path. No supply is
// polled: DeliverCycle hands reply chunks straight to comm1ReceiveData, and each such cycle adds
// one entry to the history. The last test stands apart from the fixture and checks the suggested
// log path against a temporary home folder.
class Measurements : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        // Tests assign chosen after this line, so the chooser must read it when asked, not keep
        // the value it has now.
        windows->Measurements.SetFileChooser(AnswerWith(chosen, suggestions));
    }
    void TearDown() override
    {
        // A test may end with its box still open, as the /dev/full one does; it is closed while
        // the windows still exist.
        CloseFileErrorBoxes();
        WindowsTest::TearDown();
    }

    void Trigger(const char *action) { Main<QAction>(action).trigger(); }

    // One poll cycle's replies as the serial component hands them over, readings v.
    void DeliverCycle(double v)
    {
        // Puts the reply handler at the start of a monitor cycle, whatever the previous delivery
        // left behind.
        ControlState.ReplyMode = rmMonitor;
        ControlState.ReplyCount = 0;
        // Three decimals: 1.0 goes out as "1.000", the same text for all eight readings; the
        // status reply then completes the cycle.
        const QString reading = QString::number(v, 'f', 3);
        for (int i = 0; i < 8; ++i)
            Deliver(ScriptedSupply::Chunk(reading.toStdString()));
        Deliver(ScriptedSupply::Chunk(ScriptedSupply::Status("01", '1')));
    }
    static void Deliver(const std::string &chunk)
    {
        RunHandler([&] {
            // The pointer leads into chunk, a temporary at the callers, so the bytes must be used
            // before Deliver returns.
            comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
        });
    }
    QString LogStatus()
    {
        // Trend() is null until Trend1 has been triggered, so open the window before calling this.
        return Named<QLabel>(*windows->Measurements.Trend(), "TrendLogStatus").text();
    }

    QTemporaryDir dir;
    // An empty path stands for a cancelled choice.
    QString chosen;
    QStringList suggestions;
};

TEST_F(Measurements, MenuItemsAreThereAndNoWindowIsMadeAtStart)
{
    const QMenu &file = Main<QMenu>("File1");
    QStringList texts;
    for (const QAction *a : file.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Start log\u2026"), "Stop log", "-", "E&xit"}));
    EXPECT_EQ(Main<QAction>("Trend1").text(), "Trend");
    EXPECT_TRUE(Main<QAction>("StartLog1").isEnabled());
    EXPECT_FALSE(Main<QAction>("StopLog1").isEnabled());
    EXPECT_EQ(windows->Measurements.Trend(), nullptr);
    // Looks past the Trend() pointer: a window made but not reported there would be found here.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "Trend");
    // Cycles are kept from the start, silently, for a trend window opened later.
    DeliverCycle(1.0);
    EXPECT_EQ(windows->Measurements.History().Size(), 1u);
    EXPECT_EQ(windows->Measurements.Trend(), nullptr);
    EXPECT_FALSE(windows->Measurements.Log().Running());
    Trigger("Trend1");
    ASSERT_NE(windows->Measurements.Trend(), nullptr);
    // The one cycle came before the window existed, so its point can only come from the history.
    EXPECT_EQ(windows->Measurements.Trend()->Series(1, TrendSeries::Voltage)->points().size(), 1);
}

TEST_F(Measurements, ALogThatCannotBeOpenedSaysWhereAndWhy)
{
    ASSERT_EQ(mkdir(dir.filePath("ro").toLocal8Bit().constData(), 0555), 0);
    // Root writes into a folder of mode 0555; sysfs refuses new files to everyone.
    const QString readOnly = access(dir.filePath("ro").toLocal8Bit().constData(), W_OK) == 0
                                 ? "/sys"
                                 : dir.filePath("ro");
    const struct
    {
        QString path;
        const char *reason;
    } rows[] = {
        {dir.filePath("missing/log.csv"), "No such file or directory"},
        {readOnly + "/log.csv", "Permission denied"},
    };
    for (const auto &row : rows) {
        chosen = row.path;
        Trigger("StartLog1");
        const QList<QMessageBox *> boxes = FileErrorBoxes();
        ASSERT_EQ(boxes.size(), 1) << row.path.toStdString();
        EXPECT_EQ(boxes[0]->text(), "Cannot open the log " + row.path + ": " + row.reason);
        // A modal box would hold up the panel while the poll runs.
        EXPECT_FALSE(boxes[0]->isModal());
        EXPECT_FALSE(windows->Measurements.Log().Running());
        EXPECT_FALSE(Main<QAction>("StopLog1").isEnabled());
        boxes[0]->close();
        // Lets the closing finish, so that the next row counts only its own box.
        QApplication::processEvents();
    }
    // Sampling goes on for the trend window.
    DeliverCycle(1.0);
    EXPECT_EQ(windows->Measurements.History().Size(), 1u);
    chmod(dir.filePath("ro").toLocal8Bit().constData(), 0755);
}

TEST_F(Measurements, ALogThatCannotBeWrittenStopsWithABoxAndSamplingGoesOn)
{
    Trigger("Trend1");
    // This device opens normally but fails each write with "No space left on device", so the error
    // arises after the log has started.
    chosen = "/dev/full";
    Trigger("StartLog1");
    ASSERT_TRUE(WaitUntil([] { return !FileErrorBoxes().isEmpty(); }));
    const QList<QMessageBox *> boxes = FileErrorBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "The log stopped: cannot write /dev/full: No space left on device");
    EXPECT_FALSE(windows->Measurements.Log().Running());
    EXPECT_FALSE(Main<QAction>("StopLog1").isEnabled());
    EXPECT_EQ(LogStatus(), "Not logging");
    for (int i = 0; i < 2; ++i)
        DeliverCycle(1.0);
    EXPECT_EQ(windows->Measurements.History().Size(), 2u);
    EXPECT_EQ(windows->Measurements.Trend()->Series(1, TrendSeries::Voltage)->points().size(), 2);
    // Gives a second box time to appear: the failure must be reported once, even with cycles
    // arriving after it.
    QTest::qWait(50);
    EXPECT_EQ(FileErrorBoxes().size(), 1);
}

TEST_F(Measurements, CancellingTheFileStartsNoLog)
{
    chosen.clear();
    Trigger("StartLog1");
    EXPECT_FALSE(windows->Measurements.Log().Running());
    EXPECT_TRUE(FileErrorBoxes().isEmpty());
    EXPECT_EQ(windows->Measurements.Trend(), nullptr);
}

// The log's suggested file lies in the documents folder, or in the home folder of a user who
// has none, never in the folder the panel happened to be started from.
TEST(DefaultLogFile, DocumentsFolderElseHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // Qt's standard paths on Linux also consult user-dirs.dirs in the config folder; moving only
    // HOME could let the real user's setting decide.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());

    const QString withoutFolder = DocumentsFileNow("psupanel-log", "csv");
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    // The same call as before the mkdir, so only the folder's existence can change the answer.
    const QString withFolder = DocumentsFileNow("psupanel-log", "csv");

    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    EXPECT_EQ(QFileInfo(withoutFolder).absolutePath(), home.path());
    EXPECT_EQ(QFileInfo(withFolder).absolutePath(), home.path() + "/Documents");
    EXPECT_TRUE(QFileInfo(withFolder).fileName().startsWith("psupanel-log-"));
    EXPECT_TRUE(withFolder.endsWith(".csv"));
}

} // namespace
