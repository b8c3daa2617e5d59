// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What assistive technology reads of the windows: a name and a description for each control,
// and the dialog role for the secondary windows, which are plain top-level widgets here.

#include <QString>

class QWidget;

void Describe(QWidget *widget, const QString &name, const QString &description = QString());
// Reports a top-level window as a dialog on the accessibility bus; how it is shown, and what
// it disables while shown, stay as they are.
void ReportAsDialog(QWidget *window);
