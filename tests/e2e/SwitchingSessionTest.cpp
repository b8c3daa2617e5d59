// SPDX-License-Identifier: GPL-3.0-or-later
// Switching the output and the mode, saving, recalling and re-opening the port with the real
// windows against psusim, while the user goes on acting inside the waits these take.

#include "tests/e2e/SessionFixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class SwitchingSession : public SessionFixture
{
public:
    // What the rows of the tables below do with the windows.
    using SessionFixture::Click;
    using SessionFixture::windows;

    // COM1, linked, output on, and the first cycle's readings shown.
    void Polling()
    {
        ChoosePort(1);
        LinkConfirmed();
        Click("BitBtn4");
        ASSERT_TRUE(WaitUntil([&] { return Text("Edit6") == "1.000" && Text("Edit2") != ""; }));
    }

    // Runs action ms after this call, inside the wait of whatever the next click starts;
    // remembers whether the output was still believed on then.
    void Meanwhile(int ms, std::function<void()> action)
    {
        QTimer::singleShot(ms, &windows->Form1, [this, action] {
            ranWhileOn = ControlState.OutputOn;
            ran = true;
            action();
        });
    }

    void StepUp(QWidget &root, const char *spinner)
    {
        QTest::mouseClick(Named<TUpDown>(root, spinner).UpButton(), Qt::LeftButton);
    }

    // Opens a slot dialog with its button and types the slot, without pressing OK.
    QWidget &OpenSlot(const char *opener, QWidget &dialog, const QString &slot)
    {
        Click(opener);
        EXPECT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
        auto &field = Named<QLineEdit>(dialog, "Edit1");
        field.selectAll();
        QTest::keyClicks(&field, slot);
        return Named<QPushButton>(dialog, "Button1");
    }

    // Position of the last occurrence of line among the lines psusim received; -1 when none.
    long Last(const std::string &line) const
    {
        const auto lines = sim->ReceivedLines();
        const auto it = std::find(lines.rbegin(), lines.rend(), line);
        return it == lines.rend() ? -1 : static_cast<long>(lines.rend() - it) - 1;
    }

    std::string Caption()
    {
        return Named<QPushButton>(windows->Form1, "BitBtn4").text().toStdString();
    }
    std::string Status(int panel)
    {
        return Named<QLabel>(windows->Form1, QStringLiteral("StatusPanel%1").arg(panel))
            .text()
            .toStdString();
    }

    bool ran = false;
    bool ranWhileOn = false;
};

// A sequence that switches the output off, started by the user, with the poll silenced first.
struct SwitchOffRow
{
    const char *name;
    int meanwhileMs; // well inside the sequence's wait
    std::function<void(SwitchingSession &)> start;
};

const SwitchOffRow kSwitchOffRows[] = {
    {"OutputButton", 150, [](SwitchingSession &t) { t.Click("BitBtn4"); }},
    {"ModeRadio", 150, [](SwitchingSession &t) { t.Click("RadioButton2"); }},
    {"SaveWithTheOutputOn", 50,
     [](SwitchingSession &t) { t.Click(t.OpenSlot("BitBtn5", t.windows->save, "3")); }},
};

class SwitchingOff : public SwitchingSession, public ::testing::WithParamInterface<SwitchOffRow>
{
};

