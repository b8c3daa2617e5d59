// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program window: a table of steps, how often to run them and what to leave at the end, and
// Start, Pause, Resume and Stop of the one runner. A top-level window of its own, modeless: the
// main window and its dialogs stay as they are. While a program runs the table shows the running
// row and takes no edits; the cells the output mode does not let the user set are not offered.

#include "program/Program.h"
#include "program/ProgramRunner.h"
#include "ui/OpenFileChooser.h"
#include "ui/ProgramRows.h"
#include "ui/RampDialog.h"
#include "ui/SaveFileChooser.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

class TProgramWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TProgramWindow(ProgramRunner &runner, QWidget *parent = nullptr);

    void SetFileChoosers(OpenFileChooser open, SaveFileChooser save);
    void SetRampChooser(RampChooser chooser) { askRamp_ = std::move(chooser); }
    // Shows panel below the table; the window owns it from now on.
    void SetRulesPanel(QWidget *panel);

    std::vector<ProgramRowCells> Rows() const;
    void SetRows(const std::vector<ProgramRowCells> &rows);
    // The program the window describes, or the first row that is no program step.
    std::optional<RowProblem> ReadProgram(Program &program) const;
    // The row shown as running (0-based), or -1.
    int RunningRow() const { return runningRow_; }
    // What the window last refused or could not do, in words; empty when nothing was.
    QString Problem() const;

    void AddRow();
    void RemoveRow();
    void AskForRamp();
    // Appends the ramp's rows, or says why it cannot be made.
    void AppendRamp(const Ramp &ramp);
    void OpenFile();
    void SaveFile();
    void StartProgram();
    // Looks at the mode the supply holds and offers the cells it lets the user set.
    void FollowMode();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Build();
    void InsertRow(int row, const ProgramRowCells &cells);
    void FillRow(int row, const ProgramRowCells &cells);
    void SetCellOffered(int row, int column, bool offered);
    void OfferCells(int row);
    void ShowProblem(const std::string &text);
    void ShowProblem(const QString &text);
    void FileRead(const QString &path, const QByteArray &bytes, const QString &reason);
    // Buttons, highlight, texts and editing as the runner's state is.
    void FollowRunner();
    void Highlight(int row);
    void ShowTimeLeft();

    ProgramRunner &runner_;
    OpenFileChooser askOpen_ = AskOpenFile;
    SaveFileChooser askSave_ = AskSaveFile;
    RampChooser askRamp_ = AskRamp;
    OutputMode mode_ = OutputMode::Independent;
    int runningRow_ = -1;
    // The mode changes from many places (the radios, a recall, the supply's own status): the
    // window looks at it while shown.
    QTimer modeWatch_;
    // The runner says a change when its words change, which until stopped they do not each
    // second: the time left is looked at while a program runs.
    QTimer timeWatch_;

    QTableWidget *table_ = nullptr;
    QVBoxLayout *rulesArea_ = nullptr;
    QPushButton *addRow_ = nullptr;
    QPushButton *removeRow_ = nullptr;
    QPushButton *ramp_ = nullptr;
    QPushButton *open_ = nullptr;
    QPushButton *save_ = nullptr;
    QSpinBox *repeat_ = nullptr;
    QCheckBox *untilStopped_ = nullptr;
    QComboBox *end_ = nullptr;
    QPushButton *start_ = nullptr;
    QPushButton *pause_ = nullptr;
    QPushButton *resume_ = nullptr;
    QPushButton *stop_ = nullptr;
    QLabel *stepLeft_ = nullptr;
    QLabel *programLeft_ = nullptr;
    QLabel *runnerText_ = nullptr;
    QLabel *problem_ = nullptr;
};
