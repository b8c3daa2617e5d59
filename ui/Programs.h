// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step programs behind the main window's "Program…": the one runner, its window (made when
// first asked for), its words in status panel 1, a stop rule's trip ending the program, and the
// question before the panel closes on a program that has not ended.

#include "program/ProgramRunner.h"
#include "ui/ProgramWindow.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TForm1;
class TMeasurements;

class TPrograms : public QObject
{
    Q_OBJECT
public:
    // Asks whether to stop the program and close; true: yes. Tests answer it.
    using CloseQuestion = std::function<bool(QWidget *parent)>;

    TPrograms(TForm1 &main, TMeasurements &measurements);
    ~TPrograms() override;

    void ShowWindow();
    ProgramRunner &Runner() { return runner_; }
    TProgramWindow *Window() const { return window_.get(); }
    void SetCloseQuestion(CloseQuestion question) { ask_ = std::move(question); }

signals:
    // The runner's words changed (empty before the first start).
    void ProgramTextChanged(const QString &text);

private:
    void RunnerChanged();
    // The main window is to close: false keeps it open.
    bool MayClose();

    TForm1 &main_;
    TMeasurements &measurements_;
    CloseQuestion ask_;
    ProgramRunner runner_;
    std::unique_ptr<TProgramWindow> window_;
};

// "A program is running. Stop it and close?" in a question box, Yes or No.
bool AskStopProgramAndClose(QWidget *parent);
