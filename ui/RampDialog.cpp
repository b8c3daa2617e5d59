// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RampDialog.h"

#include "control/Init.h"
#include "control/Numbers.h"
#include "ui/PanelText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {

// Collects a ramp from a form, refuses OK until the fields in use parse, and hands the result to a
// callback. Pressing OK runs accept, which tries Read and either shows its reason in the dialog or
// lets the dialog finish. AskRamp then reads the fields again on the accepted signal and passes
// the ramp on. Errors travel as text, with an empty string meaning success.
bool ReadNumber(const QLineEdit &edit, const char *name, double &value, std::string &why)
{
    // Blanks around the number are dropped first, and an infinity or NaN counts as no number, so
    // later arithmetic gets finite values.
    if (TryStrToFloat(edit.text().trimmed().toStdString(), value) && std::isfinite(value))
        return true;
    // Both values go into one arg call, so a "%2" typed by the user is shown as typed and not
    // taken for a placeholder. The field name arrives as a marked literal and is translated here.
    why = QCoreApplication::translate("TRampDialog", "%1 \"%2\" is not a number")
              .arg(QCoreApplication::translate("TRampDialog", name), edit.text())
              .toStdString();
    return false;
}

} // namespace

TRampDialog::TRampDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RampDialog"));
    setWindowTitle(tr("Ramp"));
    auto *form = new QFormLayout(this);
    // Returns the widget with its own type, so one expression can create it, name it and assign it
    // to its member.
    const auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    channel_ = named(new QComboBox(this), "RampChannel");
    channel_->addItems({QStringLiteral("CH1"), QStringLiteral("CH2")});
    quantity_ = named(new QComboBox(this), "RampQuantity");
    quantity_->addItems({tr("Voltage"), tr("Current")});
    from_ = named(new QLineEdit(this), "RampFrom");
    to_ = named(new QLineEdit(this), "RampTo");
    byRows_ = named(new QRadioButton(tr("Number of steps"), this), "RampByRows");
    rows_ = named(new QSpinBox(this), "RampRows");
    // At least two rows, so that From and To can each have one.
    rows_->setRange(2, kMaxRampRows);
    rows_->setValue(10);
    bySize_ = named(new QRadioButton(tr("Step size"), this), "RampBySize");
    size_ = named(new QLineEdit(this), "RampStepSize");
    dwell_ = named(new QLineEdit(QStringLiteral("1"), this), "RampDwell");
    problem_ = named(new QLabel(this), "RampProblem");
    // The two radio buttons share this dialog as parent, which makes them exclusive: checking one
    // clears the other, and Read needs to look at byRows_ only.
    byRows_->setChecked(true);
    auto *buttons = named(
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "RampButtons");

    form->addRow(tr("Channel"), channel_);
    form->addRow(tr("Setpoint"), quantity_);
    form->addRow(tr("From"), from_);
    form->addRow(tr("To"), to_);
    form->addRow(byRows_, rows_);
    form->addRow(bySize_, size_);
    form->addRow(tr("Dwell per step (s)"), dwell_);
    form->addRow(problem_);
    form->addRow(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TRampDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRampDialog::reject);
}

// Fills a local ramp and copies it out only at the end, so on failure the caller's ramp is
// untouched. Fields are checked from top to bottom and the first bad one gives the reason.
std::string TRampDialog::Read(Ramp &ramp) const
{
    Ramp read;
    read.channel = channel_->currentIndex();
    // Depends on the order of addItems in the constructor: index 0 is Voltage, 1 is Current.
    read.voltage = quantity_->currentIndex() == 0;
    std::string why;
    double dwell = 0;
    if (!ReadNumber(*from_, QT_TRANSLATE_NOOP("TRampDialog", "From"), read.from, why) ||
        !ReadNumber(*to_, QT_TRANSLATE_NOOP("TRampDialog", "To"), read.to, why))
        return why;
    // Only the chosen way is read: with "Number of steps" checked, stray text in the step size
    // field does not block OK, and stepSize keeps its default.
    if (byRows_->isChecked()) {
        read.rows = rows_->value();
    } else {
        double size = 0;
        if (!ReadNumber(*size_, QT_TRANSLATE_NOOP("TRampDialog", "Step size"), size, why))
            return why;
        read.stepSize = size;
    }
    if (!ReadNumber(*dwell_, QT_TRANSLATE_NOOP("TRampDialog", "Dwell"), dwell, why))
        return why;
    read.dwellMs = StepMsFromSeconds(dwell);
    ramp = read;
    return std::string();
}

// Setting the text in both cases also clears the reason left by an earlier try.
void TRampDialog::accept()
{
    Ramp ramp;
    const std::string why = Read(ramp);
    problem_->setText(PanelText(why));
    if (why.empty())
        QDialog::accept();
}

void AskRamp(QWidget *parent, RampChosen chosen)
{
    auto *dialog = new TRampDialog(parent);
    // Nobody keeps a pointer to the dialog, so it deletes itself once closed, whether by OK or
    // Cancel.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The callback is moved into the connection and so lives as long as the dialog; Cancel emits
    // rejected, so chosen is not called.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen = std::move(chosen)] {
        Ramp ramp;
        if (dialog->Read(ramp).empty())
            RunHandler([&] { chosen(ramp); });
    });
    // open(), not exec(): a dialog opened inside a wait must not hold that wait until it closes.
    dialog->open();
}
