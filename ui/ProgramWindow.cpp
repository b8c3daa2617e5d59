// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramWindow.h"

#include "control/Init.h"
#include "program/ProgramCsv.h"
#include "program/ProgramStatus.h"
#include "program/StepValidation.h"
#include "ui/PanelText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Turns a table of typed cells into a Program, hands it to the runner and mirrors the runner's
// state back into the widgets. Cells travel as ProgramRowCells: typing, a file or a ramp fills the
// table, Rows reads it, and StepsFromRows makes steps of it for starting and saving. The runner's
// Changed signal leads to FollowRunner, which sets buttons, editing, highlight and times. Two
// timers cover what no signal tells: one looks for a new output mode while the window is shown,
// the other refreshes the time left while the runner is not idle. Refusals end in the problem
// label.
const QString kFilter = QStringLiteral("CSV (*.csv)");

// The object name lets the button be found with findChild or a style sheet whatever language its
// text is in; parent owns the button.
QPushButton *Button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Wrapped, so that a long refusal or file path grows downwards instead of forcing the window
// wider.
QLabel *Label(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// Whether mode lets the user set column: channel 2 follows channel 1 in parallel (both of its
// setpoints) and in series (its voltage), as StepRejection says.
bool Offered(OutputMode mode, int column)
{
    // The enumerators double as table column numbers, so a plain column index converts directly.
    const auto c = static_cast<ProgramColumn>(column);
    if (mode == OutputMode::Parallel)
        return c != ProgramColumn::Volts2 && c != ProgramColumn::Amps2;
    if (mode == OutputMode::Series)
        return c != ProgramColumn::Volts2;
    return true;
}

// The output column's choice, StepOutput as a number, beside the words it shows.
constexpr int kOutputRole = Qt::UserRole;

// The item carries the choice twice: the words for the eye and the number under kOutputRole. Rows
// reads the number, so the words may change with the language.
QTableWidgetItem *OutputItem(StepOutput output)
{
    auto *item = new QTableWidgetItem(StepOutputText(output));
    item->setData(kOutputRole, static_cast<int>(output));
    return item;
}

// The output column is a combo box only while a cell of it is edited: a widget in every row
// would take seconds to make for a long program, with the panel held meanwhile.
class OutputDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ProgramOutput"));
        // The list has to follow StepOutput's numeric order, because setEditorData and
        // setModelData use the combo box index as the enumerator's value.
        for (StepOutput o : {StepOutput::Unchanged, StepOutput::On, StepOutput::Off})
            box->addItem(StepOutputText(o));
        // A choice made is taken at once, as a combo box in the cell would.
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] {
            // createEditor is const but the delegate's signals are not, hence the cast. Commit
            // comes before close: the view answers the commit by calling setModelData, which still
            // needs the editor.
            auto *self = const_cast<OutputDelegate *>(this);
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(kOutputRole).toInt());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        const int choice = static_cast<QComboBox *>(editor)->currentIndex();
        // Both roles are written together; with the number alone the cell would go on showing the
        // old words, and with the words alone Rows would read the old choice.
        model->setData(index, choice, kOutputRole);
        model->setData(index, StepOutputText(static_cast<StepOutput>(choice)), Qt::DisplayRole);
    }
};

} // namespace

TProgramWindow::TProgramWindow(ProgramRunner &runner, QWidget *parent)
    : QWidget(parent), runner_(runner)
{
    setObjectName(QStringLiteral("Program"));
    setWindowTitle(tr("Program"));
    // The widgets must exist before FollowRunner below, which writes to them at once.
    Build();
    mode_ = HeldOutputMode();
    // Only the interval is set here; showEvent starts the timer and hideEvent stops it.
    modeWatch_.setInterval(200);
    connect(&modeWatch_, &QTimer::timeout, this, [this] {
        if (HeldOutputMode() != mode_)
            RunHandler([this] { FollowMode(); });
    });
    timeWatch_.setInterval(250);
    connect(&timeWatch_, &QTimer::timeout, this, [this] { ShowTimeLeft(); });
    connect(&runner_, &ProgramRunner::Changed, this, [this] { FollowRunner(); });
    // Changed reports later changes only, so the buttons and texts are brought in line with the
    // runner's present state once by hand.
    FollowRunner();
}

