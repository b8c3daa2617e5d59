// SPDX-License-Identifier: GPL-3.0-or-later
// The port and model the user chose, offered at the next start of the real windows: what the
// port dialog's OK and the model menu keep, what the next start shows, the options winning, and
// a file the panel cannot use left aside with one line on stderr. The start sends nothing.

#include "app/Startup.h"
#include "tests/e2e/SessionFixture.h"
#include "ui/PanelChoice.h"
#include "ui/RemoteChoice.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace {

const char *const kModelItems[] = {"TesmoA1", "TesmoB1", "TesmoC1"};
const char kProductTitle[] = "Multi-Output Programmable Linear DC power supply";

class PanelChoiceStart : public SessionFixture
{
protected:
    QString File() const { return config.filePath(QStringLiteral("psupanel/psupanel.conf")); }
    void Write(const std::string &bytes)
    {
        ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("psupanel")));
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    std::string Read() const
    {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QAction &ModelItem(int model)
    {
        return Named<QAction>(windows->Form1, QString::fromLatin1(kModelItems[model - 1]));
    }
    // A new program start: the windows of the last one gone, fresh ones shown.
    void Restart()
    {
        windows.reset();
        ControlState.Reset();
        windows = std::make_unique<TProjectWindows>();
        windows->Form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Form1));
    }
    // The start's work on the windows; what it wrote to stderr.
    std::string Start(const StartOptions &options = {})
    {
        testing::internal::CaptureStderr();
        ApplyStartOptions(*windows, options);
        return testing::internal::GetCapturedStderr();
    }
    // The name the port dialog selects as the user opens it; the dialog closed again.
    QString OfferedPort()
    {
        Click("ToolButton3");
        EXPECT_TRUE(WaitUntil([&] { return windows->Form3.isVisible(); }));
        const QString name = Named<QComboBox>(windows->Form3, "cbo1").currentText();
        Click(Named<QPushButton>(windows->Form3, "Button2"));
        EXPECT_TRUE(WaitUntil([&] { return !windows->Form3.isVisible(); }));
        return name;
    }
    void ExpectModelMarked(int model)
    {
        EXPECT_EQ(ControlState.ModelIndex, model);
        for (int k = 1; k <= 3; ++k) {
            const QString caption = QString::fromLatin1(ModelProfileFor(k).caption);
            EXPECT_EQ(ModelItem(k).text(), k == model ? QStringLiteral("->") + caption : caption)
                << k;
        }
    }
};

TEST_F(PanelChoiceStart, ConfirmedPortAndChosenModelAreOfferedAtTheNextStart)
{
    psusim::Simulator &com3 = StartSupply(3);
    EXPECT_EQ(Start(), "");
    ChoosePort(3);
    ASSERT_TRUE(windows->Port.Comm().IsOpen());
    ModelItem(2).trigger();
    const std::string saved = Read();
    EXPECT_NE(saved.find("[panel]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("version=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("port=COM3"), std::string::npos) << saved;
    EXPECT_NE(saved.find("model=2"), std::string::npos) << saved;

    Restart();
    EXPECT_EQ(Start(), "");
    // Marked, with its caption, as its item would; and no port opens by itself.
    ExpectModelMarked(2);
    EXPECT_EQ(windows->Form1.windowTitle(), QString::fromLatin1(ModelProfileFor(2).caption));
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(windows->Form1.StatusText(StatusPanel::Panel1), "Please Config RS232 COM!");
    EXPECT_EQ(OfferedPort(), "COM3");
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    // Nothing of the supply is remembered, and nothing reached either supply.
    EXPECT_TRUE(sim->ReceivedLines().empty());
    EXPECT_TRUE(com3.ReceivedLines().empty());
}

TEST_F(PanelChoiceStart, APortThatDidNotOpenIsNotRemembered)
{
    ASSERT_TRUE(QFile::link(config.filePath(QStringLiteral("unplugged-adapter")),
                            config.filePath(QStringLiteral("psupanel/ports/COM7"))));
    StartSupply(3);
    ChoosePort(3);
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        Click("ToolButton3");
        ASSERT_TRUE(WaitUntil([&] { return windows->Form3.isVisible(); }));
        Named<QComboBox>(windows->Form3, "cbo1").setCurrentIndex(6);
        Click(Named<QPushButton>(windows->Form3, "Button1"));
        ASSERT_EQ(boxes.Seen().size(), 1u);
        Click(Named<QPushButton>(windows->Form3, "Button2"));
    }
    EXPECT_EQ(OfferedPort(), "COM3");
    Restart();
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(OfferedPort(), "COM3");
    EXPECT_NE(Read().find("port=COM3"), std::string::npos) << Read();
}

