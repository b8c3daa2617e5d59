// SPDX-License-Identifier: GPL-3.0-or-later
// The run options carried out on the real windows against psusim reached as COM1: the port
// opened as the port dialog's OK opens it, the link as the link button links it with "Do you
// Reset?" answered yes, the model as its menu item selects it, and nothing without them.

#include "app/Startup.h"
#include "control/QuerySequences.h"
#include "tests/e2e/SessionFixture.h"

#include <QAction>
#include <QFile>

#include <string>
#include <vector>

namespace {

class StartSession : public SessionFixture
{
protected:
    static StartOptions Options(const char *port, int model, bool link)
    {
        StartOptions options;
        options.port = QString::fromLatin1(port);
        options.model = model;
        options.link = link;
        return options;
    }
    std::string Status1() { return windows->Form1.StatusText(StatusPanel::Panel1); }
    bool LinkButtonEnabled()
    {
        return Named<QToolButton>(windows->Form1, "ToolButton1").isEnabled();
    }
    QString ModelItemText(int model)
    {
        const char *const names[] = {"TesmoA1", "TesmoB1", "TesmoC1"};
        return Named<QAction>(windows->Form1, QString::fromLatin1(names[model - 1])).text();
    }
    // The link's queries, then the OUT0 its status reply's output off sends.
    static std::vector<std::string> LinkLines()
    {
        std::vector<std::string> lines;
        for (const QueryStep &step : kLinkSequence)
            lines.push_back(step.query);
        lines.push_back("OUT0");
        return lines;
    }
};

TEST_F(StartSession, WithoutOptionsTheWindowStaysAsItStarted)
{
    const std::string title = windows->Form1.windowTitle().toStdString();
    BoxAnswerer boxes(QMessageBox::Ok);
    ApplyStartOptions(*windows, StartOptions{});
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(Status1(), "Please Config RS232 COM!");
    EXPECT_FALSE(LinkButtonEnabled());
    EXPECT_FALSE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    EXPECT_EQ(windows->Form1.windowTitle().toStdString(), title);
    EXPECT_EQ(ControlState.ModelIndex, 1);
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
}

TEST_F(StartSession, PortOpensComOneAndOffersTheLinkAsTheDialogsOk)
{
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        ApplyStartOptions(*windows, Options("COM1", 0, false));
        EXPECT_TRUE(boxes.Seen().empty());
    }
    EXPECT_TRUE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(windows->Port.Comm().CommName, "COM1");
    EXPECT_EQ(Status1(), "Please Link...");
    EXPECT_TRUE(LinkButtonEnabled());
    EXPECT_TRUE(windows->Form1.isEnabled());
    EXPECT_FALSE(windows->Form3.isVisible());
    EXPECT_FALSE(ControlState.Linked);
    EXPECT_TRUE(sim->ReceivedLines().empty());

    // The user links as after the dialog: psusim's setpoints arrive through the port opened.
    LinkConfirmed();
    EXPECT_EQ(Text("Edit5"), "12.000");
    EXPECT_EQ(Text("Edit6"), "1.000");
}

TEST_F(StartSession, LinkAnswersTheResetQuestionAndReadsTheSupply)
{
    BoxAnswerer boxes(QMessageBox::Cancel);
    ApplyStartOptions(*windows, Options("COM1", 0, true));
    // The status reply is taken after the queries' window closes: the link ends with its OUT0.
    ASSERT_TRUE(WaitUntil([&] { return Count("OUT0") == 1 && !windows->Querying.isVisible(); }));
    // Answered by the option, not asked: a Cancel here would have left it unlinked.
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(sim->ReceivedLines(), LinkLines());
    EXPECT_TRUE(ControlState.Linked);
    EXPECT_EQ(windows->Form1.LinkImage(), LinkIcon::Linked);
    EXPECT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    EXPECT_EQ(Status1(), "");
    EXPECT_EQ(Text("Edit5"), "12.000");
    EXPECT_EQ(Text("Edit6"), "1.000");
    EXPECT_EQ(Text("Edit7"), "5.000");
    EXPECT_EQ(Text("Edit8"), "2.000");
}

TEST_F(StartSession, ModelIsSelectedAsItsMenuItemSelectsIt)
{
    for (const int model : {2, 3, 1}) {
        SCOPED_TRACE("model " + std::to_string(model));
        StartOptions options;
        options.model = model;
        ApplyStartOptions(*windows, options);
        EXPECT_EQ(ControlState.ModelIndex, model);
        const QString caption = QString::fromLatin1(ModelProfileFor(model).caption);
        EXPECT_EQ(windows->Form1.windowTitle(), caption);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(ModelItemText(k).startsWith(QStringLiteral("->")), k == model) << k;
        EXPECT_FALSE(windows->Port.Comm().IsOpen());
    }
}

TEST_F(StartSession, ModelHoldsThroughThePortAndTheLink)
{
    ApplyStartOptions(*windows, Options("COM1", 2, true));
    ASSERT_TRUE(WaitUntil([&] { return Count("STATUS?") == 1 && !windows->Querying.isVisible(); }));
    EXPECT_EQ(ControlState.ModelIndex, 2);
    EXPECT_TRUE(ModelItemText(2).startsWith(QStringLiteral("->")));
    // A spinner step is this model's: 10 mV.
    QTest::mouseClick(Named<TUpDown>(windows->Form1, "UpDown1").UpButton(), Qt::LeftButton);
    EXPECT_EQ(Text("Edit5"), "12.01");
    ASSERT_TRUE(WaitUntil([&] { return sim->State().channels[0].millivolts == 12010; }));
}

TEST_F(StartSession, PortThatDoesNotOpenShowsWhyAndNothingIsLinked)
{
    const QString missing = config.filePath(QStringLiteral("unplugged-adapter"));
    ASSERT_TRUE(QFile::link(missing, config.filePath(QStringLiteral("psupanel/ports/COM7"))));
    BoxAnswerer boxes(QMessageBox::Ok);
    ApplyStartOptions(*windows, Options("COM7", 3, true));
    // The model still counts; the open's reason in an error box, and no reset question.
    EXPECT_EQ(ControlState.ModelIndex, 3);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen().front().icon, QMessageBox::Critical);
    EXPECT_FALSE(boxes.Seen().front().text.isEmpty());
    EXPECT_NE(boxes.Seen().front().text, QStringLiteral("Do you Reset?"));
    EXPECT_FALSE(windows->Port.Comm().IsOpen());
    EXPECT_EQ(Status1(), "Please Config RS232 COM!");
    EXPECT_FALSE(LinkButtonEnabled());
    EXPECT_FALSE(ControlState.Linked);
    EXPECT_FALSE(windows->Querying.isVisible());
    EXPECT_TRUE(sim->ReceivedLines().empty());
}

} // namespace