TEST_P(SwitchingOff, ChangeMadeInTheWaitGoesOutOnceTheOutputIsOffAndBeforeTheNextOn)
{
    Polling();
    Meanwhile(GetParam().meanwhileMs, [this] {
        // Once the worker has ended its step, nothing but the panel itself can send the change.
        ASSERT_TRUE(WaitUntil([] { return !PollWorkerAlive(); }));
        StepUp(windows->Form1, "UpDown1");
    });
    GetParam().start(*this);
    ASSERT_TRUE(ran && ranWhileOn) << "the click must fall inside the wait";
    EXPECT_EQ(Text("Edit5"), "12.001");
    // Sent with the output off, at once: not held back for a poll that no longer runs.
    ASSERT_TRUE(WaitUntil(
        [&] { return sim->State().channels[0].millivolts == 12001 && !sim->State().outputOn; }));
    EXPECT_GT(Last("VSET1:12.001"), Last("OUT0"));
    EXPECT_EQ(Count("OUT1"), 1u) << "not held back for the next output on";
    EXPECT_EQ(Caption(), "OFF");

    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return Count("OUT1") == 2; }));
    EXPECT_EQ(Count("VSET1:12.001"), 1u);
    EXPECT_TRUE(sim->State().outputOn);
    EXPECT_EQ(sim->State().channels[0].millivolts, 12001);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SwitchingOff, ::testing::ValuesIn(kSwitchOffRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SwitchingSession, ModeChangeWithTheOutputSwitchedOffInItsWaitStillGoesOut)
{
    Polling();
    const size_t offBefore = Count("OUT0");
    Meanwhile(150, [this] { Click("BitBtn4"); });
    Click("RadioButton2");
    ASSERT_TRUE(ran && ranWhileOn) << "the off click must fall inside the mode change's wait";
    ASSERT_TRUE(WaitUntil([&] {
        return sim->State().mode == psusim::OutputMode::Parallel && !sim->State().outputOn;
    }));
    EXPECT_EQ(Count("TRACK2"), 1u);
    EXPECT_EQ(Count("OUT0"), offBefore + 1) << "the output was off already";
    EXPECT_TRUE(Named<QRadioButton>(windows->Form1, "RadioButton2").isChecked());
    EXPECT_FALSE(Named<QLineEdit>(windows->Form1, "Edit7").isEnabled());
    EXPECT_EQ(ControlState.TrackCommand, "TRACK2");
    EXPECT_EQ(Caption(), "OFF");
    EXPECT_EQ(Status(3), "");

    // A save with the output on repeats the mode the supply holds.
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return Count("OUT1") == 2 && Text("Edit2") != ""; }));
    Click(OpenSlot("BitBtn5", windows->save, "2"));
    ASSERT_TRUE(WaitForLine("SAV2"));
    ASSERT_TRUE(WaitUntil([&] { return !sim->State().outputOn; }));
    EXPECT_EQ(Count("TRACK2"), 2u);
    EXPECT_EQ(Count("TRACK0"), 0u);
}

TEST_F(SwitchingSession, SaveWithTheOutputSwitchedOffInItsWaitStillSaves)
{
    Polling();
    QWidget &ok = OpenSlot("BitBtn5", windows->save, "3");
    Meanwhile(50, [this] { Click("BitBtn4"); });
    Click(ok);
    ASSERT_TRUE(ran && ranWhileOn) << "the off click must fall inside the save's wait";
    ASSERT_TRUE(WaitForLine("SAV3"));
    EXPECT_EQ(Count("SAV3"), 1u);
    EXPECT_GT(Last("SAV3"), Last("OUT0"));
    EXPECT_FALSE(sim->State().outputOn);
    EXPECT_EQ(Caption(), "OFF");
    EXPECT_EQ(Status(3), "");
}

// A handler run inside the switch-off's wait that fails with the conversion box.
struct FailingRow
{
    const char *name;
    std::function<void(SwitchingSession &)> prepare;
    std::function<void(SwitchingSession &)> failing;
};

const FailingRow kFailingRows[] = {
    {"RecallSlotSpinnerOnNoNumber", [](SwitchingSession &) {},
     [](SwitchingSession &t) {
         t.OpenSlot("BitBtn6", t.windows->recall, "x");
         t.StepUp(t.windows->recall, "UpDown1");
     }},
    {"SlotSpinnerOnNoNumber", [](SwitchingSession &) {},
     [](SwitchingSession &t) {
         t.OpenSlot("BitBtn5", t.windows->save, "x");
         t.StepUp(t.windows->save, "UpDown1");
     }},
};

class FailureInTheSwitchOffWait : public SwitchingSession,
                                  public ::testing::WithParamInterface<FailingRow>
{
};

