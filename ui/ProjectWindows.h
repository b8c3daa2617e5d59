// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every window of the program, created at start in the order the program needs (the main
// window first, the port dialog last) and destroyed in reverse at the end.

#include "ui/About.h"
#include "ui/Measurements.h"
#include "ui/Message1.h"
#include "ui/Querying1.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/recall1.h"
#include "ui/save1.h"

struct TProjectWindows
{
    TProjectWindows();

    TForm1 Form1;
    TQuerying Querying;
    Tsave save;
    Trecall recall;
    TForm2 Form2;
    TMessages Messages;
    TForm3 Form3;
    // Not a window: it makes the trend window when first asked.
    TMeasurements Measurements{Form1};
};
