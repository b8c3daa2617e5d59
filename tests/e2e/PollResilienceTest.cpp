// SPDX-License-Identifier: GPL-3.0-or-later
// Polling with the real windows against psusim when the program or the line misbehaves a
// little: a UI thread that stalls for a moment is no timeout while the supply answers, and a
// field the supply has not confirmed for over two cycles is greyed and says so to a screen
// reader until a reading comes again.

#include "tests/e2e/SessionFixture.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class PollResilience : public SessionFixture
{
protected:
    // COM1, linked, output on, and the first readings shown.
    void Polling()
    {
        ChoosePort(1);
        LinkConfirmed();
        Click("BitBtn4");
        ASSERT_TRUE(WaitUntil([&] { return Text("Edit2") != ""; }));
    }

    QLineEdit &Field(const char *name) { return Named<QLineEdit>(windows->Form1, name); }
};

TEST_F(PollResilience, AStalledUiThreadIsNoTimeoutWhileTheSupplyAnswers)
{
    Polling();
    bool countdown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        countdown = countdown || windows->Querying.isVisible() || windows->Messages.isVisible();
    });
    watch.start(5);
    // As soon as psusim has the next query, the UI thread stalls for longer than the worker
    // waits for that query's reply: the reply is in its queue, not yet routed, when the worker
    // decides.
    const size_t at = sim->ReceivedLines().size();
    std::thread stall([&] {
        if (sim->WaitForLines(at + 1, std::chrono::seconds(15))) {
            QMetaObject::invokeMethod(
                qApp, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); },
                Qt::QueuedConnection);
        }
    });
    const bool polled = WaitUntil([&] { return sim->ReceivedLines().size() >= at + 19; }, 40000);
    stall.join();
    ASSERT_TRUE(polled);

    EXPECT_FALSE(countdown);
    EXPECT_FALSE(windows->Messages.isVisible());
    EXPECT_NE(ControlState.OpCode, opIdle);
    EXPECT_EQ(Named<QPushButton>(windows->Form1, "BitBtn4").text(), "ON");
    EXPECT_NE(Text("Edit1"), "");
}

TEST_F(PollResilience, AFieldNotConfirmedForTwoCyclesIsGreyedAndDescribedUntilReadAgain)
{
    Polling();
    QLineEdit &edit3 = Field("Edit3");
    const QString description = edit3.accessibleDescription();
    const QColor text = edit3.palette().color(QPalette::Text);
    // A stray byte behind each of the next four IOUT1 replies spoils the VOUT2 reply after it.
    std::atomic<bool> stop{false};
    std::atomic<int> spoiled{0};
    std::thread stray([&] {
        size_t seen = sim->ReceivedLines().size();
        while (!stop && spoiled < 4) {
            if (!sim->WaitForLines(seen + 1, std::chrono::milliseconds(50)))
                continue;
            const auto lines = sim->ReceivedLines();
            for (; seen < lines.size(); ++seen) {
                if (lines[seen] == "IOUT1?") {
                    sim->InjectBytes("\xff");
                    ++spoiled;
                }
            }
        }
    });
    const bool greyed = WaitUntil([&] { return edit3.property("stale").toBool(); }, 30000);
    const QString staleDescription = edit3.accessibleDescription();
    const QColor staleText = edit3.palette().color(QPalette::Text);
    const bool edit1Stale = Field("Edit1").property("stale").toBool();
    const bool recovered =
        WaitUntil([&] { return spoiled == 4 && !edit3.property("stale").toBool(); }, 30000);
    stop = true;
    stray.join();

    ASSERT_TRUE(greyed);
    EXPECT_TRUE(staleDescription.startsWith(QStringLiteral("Not current: last reported ")))
        << staleDescription.toStdString();
    EXPECT_TRUE(staleDescription.contains(QStringLiteral(" s ago")));
    EXPECT_NE(staleText, text);
    EXPECT_FALSE(edit1Stale);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(edit3.accessibleDescription(), description);
    EXPECT_EQ(edit3.palette().color(QPalette::Text), text);
    EXPECT_EQ(Text("Edit3"), "5.000");
}

} // namespace