TEST_F(PanelChoiceStart, OptionsWinForTheirRunAndAreNotRemembered)
{
    Write("[panel]\nversion=1\nport=COM3\nmodel=2\n");
    const std::string before = Read();
    StartOptions options;
    options.port = QStringLiteral("COM1");
    options.model = 3;
    EXPECT_EQ(Start(options), "");
    ExpectModelMarked(3);
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(windows->Port.Comm().CommName, "COM1");
    EXPECT_EQ(Read(), before);
    EXPECT_TRUE(sim->ReceivedLines().empty());
}

TEST_F(PanelChoiceStart, AFileWithoutThePanelGroupChangesNothing)
{
    SaveRemoteChoice({false, 5025, false});
    EXPECT_EQ(Start(), "");
    ExpectModelMarked(1);
    EXPECT_EQ(windows->Form1.windowTitle(), kProductTitle);
    EXPECT_EQ(OfferedPort(), "COM1");
}

// An image's first bytes with a panel group after them.
const char kGarbage[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe[panel]\nversion=1\nport=COM3\n";

struct BadFileCase
{
    const char *name;
    std::string bytes; // empty with directory: a folder in the file's place
    bool directory;
    const char *why; // in the stderr line
};

void PrintTo(const BadFileCase &row, std::ostream *os)
{
    *os << row.name;
}

const BadFileCase kBadFiles[] = {
    {"Garbage", std::string(kGarbage, sizeof kGarbage - 1), false, "is not a settings file"},
    {"OtherVersion", "[panel]\nversion=2\nport=COM3\nmodel=2\n", false,
     "is of version \"2\", not 1"},
    {"NoVersion", "[panel]\nport=COM3\nmodel=2\n", false, "is of version (none), not 1"},
    {"PortNotListed", "[panel]\nversion=1\nport=COM99\nmodel=2\n", false,
     "names the port \"COM99\", which the port dialog does not list"},
    {"PortInOtherCase", "[panel]\nversion=1\nport=com3\n", false, "names the port \"com3\""},
    {"ModelSeven", "[panel]\nversion=1\nport=COM3\nmodel=7\n", false,
     "names the model \"7\", not 1, 2 or 3"},
    {"ModelNotAsWritten", "[panel]\nversion=1\nmodel=2.0\n", false, "names the model \"2.0\""},
    {"EmptyValues", "[panel]\nversion=1\nport=\nmodel=\n", false, "names the port \"\""},
    {"EmptyFile", "", false, "is empty"},
    {"Unreadable", "", true, "cannot be read"},
};

class PanelChoiceBadFile : public PanelChoiceStart,
                           public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(PanelChoiceBadFile, IsIgnoredWithOneLineOnStderrAndTheDefaultsKept)
{
    const BadFileCase &row = GetParam();
    if (row.directory)
        ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("psupanel/psupanel.conf")));
    else
        Write(row.bytes);
    const std::string error = Start();
    const std::string expected =
        "psupanel: the remembered port and model are ignored: " + File().toStdString() + " ";
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    EXPECT_NE(error.find(row.why), std::string::npos) << error;
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    ExpectModelMarked(1);
    EXPECT_EQ(windows->Form1.windowTitle(), kProductTitle);
    EXPECT_EQ(OfferedPort(), "COM1");
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    EXPECT_TRUE(sim->ReceivedLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PanelChoiceBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// A choice saved over a file of another version leaves none of that version's keys behind.
TEST_F(PanelChoiceStart, SavingOverAnotherVersionDropsItsKeys)
{
    Write("[panel]\nversion=2\nport=COM3\nmodel=7\n");
    SavePanelModel(2);
    const std::string text = Read();
    EXPECT_NE(text.find("version=1"), std::string::npos) << text;
    EXPECT_NE(text.find("model=2"), std::string::npos) << text;
    EXPECT_EQ(text.find("port="), std::string::npos) << text;
    QString problem;
    const PanelChoice choice = LoadPanelChoice(windows->Form3.PortNames(), problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(choice.model, 2);
    EXPECT_EQ(choice.port, "");
}

} // namespace