void TProgramWindow::Build()
{
    auto *layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, kProgramColumns, this);
    table_->setObjectName(QStringLiteral("ProgramTable"));
    table_->setHorizontalHeaderLabels(
        {tr("Duration (s)"), tr("CH1 V"), tr("CH1 A"), tr("CH2 V"), tr("CH2 A"), tr("Output")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A view does not take ownership of its delegate; the table as parent deletes it.
    table_->setItemDelegateForColumn(static_cast<int>(ProgramColumn::Output),
                                     new OutputDelegate(table_));
    // Room for some rows before it scrolls; it takes what the window grows by.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             6 * table_->verticalHeader()->defaultSectionSize());
    layout->addWidget(table_, 3);

    auto *rows = new QHBoxLayout;
    addRow_ = Button(tr("Add row"), "ProgramAddRow", this);
    removeRow_ = Button(tr("Remove row"), "ProgramRemoveRow", this);
    ramp_ = Button(tr("Ramp\u2026"), "ProgramRamp", this);
    open_ = Button(tr("Open\u2026"), "ProgramOpen", this);
    save_ = Button(tr("Save\u2026"), "ProgramSave", this);
    for (QPushButton *b : {addRow_, removeRow_, ramp_, open_, save_})
        rows->addWidget(b);
    rows->addStretch();
    layout->addLayout(rows);

    auto *repeat = new QHBoxLayout;
    repeat->addWidget(new QLabel(tr("Repeat"), this));
    repeat_ = new QSpinBox(this);
    repeat_->setObjectName(QStringLiteral("ProgramRepeat"));
    // The lowest count is 1 because ReadProgram uses a repeat of 0 for until stopped.
    repeat_->setRange(1, 1000000);
    repeat_->setSuffix(tr(" times"));
    repeat->addWidget(repeat_);
    untilStopped_ = new QCheckBox(tr("until stopped"), this);
    untilStopped_->setObjectName(QStringLiteral("ProgramUntilStopped"));
    repeat->addWidget(untilStopped_);
    repeat->addSpacing(16);
    repeat->addWidget(new QLabel(tr("At the end:"), this));
    end_ = new QComboBox(this);
    end_->setObjectName(QStringLiteral("ProgramEnd"));
    // The order matters: ReadProgram takes index 0 as output off and the other as leaving the
    // output alone.
    end_->addItems({tr("Output off"), tr("Leave as it is")});
    repeat->addWidget(end_);
    repeat->addStretch();
    layout->addLayout(repeat);

    auto *run = new QHBoxLayout;
    start_ = Button(tr("Start"), "ProgramStart", this);
    pause_ = Button(tr("Pause"), "ProgramPause", this);
    resume_ = Button(tr("Resume"), "ProgramResume", this);
    stop_ = Button(tr("Stop"), "ProgramStop", this);
    for (QPushButton *b : {start_, pause_, resume_, stop_})
        run->addWidget(b);
    run->addStretch();
    layout->addLayout(run);

    stepLeft_ = Label("ProgramStepLeft", this);
    programLeft_ = Label("ProgramTimeLeft", this);
    runnerText_ = Label("ProgramText", this);
    problem_ = Label("ProgramProblem", this);
    for (QLabel *l : {stepLeft_, programLeft_, runnerText_, problem_})
        layout->addWidget(l);

    // The rules last: they may be armed with or without a program.
    auto *rules = new QGroupBox(tr("Stop rules"), this);
    rulesArea_ = new QVBoxLayout(rules);
    layout->addWidget(rules);

    connect(addRow_, &QPushButton::clicked, this, [this] { RunHandler([this] { AddRow(); }); });
    connect(removeRow_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { RemoveRow(); }); });
    connect(ramp_, &QPushButton::clicked, this, [this] { RunHandler([this] { AskForRamp(); }); });
    connect(open_, &QPushButton::clicked, this, [this] { RunHandler([this] { OpenFile(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveFile(); }); });
    // Until stopped makes the count meaningless, so the box is greyed out; FollowRunner applies
    // the same rule when a program ends.
    connect(untilStopped_, &QCheckBox::toggled, repeat_, &QSpinBox::setDisabled);
    connect(start_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { StartProgram(); }); });
    connect(pause_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { runner_.Pause(); }); });
    connect(resume_, &QPushButton::clicked, this,
            [this] { RunHandler([this] { runner_.Resume(); }); });
    connect(stop_, &QPushButton::clicked, this, [this] { RunHandler([this] { runner_.Stop(); }); });
    resize(700, 720);
}

// Replaces the default dialogs AskOpenFile and AskSaveFile; OpenFile and SaveFile call whatever is
// held here.
void TProgramWindow::SetFileChoosers(OpenFileChooser open, SaveFileChooser save)
{
    askOpen_ = std::move(open);
    askSave_ = std::move(save);
}

