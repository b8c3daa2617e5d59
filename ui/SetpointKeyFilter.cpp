// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetpointKeyFilter.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

// Puts a handler in front of a line edit: each typed character goes to it first, and its answer
// decides whether the edit sees the key press. Other ways for text to get in are closed, namely
// input methods, drops, the paste keys, the middle button and the menu's Paste. The edit's own
// context menu is replaced by one built on request. The filter is a child of the edit and goes
// with it.
TSetpointKeyFilter::TSetpointKeyFilter(QLineEdit *edit, KeyHandler handler)
    : QObject(edit), edit_(edit), handler_(std::move(handler))
{
    edit_->installEventFilter(this);
    edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit_->setAcceptDrops(false);
    // Makes the edit emit a signal instead of opening its standard menu, whose Paste could be
    // used.
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit_, &QLineEdit::customContextMenuRequested, this,
            &TSetpointKeyFilter::ShowContextMenu);
}

// 0 means no character, and the handler is not asked. Ctrl+V gives 22, the distance from A to V
// plus one. Other keys give the first code point of their text; arrow keys have none.
char32_t TSetpointKeyFilter::TypedCharacter(const QKeyEvent &event)
{
    const int key = event.key();
    // These keys can carry a text such as a tab, yet they edit or move the focus, so they count as
    // typing nothing.
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0;
    default: break;
    }
    // Ctrl+letter types its control character whatever text the platform attaches to it, so
    // that Ctrl+V, Ctrl+X and Ctrl+Z reach the handler as characters it can refuse.
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    const QList<uint> text = event.text().toUcs4();
    return text.isEmpty() ? 0 : static_cast<char32_t>(text.front());
}

// The enabled states are taken once, at creation, so a menu is valid only for the moment it is
// opened; the caller sees to its deletion.
QMenu *TSetpointKeyFilter::CreateContextMenu(QLineEdit *edit)
{
    auto *menu = new QMenu(edit);
    const bool writable = !edit->isReadOnly();
    const bool selected = edit->hasSelectedText();
    // The text after the tab is only displayed as a shortcut; no key is bound to the action.
    // UnknownKey yields an empty text, leaving the name alone.
    auto add = [menu](const char *name, const QString &text, QKeySequence::StandardKey key,
                      bool enabled) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(shortcut.isEmpty() ? text : text + '\t' + shortcut);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    connect(add("edit-undo", tr("&Undo"), QKeySequence::Undo, writable && edit->isUndoAvailable()),
            &QAction::triggered, edit, &QLineEdit::undo);
    connect(add("edit-redo", tr("&Redo"), QKeySequence::Redo, writable && edit->isRedoAvailable()),
            &QAction::triggered, edit, &QLineEdit::redo);
    menu->addSeparator();
    connect(add("edit-cut", tr("Cu&t"), QKeySequence::Cut, writable && selected),
            &QAction::triggered, edit, &QLineEdit::cut);
    connect(add("edit-copy", tr("&Copy"), QKeySequence::Copy, selected), &QAction::triggered, edit,
            &QLineEdit::copy);
    // Pasted text would reach the field without passing the key handler.
    add("edit-paste", tr("&Paste"), QKeySequence::Paste, false);
    connect(add("edit-delete", tr("Delete"), QKeySequence::UnknownKey, writable && selected),
            &QAction::triggered, edit, [edit] { edit->del(); });
    menu->addSeparator();
    connect(add("select-all", tr("Select All"), QKeySequence::SelectAll, !edit->text().isEmpty()),
            &QAction::triggered, edit, &QLineEdit::selectAll);
    return menu;
}

// Returning true swallows the event, false passes it on to the edit.
bool TSetpointKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const char32_t key = TypedCharacter(*keyEvent);
        if (key == 0)
            return keyEvent->matches(QKeySequence::Paste); // Shift+Insert types nothing
        // Inverted: the handler returns true to let the character through.
        return !handler_(key);
    }
    // The second of two quick presses arrives as a double click, so that type is listed too.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The middle button pastes the X11 selection.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default: return false;
    }
}

void TSetpointKeyFilter::ShowContextMenu(const QPoint &position)
{
    QMenu *menu = CreateContextMenu(edit_);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(edit_->mapToGlobal(position));
}
