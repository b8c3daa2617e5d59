// SPDX-License-Identifier: GPL-3.0-or-later
// The setpoint fields' key filter on its own: which character each key types, and that
// nothing but a key the handler accepted can change the field.

#include "ui/SetpointKeyFilter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

// One key press and the character TypedCharacter must read from it. Key and text are separate,
// because the same key can arrive with different text: the table has Ctrl+V with a letter, with a
// control character and with none.
struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
    // 0 stands for a key that types nothing, even if its event carries text.
    char32_t typed;
};

void PrintTo(const KeyCase &row, std::ostream *os)
{
    *os << row.name;
}

class TypedCharacterTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(TypedCharacterTest, KeyTypesItsCharacter)
{
    const KeyCase &row = GetParam();
    // The event is built by hand instead of through QTest, so that each row decides exactly which
    // text comes with the key.
    const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, QString::fromLatin1(row.text));
    // Compared as numbers, so that a failure prints a readable code, such as 22 for Ctrl+V,
    // instead of a control character.
    EXPECT_EQ(static_cast<uint32_t>(TSetpointKeyFilter::TypedCharacter(event)),
              static_cast<uint32_t>(row.typed));
}

// With Ctrl held, a letter gives its place in the alphabet whatever the text or Shift: V is the
// 22nd, 0x16, and Z the 26th, 0x1a. Delete and Tab give 0 although their events can carry \x7f and
// \t.
const KeyCase kKeys[] = {
    {"Digit", Qt::Key_5, Qt::NoModifier, "5", U'5'},
    {"Point", Qt::Key_Period, Qt::NoModifier, ".", U'.'},
    {"Letter", Qt::Key_A, Qt::NoModifier, "a", U'a'},
    {"Return", Qt::Key_Return, Qt::NoModifier, "\r", 13},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
    {"CtrlVWithLetterText", Qt::Key_V, Qt::ControlModifier, "v", 0x16},
    {"CtrlVWithControlText", Qt::Key_V, Qt::ControlModifier, "\x16", 0x16},
    {"CtrlVWithoutText", Qt::Key_V, Qt::ControlModifier, "", 0x16},
    {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z", 0x1a},
    {"DeleteWithDelText", Qt::Key_Delete, Qt::NoModifier, "\x7f", 0},
    {"DeleteWithoutText", Qt::Key_Delete, Qt::NoModifier, "", 0},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 0},
    {"LeftArrow", Qt::Key_Left, Qt::NoModifier, "", 0},
    {"Home", Qt::Key_Home, Qt::NoModifier, "", 0},
    {"End", Qt::Key_End, Qt::NoModifier, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedCharacterTest, ::testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.name); });

// A field that remembers which mouse buttons reached it.
class RecordingEdit : public QLineEdit
{
public:
    std::vector<Qt::MouseButton> pressed;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Recorded first and then passed on, so the field still reacts to the button as a plain
        // QLineEdit would.
        pressed.push_back(event->button());
        QLineEdit::mousePressEvent(event);
    }
};

// A field guarded by a filter that accepts digits only and remembers what it was asked.
class FilteredFieldTest : public ::testing::Test
{
protected:
    FilteredFieldTest()
    {
        // The result of the callback decides whether the key is inserted. It notes the key before
        // judging it, so refused keys appear in asked too, and a key missing from asked never got
        // as far as the handler.
        new TSetpointKeyFilter(&edit, [this](char32_t key) {
            asked.push_back(key);
            return key >= U'0' && key <= U'9';
        });
        edit.show();
    }

    RecordingEdit edit;
    std::vector<char32_t> asked;
};

TEST_F(FilteredFieldTest, RefusedKeysInsertNothingAndAcceptedKeysInsert)
{
    QTest::keyClicks(&edit, QStringLiteral("1a2"));
    EXPECT_EQ(edit.text(), "12");
    // All three keys were put to the handler, in order; only the 'a' was refused, which leaves
    // "12".
    EXPECT_EQ(asked, (std::vector<char32_t>{U'1', U'a', U'2'}));
}

TEST_F(FilteredFieldTest, EditingKeysPassWithoutAskingTheHandler)
{
    edit.setText(QStringLiteral("123"));
    // Home moves to the front and Delete takes the 1, leaving "23". These keys type no character,
    // so the filter lets them through without a question.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(edit.text(), "23");
    EXPECT_TRUE(asked.empty());
}

TEST_F(FilteredFieldTest, PasteByKeyboardIsBlocked)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "");
    // Just one question for two shortcuts: Ctrl+V arrives as 0x16 and is refused for not being a
    // digit, while Shift+Insert is stopped without the handler being asked.
    EXPECT_EQ(asked, std::vector<char32_t>{0x16});
}

TEST_F(FilteredFieldTest, MiddleButtonNeverReachesTheField)
{
    // The middle button pastes the selection on X11; the other buttons work as usual.
    QTest::mouseClick(&edit, Qt::MiddleButton);
    // The control: it shows that clicks do reach the field, so the missing middle button is the
    // filter's doing.
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_EQ(edit.pressed, std::vector<Qt::MouseButton>{Qt::LeftButton});
}

TEST_F(FilteredFieldTest, DropsAndInputMethodsAreRefused)
{
    // A drop or an input method could insert text without a key press, and the handler would have
    // no key to judge.
    EXPECT_FALSE(edit.acceptDrops());
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(FilteredFieldTest, ContextMenuOffersEverythingButPaste)
{
    // With text on the clipboard, an ordinary menu would offer Paste, so a disabled entry below is
    // not just the result of an empty clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    edit.setText(QStringLiteral("12"));
    // Cut, Copy and Delete need a selection to be enabled.
    edit.selectAll();
    // The caller owns the menu, so the pointer deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(TSetpointKeyFilter::CreateContextMenu(&edit));
    // Finds an entry by its object name, which does not depend on the language. It returns a
    // reference, so a missing entry has to throw; GoogleTest reports that as a failure, where
    // ASSERT could not be used in a function returning a value.
    auto entry = [&](const char *name) -> QAction & {
        QAction *action = menu->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            throw std::runtime_error(std::string("no menu entry ") + name);
        return *action;
    };
    EXPECT_FALSE(entry("edit-paste").isEnabled());
    for (const char *name : {"edit-cut", "edit-copy", "edit-delete", "select-all"})
        EXPECT_TRUE(entry(name).isEnabled()) << name;
    EXPECT_FALSE(entry("edit-redo").isEnabled());

    entry("edit-copy").trigger();
    // Copy has replaced the "45" put there at the start with the selected text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12");
    entry("edit-delete").trigger();
    EXPECT_EQ(edit.text(), "");
    // The menu's entries act on the field, not through the key handler.
    EXPECT_TRUE(asked.empty());
    // With this policy Qt shows no menu of its own but signals the request, so the standard menu
    // with its working Paste does not open.
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(FilteredFieldTest, ContextMenuOfAnEmptyFieldOffersNothingToCopy)
{
    std::unique_ptr<QMenu> menu(TSetpointKeyFilter::CreateContextMenu(&edit));
    for (const char *name :
         {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"}) {
        const QAction *action = menu->findChild<QAction *>(QString::fromLatin1(name));
        // Stops before a null pointer is used on the next line, and tells an entry that is missing
        // from one that is disabled.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
}

} // namespace