void TProgramWindow::SetRulesPanel(QWidget *panel)
{
    // Changing a widget's parent hides it, so it has to be shown again explicitly below.
    panel->setParent(this);
    rulesArea_->addWidget(panel);
    panel->show();
}

// ---- Rows -------------------------------------------------------------------------------------

std::vector<ProgramRowCells> TProgramWindow::Rows() const
{
    std::vector<ProgramRowCells> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const auto text = [&](ProgramColumn c) {
            // A cell that was never given an item yields a null pointer and counts as blank.
            const QTableWidgetItem *item = table_->item(r, static_cast<int>(c));
            return item ? item->text() : QString();
        };
        ProgramRowCells cells;
        cells.duration = text(ProgramColumn::Duration);
        cells.volts1 = text(ProgramColumn::Volts1);
        cells.amps1 = text(ProgramColumn::Amps1);
        cells.volts2 = text(ProgramColumn::Volts2);
        cells.amps2 = text(ProgramColumn::Amps2);
        // Without an item the row keeps the default, StepOutput::Unchanged.
        if (const QTableWidgetItem *output =
                table_->item(r, static_cast<int>(ProgramColumn::Output)))
            cells.output = static_cast<StepOutput>(output->data(kOutputRole).toInt());
        rows.push_back(cells);
    }
    return rows;
}

void TProgramWindow::SetRows(const std::vector<ProgramRowCells> &rows)
{
    // All rows made at once: inserted one by one, each insertion moves every row after it.
    table_->setRowCount(0);
    // The new rows hold no items until FillRow gives them some.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table_->rowCount(); ++row)
        FillRow(row, rows[static_cast<size_t>(row)]);
}

void TProgramWindow::InsertRow(int row, const ProgramRowCells &cells)
{
    table_->insertRow(row);
    FillRow(row, cells);
}

// Expects the row to exist already. The table owns the items and deletes the ones they replace, so
// a row can be filled again.
void TProgramWindow::FillRow(int row, const ProgramRowCells &cells)
{
    // In the order of columns 0 to 4, since the loop uses the index as the column.
    const QString texts[] = {cells.duration, cells.volts1, cells.amps1, cells.volts2, cells.amps2};
    for (int c = 0; c < 5; ++c)
        table_->setItem(row, c, new QTableWidgetItem(texts[c]));
    table_->setItem(row, static_cast<int>(ProgramColumn::Output), OutputItem(cells.output));
    // Last, because fresh items start out editable and the output mode may forbid some of them.
    OfferCells(row);
}

std::optional<RowProblem> TProgramWindow::ReadProgram(Program &program) const
{
    // Filled apart and moved over only on success, so the caller's program is untouched when a row
    // is refused.
    Program read;
    if (std::optional<RowProblem> problem = StepsFromRows(Rows(), read.steps))
        return problem;
    // With 5 in the box, the program gets 5 passes, or 0 when until stopped is ticked.
    read.repeat = untilStopped_->isChecked() ? 0 : repeat_->value();
    read.end = end_->currentIndex() == 0 ? EndChoice::OutputOff : EndChoice::LeaveAsIs;
    program = std::move(read);
    return std::nullopt;
}

void TProgramWindow::AddRow()
{
    // Below the selected row, else at the end; a new step lasts a second and changes nothing.
    const int current = table_->currentRow();
    ProgramRowCells cells;
    cells.duration = QStringLiteral("1");
    // currentRow is -1 when no cell is current. With row 2 current the new row becomes row 3;
    // without one in a table of 5 it becomes row 5, the end.
    InsertRow(current >= 0 ? current + 1 : table_->rowCount(), cells);
}

void TProgramWindow::RemoveRow()
{
    // Without a current row the last one goes, and an empty table is left as it is.
    const int current = table_->currentRow();
    if (current >= 0)
        table_->removeRow(current);
    else if (table_->rowCount() > 0)
        table_->removeRow(table_->rowCount() - 1);
}

void TProgramWindow::AskForRamp()
{
    // The ramp comes back through the callback, and AppendRamp does the checking.
    askRamp_(this, [this](const Ramp &ramp) { AppendRamp(ramp); });
}

