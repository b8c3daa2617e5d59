// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProjectWindows.h"

TProjectWindows::TProjectWindows() : Form3(Form1.Comm())
{
    Form1.SetWindows(&Querying, &save, &recall, &Form2, &Messages, &Form3);
}