TEST_P(FailureInTheSwitchOffWait, OutputStillGoesOffAndThePollStops)
{
    Polling();
    const size_t offBefore = Count("OUT0");
    GetParam().prepare(*this);
    BoxAnswerer answer(QMessageBox::Ok);
    Meanwhile(150, [this] { GetParam().failing(*this); });
    Click("BitBtn4");
    ASSERT_TRUE(ran && ranWhileOn) << "the failing click must fall inside the wait";
    ASSERT_FALSE(answer.Seen().empty()) << "the nested handler must fail for this to test it";
    ASSERT_TRUE(WaitUntil([&] { return !sim->State().outputOn; }));
    EXPECT_EQ(Count("OUT0"), offBefore + 1);
    EXPECT_EQ(Caption(), "OFF");
    EXPECT_FALSE(ControlState.OutputOn);
    EXPECT_EQ(Text("Edit1"), "");
    ASSERT_TRUE(WaitUntil([] { return !PollWorkerAlive(); }));
}

INSTANTIATE_TEST_SUITE_P(Handlers, FailureInTheSwitchOffWait, ::testing::ValuesIn(kFailingRows),
                         [](const auto &info) { return std::string(info.param.name); });

// What the user does to the Recall Data window after its OK, inside the recall's wait.
struct RecallInputRow
{
    const char *name;
    std::function<void(SwitchingSession &)> input;
};

const RecallInputRow kRecallInputRows[] = {
    {"Cancel",
     [](SwitchingSession &t) { t.Click(Named<QPushButton>(t.windows->recall, "Button2")); }},
    {"OkAgain",
     [](SwitchingSession &t) { t.Click(Named<QPushButton>(t.windows->recall, "Button1")); }},
    {"AnotherSlot", [](SwitchingSession &t) { t.StepUp(t.windows->recall, "UpDown1"); }},
};

class RecallAfterOk : public SwitchingSession, public ::testing::WithParamInterface<RecallInputRow>
{
};

TEST_P(RecallAfterOk, DialogTakesNoInputAndRecallsTheSlotShownAtOk)
{
    ChoosePort(1);
    LinkConfirmed();
    QWidget &ok = OpenSlot("BitBtn6", windows->recall, "2");
    bool shownAfterInput = false;
    std::string slotAfterInput;
    Meanwhile(150, [&] {
        GetParam().input(*this);
        shownAfterInput = windows->recall.isVisible();
        slotAfterInput = Named<QLineEdit>(windows->recall, "Edit1").text().toStdString();
    });
    Click(ok);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = sim->ReceivedLines();
        const auto rcl = std::find(lines.begin(), lines.end(), "RCL2");
        return !windows->Querying.isVisible() &&
               std::find(rcl, lines.end(), "STATUS?") != lines.end();
    }));
    EXPECT_TRUE(shownAfterInput) << "the input closed the window inside the recall";
    EXPECT_EQ(slotAfterInput, "2");
    const auto lines = sim->ReceivedLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("RCL", 0) == 0; }),
              1);
    EXPECT_EQ(Count("RCL2"), 1u);
    EXPECT_EQ(Text("Edit5"), "2.000"); // slot 2 of psusim
    EXPECT_FALSE(windows->recall.isVisible());
    EXPECT_TRUE(windows->Form1.isEnabled());
    // The next recall takes its OK again.
    Click(OpenSlot("BitBtn6", windows->recall, "1"));
    ASSERT_TRUE(WaitForLine("RCL1"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RecallAfterOk, ::testing::ValuesIn(kRecallInputRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SwitchingSession, ReopeningThePortWithTheOutputOffDropsTheLink)
{
    psusim::Simulator &second = StartSupply(2);
    ChoosePort(1);
    LinkConfirmed();
    // The link adopts the output off, as switching off does.
    ASSERT_TRUE(WaitForLine("OUT0"));
    ASSERT_FALSE(sim->State().outputOn);
    ASSERT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    const size_t sentToFirst = sim->ReceivedLines().size();

    ChoosePort(2);
    // Until the next link the panel holds nothing of the new supply: its controls are off.
    EXPECT_FALSE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    EXPECT_EQ(Status(1), "Please Link...");
    EXPECT_EQ(sim->ReceivedLines().size(), sentToFirst);
    EXPECT_TRUE(second.ReceivedLines().empty());

    LinkConfirmed();
    EXPECT_GE(Count(second, "STATUS?"), 1u);
    EXPECT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    EXPECT_EQ(sim->ReceivedLines().size(), sentToFirst);
}

} // namespace
