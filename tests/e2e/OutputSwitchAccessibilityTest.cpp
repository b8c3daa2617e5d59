// SPDX-License-Identifier: GPL-3.0-or-later
// The output button as a screen reader has it, against psusim: its accessible name says whether
// the output is on, and each switch is announced on the accessibility bus as a name change,
// while the caption stays ON or OFF.

#include "tests/e2e/SessionFixture.h"

#include <QAccessible>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The names the accessibility bus is told of for one widget, while this lives.
class NameChanges
{
public:
    explicit NameChanges(QObject &watched) : watched_(watched)
    {
        current_ = this;
        QAccessible::installUpdateHandler(&NameChanges::Update);
    }
    ~NameChanges()
    {
        QAccessible::installUpdateHandler(nullptr);
        current_ = nullptr;
    }
    // Each name once where the bus was told of it again unchanged.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names = names_;
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

private:
    static void Update(QAccessibleEvent *event)
    {
        if (!current_ || event->type() != QAccessible::NameChanged ||
            event->object() != &current_->watched_)
            return;
        if (QAccessibleInterface *interface = event->accessibleInterface())
            current_->names_.push_back(interface->text(QAccessible::Name).toStdString());
    }

    static NameChanges *current_;
    QObject &watched_;
    std::vector<std::string> names_;
};

NameChanges *NameChanges::current_ = nullptr;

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

    NameChanges changes(button);
    const struct
    {
        const char *line;
        const char *caption;
    } steps[] = {{"OUT1", "ON"}, {"OUT0", "OFF"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.line);
        Click(button);
        ASSERT_TRUE(WaitForLine(step.line));
        ASSERT_TRUE(WaitUntil([&] { return button.text() == QLatin1String(step.caption); }));
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(),
                  std::string("Output switch: ") + step.caption);
    }
    EXPECT_EQ(changes.Names(),
              (std::vector<std::string>{"Output switch: ON", "Output switch: OFF"}));
}

} // namespace
