// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Guards a setpoint field so that every character that reaches it has passed a key handler:
// typed characters go through the handler and are discarded when it says so; paste by
// keyboard, by middle click, by dropping and through an input method is blocked, and the
// field's context menu offers every usual entry but Paste, which it shows disabled.

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QMenu;

class TSetpointKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Gets the typed character; returns false when it must be discarded.
    using KeyHandler = std::function<bool(char32_t key)>;

    TSetpointKeyFilter(QLineEdit *edit, KeyHandler handler);

    // The character a key press types, as a keyboard on the panel's home system reports it:
    // its text, or the control character of Ctrl+letter (Ctrl+V types 0x16). 0 for keys that
    // type nothing and for the keys that only edit or move (Delete, Tab), which pass untouched.
    static char32_t TypedCharacter(const QKeyEvent &event);
    // The field's context menu: Undo, Redo, Cut, Copy, Paste (always disabled), Delete and
    // Select All, enabled as the field's state allows. The caller owns the menu.
    static QMenu *CreateContextMenu(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowContextMenu(const QPoint &position);

    QLineEdit *edit_;
    KeyHandler handler_;
};
