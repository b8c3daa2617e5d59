// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Sets the names and descriptions that assistive technology reads, and gives marked windows the
// dialog role. ReportAsDialog marks a window with this property, and DialogInterface, a factory
// called by Qt, looks for the mark.
constexpr char kDialogProperty[] = "psuAccessibleDialog";

// Returning nullptr leaves the object to Qt's other factories, so unmarked widgets keep their
// usual role.
QAccessibleInterface *DialogInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && widget->property(kDialogProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void Describe(QWidget *widget, const QString &name, const QString &description)
{
    widget->setAccessibleName(name);
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void ReportAsDialog(QWidget *window)
{
    // The static initialiser installs the factory once, however many windows are marked.
    static const bool installed = [] {
        QAccessible::installFactory(DialogInterface);
        return true;
    }();
    (void)installed;
    window->setProperty(kDialogProperty, true);
}
