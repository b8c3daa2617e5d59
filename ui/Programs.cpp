// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Programs.h"

#include "control/Init.h"
#include "ui/Measurements.h"
#include "ui/PanelText.h"
#include "ui/RulesPanel.h"
#include "ui/Unit1.h"
#include "ui/WindowStyle.h"

#include <QCoreApplication>
#include <QMessageBox>

TPrograms::TPrograms(TForm1 &main, TMeasurements &measurements)
    : main_(main), measurements_(measurements), ask_(AskStopProgramAndClose)
{
    connect(&main, &TForm1::ProgramRequested, this,
            [this] { RunHandler([this] { ShowWindow(); }); });
    connect(&runner_, &ProgramRunner::Changed, this, &TPrograms::RunnerChanged);
    connect(this, &TPrograms::ProgramTextChanged, &measurements, &TMeasurements::SetProgramText);
    // Direct: the program has ended when the rule switches the output off, so that the switch-off
    // is the rule's alone and no pause for a manual change comes of it.
    connect(&measurements.Rules(), &TRuleMonitor::Tripped, &runner_, &ProgramRunner::StopOnTrip,
            Qt::DirectConnection);
    main.SetCloseGuard([this] { return MayClose(); });
    connect(&main, &TForm1::Closing, this, [this] {
        if (window_)
            window_->hide();
    });
}

TPrograms::~TPrograms()
{
    main_.SetCloseGuard(nullptr);
}

void TPrograms::ShowWindow()
{
    if (!window_) {
        window_ = std::make_unique<TProgramWindow>(runner_);
        // The window, and the panel with it, goes before the monitor the panel refers to.
        window_->SetRulesPanel(new TRulesPanel(measurements_.Rules()));
        PlaceBeside(window_.get(), &main_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TPrograms::RunnerChanged()
{
    const std::string &text = runner_.Text();
    if (FrontPanelSet())
        Panel().SetStatusText(StatusPanel::Panel1, text);
    emit ProgramTextChanged(PanelText(text));
}

bool TPrograms::MayClose()
{
    if (runner_.CurrentState() == ProgramRunner::State::Idle)
        return true;
    if (!ask_(&main_))
        return false;
    // Before the shutdown begins, while the end choice can still go out.
    runner_.StopForClosing();
    return true;
}

bool AskStopProgramAndClose(QWidget *parent)
{
    return QMessageBox::question(
               parent, QCoreApplication::translate("TPrograms", "Program"),
               QCoreApplication::translate("TPrograms", "A program is running. Stop it and close?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
