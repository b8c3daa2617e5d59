// SPDX-License-Identifier: GPL-3.0-or-later
// The output button as a screen reader reads it, against psusim: its accessible name says
// whether the output is on and follows each switch, while the caption stays ON or OFF.

#include "tests/e2e/SessionFixture.h"

#include <QAccessible>

#include <string>

namespace {

class OutputSwitchAccessibility : public SessionFixture
{
};

TEST_F(OutputSwitchAccessibility, TheNameSaysWhetherTheOutputIsOnAndChangesWithIt)
{
    ChoosePort(1);
    LinkConfirmed();
    auto &button = Named<QPushButton>(windows->Form1, "BitBtn4");
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "Output switch: OFF");

    const struct
    {
        const char *line;
        const char *caption;
    } steps[] = {{"OUT1", "ON"}, {"OUT0", "OFF"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.line);
        const size_t before = Count(step.line); // the link sends an OUT0 of its own
        Click(button);
        ASSERT_TRUE(WaitUntil([&] { return Count(step.line) > before; }));
        ASSERT_TRUE(WaitUntil([&] { return button.text() == QLatin1String(step.caption); }));
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(),
                  std::string("Output switch: ") + step.caption);
    }
}

} // namespace
