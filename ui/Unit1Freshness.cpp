// SPDX-License-Identifier: GPL-3.0-or-later
// A field of the main window whose value the supply has not confirmed for a while: greyed, its
// age told to assistive technology, and the dynamic property "stale" set on it.

#include "ui/Unit1.h"

#include <QLineEdit>
#include <QVariant>

namespace {

// The description the field has while it is current, kept on the field while it is not.
const char *const kCurrentDescription = "currentDescription";

} // namespace

void TForm1::SetFieldStale(Field field, bool stale, int ageSeconds)
{
    QLineEdit *edit = Edit[static_cast<size_t>(field)];
    if (!edit)
        return;
    const bool wasStale = edit->property("stale").toBool();
    if (stale && !wasStale) {
        edit->setProperty(kCurrentDescription, edit->accessibleDescription());
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
        edit->setPalette(palette);
    } else if (!stale && wasStale) {
        edit->setAccessibleDescription(edit->property(kCurrentDescription).toString());
        edit->setPalette(QPalette());
    }
    edit->setProperty("stale", stale);
    if (stale) {
        edit->setAccessibleDescription(tr("Not current: last reported %1 s ago. %2")
                                           .arg(ageSeconds)
                                           .arg(edit->property(kCurrentDescription).toString()));
    }
}
