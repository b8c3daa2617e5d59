// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FakePanel.h"

#include "control/Init.h"

#include <algorithm>

// Only these four fields, the ones the spinners belong to, start with a number; the others start
// empty.
FakePanel::FakePanel()
{
    for (Field f : {Field::Edit5, Field::Edit6, Field::Edit7, Field::Edit8})
        fields[static_cast<size_t>(f)] = "0.000";
}

std::string FakePanel::FieldText(Field field) const
{
    return fields[static_cast<size_t>(field)];
}

void FakePanel::SetFieldText(Field field, const std::string &text)
{
    fields[static_cast<size_t>(field)] = text;
    // The text now comes from the control code, so it no longer counts as typed by the user.
    edited[static_cast<size_t>(field)] = false;
}

void FakePanel::SetProgressPosition(int position)
{
    // Keeps the position in 0..100: 130 is stored as 100 and -5 as 0.
    progress = std::clamp(position, 0, 100);
}

void FakePanel::SetModelCaption(int model, const std::string &caption)
{
    modelCaptions[model] = caption;
}