void TProgramWindow::AppendRamp(const Ramp &ramp)
{
    // Asked again here although the button is disabled during a run: a program may have started
    // between the click and the chooser's answer.
    if (runner_.CurrentState() != ProgramRunner::State::Idle) {
        ShowProblem(tr("Ramp not added: a program is running"));
        return;
    }
    std::vector<ProgramStep> steps;
    // A non-empty text is the reason for refusal, and then no row is added.
    const std::string why = MakeRamp(ramp, steps);
    if (!why.empty()) {
        ShowProblem(why);
        return;
    }
    ShowProblem(std::string());
    // Rows are added in one go and then filled: 4 rows and a ramp of 10 steps make 14 rows, with
    // the ramp in rows 4 to 13.
    const int first = table_->rowCount();
    table_->setRowCount(first + static_cast<int>(steps.size()));
    for (size_t k = 0; k < steps.size(); ++k)
        FillRow(first + static_cast<int>(k), RowFromStep(steps[k]));
}

// ---- Cells the mode offers --------------------------------------------------------------------

void TProgramWindow::FollowMode()
{
    // Stored first, because OfferCells judges by mode_; the timer also compares against it to
    // notice the next change.
    mode_ = HeldOutputMode();
    for (int r = 0; r < table_->rowCount(); ++r)
        OfferCells(r);
}

void TProgramWindow::OfferCells(int row)
{
    // Columns 1 to 4 are the setpoints. Duration and output do not depend on the mode and stay as
    // they are.
    for (int c = 1; c < 5; ++c)
        SetCellOffered(row, c, Offered(mode_, c));
}

void TProgramWindow::SetCellOffered(int row, int column, bool offered)
{
    QTableWidgetItem *item = table_->item(row, column);
    if (!item)
        return;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // A withdrawn cell keeps its text and its selectable flag, so Rows still reads it and the
    // setpoint reappears for editing when the mode allows it again.
    item->setFlags(offered ? item->flags() | flags
                           : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsEditable));
}

void TProgramWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The mode may have changed while the window was hidden and its timer stood still, so it is
    // read at once instead of after the first interval.
    FollowMode();
    modeWatch_.start();
}

void TProgramWindow::hideEvent(QHideEvent *event)
{
    modeWatch_.stop();
    QWidget::hideEvent(event);
}

// ---- Files ------------------------------------------------------------------------------------

void TProgramWindow::OpenFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or not exist; the home folder serves then.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    askOpen_(this, tr("Open program\u2026"), folder, kFilter, [this](const QString &path) {
        // The size limit goes along with the request, and the outcome, bytes or a reason, arrives
        // later in FileRead.
        ReadFileInBackground(path, static_cast<qint64>(kMaxProgramFileBytes), this,
                             [this, path](const QByteArray &bytes, const QString &reason) {
                                 FileRead(path, bytes, reason);
                             });
    });
}

void TProgramWindow::FileRead(const QString &path, const QByteArray &bytes, const QString &reason)
{
    if (!reason.isEmpty()) {
        ShowProblem(tr("Cannot read %1: %2").arg(path, reason));
        return;
    }
    // The file was read in the background, so a program may have started meanwhile; its rows must
    // not be replaced under it.
    if (runner_.CurrentState() != ProgramRunner::State::Idle) {
        ShowProblem(tr("Not opened: a program is running"));
        return;
    }
    std::vector<ProgramStep> steps;
    // The file is judged by the mode held now, not the one held when the dialog opened.
    const std::string why = ReadProgramCsv(bytes.toStdString(), HeldOutputMode(), steps);
    if (!why.empty()) {
        ShowProblem(why);
        return;
    }
    ShowProblem(std::string());
    // The table is touched only after the whole file was accepted, so a refused file leaves the
    // old rows. Cells show the numbers as RowFromStep writes them, not the file's own spelling.
    std::vector<ProgramRowCells> rows;
    for (const ProgramStep &step : steps)
        rows.push_back(RowFromStep(step));
    SetRows(rows);
}

void TProgramWindow::SaveFile()
{
    std::vector<ProgramStep> steps;
    // Saving needs only cells that read as numbers; the check against the output mode is left to
    // StartProgram. The repeat count and the end choice are not part of what is written.
    if (const std::optional<RowProblem> problem = StepsFromRows(Rows(), steps)) {
        ShowProblem(tr("Not saved: %1").arg(PanelText(problem->Text())));
        return;
    }
    ShowProblem(std::string());
    // Made before the path is asked for and captured by value, so edits during the dialog do not
    // reach the file.
    const QByteArray bytes = QByteArray::fromStdString(WriteProgramCsv(steps));
    askSave_(this, tr("Save program\u2026"),
             DocumentsFileNow(QStringLiteral("psupanel-program"), QStringLiteral("csv")), kFilter,
             [this, bytes](const QString &path) {
                 WriteFileInBackground(path, bytes, this, [this, path](const QString &reason) {
                     ShowProblem(tr("Cannot write %1: %2").arg(path, reason));
                 });
             });
}

