// SPDX-License-Identifier: GPL-3.0-or-later
// The spinner widget on its own: its position, its range and when it reports a click.

#include "ui/UpDown.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Clicks the arrows of a TUpDown with simulated mouse presses and compares its position and its
// Clicked signals with what is expected. The rows of kPresses feed one parameterised test, which
// replays a string of presses from a given range and start. Separate tests cover clamping, the
// disabled state and the arrows' geometry.
struct PressCase
{
    const char *name;
    int minimum;
    int maximum;
    int start;
    const char *presses; // 'u' up arrow, 'd' down arrow
    int position;
    std::vector<bool> reported; // the arrow of each reported click, true for up
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PressCase; a failing row is then printed by its name.
void PrintTo(const PressCase &row, std::ostream *os)
{
    *os << row.name;
}

class UpDownPressTest : public ::testing::TestWithParam<PressCase>
{
};

TEST_P(UpDownPressTest, ReportsOnlyPressesThatMoveThePosition)
{
    const PressCase &row = GetParam();
    TUpDown spinner;
    spinner.SetRange(row.minimum, row.maximum);
    spinner.SetPosition(row.start);
    spinner.show();
    QSignalSpy clicks(&spinner, &TUpDown::Clicked);
    for (const char *p = row.presses; *p; ++p)
        QTest::mouseClick(*p == 'u' ? spinner.UpButton() : spinner.DownButton(), Qt::LeftButton);
    EXPECT_EQ(spinner.Position(), row.position);
    std::vector<bool> reported;
    for (const QList<QVariant> &click : clicks)
        reported.push_back(click.at(0).toBool());
    // Comparing whole vectors checks number, order and direction at once; a press that reports at
    // a limit would add an extra entry.
    EXPECT_EQ(reported, row.reported);
}

// In the last row 16000 goes to 16001, 16002 and back to 16001, with three reports. "uuu" from 4
// moves once to 5, and the other two presses are silent.
const PressCase kPresses[] = {
    {"UpInsideRangeMoves", 0, 5, 3, "u", 4, {true}},
    {"DownInsideRangeMoves", 0, 5, 3, "d", 2, {false}},
    {"UpAtMaximumIsSilent", 0, 5, 5, "u", 5, {}},
    {"DownAtMinimumIsSilent", 0, 5, 0, "d", 0, {}},
    {"UpToMaximumThenSilent", 0, 5, 4, "uuu", 5, {true}},
    {"DownFromMaximumMoves", 0, 5, 5, "ud", 4, {false}},
    {"SlotSpinnerDownAtStartIsSilent", 0, 100, 0, "dd", 0, {}},
    {"SetpointSpinnerMovesBothWays", 0, 32767, 16000, "uud", 16001, {true, true, false}},
};

INSTANTIATE_TEST_SUITE_P(Spinner, UpDownPressTest, ::testing::ValuesIn(kPresses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UpDownTest, PositionIsKeptInsideTheRange)
{
    TUpDown spinner;
    spinner.SetRange(0, 100);
    spinner.SetPosition(250);
    EXPECT_EQ(spinner.Position(), 100);
    spinner.SetPosition(-3);
    EXPECT_EQ(spinner.Position(), 0);
    spinner.SetPosition(60);
    // Narrowing the range must itself pull the position from 60 to 50, with no further
    // SetPosition().
    spinner.SetRange(0, 50);
    EXPECT_EQ(spinner.Position(), 50);
}

TEST(UpDownTest, DisabledSpinnerReportsNothing)
{
    TUpDown spinner;
    spinner.SetRange(0, 10);
    // Position 5 is clear of both limits, so the silence can come only from the spinner being
    // disabled.
    spinner.SetPosition(5);
    spinner.show();
    spinner.setEnabled(false);
    QSignalSpy clicks(&spinner, &TUpDown::Clicked);
    QTest::mouseClick(spinner.UpButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(spinner.Position(), 5);
}

TEST(UpDownTest, ArrowsSplitTheHeight)
{
    TUpDown spinner;
    spinner.setGeometry(0, 0, 17, 25);
    spinner.show();
    // An odd height gives the spare pixel to the lower arrow: 25 splits into 12 and 13, with no
    // gap or overlap at y = 12.
    EXPECT_EQ(spinner.UpButton()->geometry(), QRect(0, 0, 17, 12));
    EXPECT_EQ(spinner.DownButton()->geometry(), QRect(0, 12, 17, 13));
}

} // namespace