// ---- Running ----------------------------------------------------------------------------------

void TProgramWindow::StartProgram()
{
    Program program;
    // Two checks in turn: the cells must read as numbers before FirstBadRow can compare the steps
    // with the output mode.
    std::optional<RowProblem> problem = ReadProgram(program);
    if (!problem)
        problem = FirstBadRow(program.steps, HeldOutputMode());
    if (problem) {
        // Problems count rows from 1 and the table from 0, so row 2 selects table row 1. A problem
        // with row 0 selects nothing.
        if (problem->row > 0)
            table_->selectRow(static_cast<int>(problem->row) - 1);
        ShowProblem(tr("Program not started: %1").arg(PanelText(problem->Text())));
        return;
    }
    ShowProblem(std::string());
    // The runner can still refuse; its own text then gives the reason.
    if (!runner_.Start(program))
        ShowProblem(runner_.Text());
}

void TProgramWindow::FollowRunner()
{
    const ProgramRunner::State state = runner_.CurrentState();
    const bool idle = state == ProgramRunner::State::Idle;
    start_->setEnabled(idle);
    pause_->setEnabled(state == ProgramRunner::State::Running);
    resume_->setEnabled(state == ProgramRunner::State::Paused);
    stop_->setEnabled(!idle);
    // Save is left out because it only reads the table, so it works during a run too.
    for (QWidget *w : std::initializer_list<QWidget *>{addRow_, removeRow_, ramp_, open_, repeat_,
                                                       untilStopped_, end_})
        w->setEnabled(idle);
    // Corrects the loop above, which has just enabled the count even when until stopped is ticked.
    repeat_->setEnabled(idle && !untilStopped_->isChecked());
    // Editing is barred through the triggers, leaving the item flags to OfferCells, so the mode's
    // choice of cells survives a run.
    table_->setEditTriggers(idle ? QAbstractItemView::DoubleClicked |
                                       QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
    Highlight(idle ? -1 : static_cast<int>(runner_.CurrentStep()));

    ShowTimeLeft();
    // A timer already running is not started again, since that would restart its interval and
    // frequent changes could keep putting off the tick.
    if (idle)
        timeWatch_.stop();
    else if (!timeWatch_.isActive())
        timeWatch_.start();
    runnerText_->setText(PanelText(runner_.Text()));
}

void TProgramWindow::Highlight(int row)
{
    // The same row again needs no painting, and the view is not pulled back if the user has
    // scrolled away during the step.
    if (row == runningRow_)
        return;
    const QBrush running = palette().brush(QPalette::Highlight);
    const QBrush runningText = palette().brush(QPalette::HighlightedText);
    // Going from row 2 to row 3 clears 2 and paints 3. The bounds test skips -1, which stands for
    // no row, and a row the table no longer has.
    for (int r : {runningRow_, row}) {
        if (r < 0 || r >= table_->rowCount())
            continue;
        for (int c = 0; c < 5; ++c) {
            if (QTableWidgetItem *item = table_->item(r, c)) {
                // An empty brush gives the cell back its default colours.
                item->setBackground(r == row ? running : QBrush());
                item->setForeground(r == row ? runningText : QBrush());
            }
        }
    }
    runningRow_ = row;
    // The running row in view, however long the program.
    if (row >= 0 && row < table_->rowCount())
        table_->scrollTo(table_->model()->index(row, 0));
}

void TProgramWindow::ShowTimeLeft()
{
    // No value means there is no time to show, and both labels are blanked. A value without
    // programMs is a program that runs until stopped, so only its step has an end.
    const std::optional<ProgramRunner::TimeLeft> left = runner_.Left();
    stepLeft_->setText(
        left ? tr("Step: %1 left").arg(QString::fromStdString(TimeLeftText(left->stepMs)))
             : QString());
    programLeft_->setText(
        !left ? QString()
        : left->programMs
            ? tr("Program: %1 left").arg(QString::fromStdString(TimeLeftText(*left->programMs)))
            : tr("Program: until stopped"));
}

QString TProgramWindow::Problem() const
{
    return problem_->text();
}

// For texts from the program layer, which are English and pass through PanelText; the QString
// overload takes words already in the user's language.
void TProgramWindow::ShowProblem(const std::string &text)
{
    ShowProblem(PanelText(text));
}

void TProgramWindow::ShowProblem(const QString &text)
{
    problem_->setText(text);
}
