// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Unit1.h"

#include "control/Init.h"
#include "ui/PanelChoice.h"
#include "ui/PanelText.h"
#include "ui/SetpointKeyFilter.h"
#include "ui/ToolbarImages.h"
#include "ui/UpDown.h"
#include "ui/WindowStyle.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Sizes in pixels; the panel is placed by hand with no layout, so they have to agree with each
// other. The three status panels end at 160 + 100 + 100 = 360, and the remote status label gets
// the remaining 680 - 360 - 2 = 318.
constexpr int kClientWidth = 680;
constexpr int kClientHeight = 487;
constexpr int kToolBarHeight = 29;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidths[] = {160, 100, 100};

// Index 1 is the caption while the bar is shown, with a mark in front, and index 0 the one while
// it is hidden. The View menu's handlers pick by that index. The strings are only marked for
// translation here; tr() looks them up when they are used.
const char *const kToolbarCaption[] = {QT_TRANSLATE_NOOP("TForm1", "Toolbar"),
                                       QT_TRANSLATE_NOOP("TForm1", "\u221AToolbar")};
const char *const kStatusBarCaption[] = {QT_TRANSLATE_NOOP("TForm1", "Status Bar"),
                                         QT_TRANSLATE_NOOP("TForm1", "\u221AStatus Bar")};

// The control code hands over std::string, which is read as UTF-8.
QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// The geometry is relative to the parent, so a label in a group box moves with its group.
QLabel *PlacedLabel(const QString &text, const QRect &geometry, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// The number in the object name is the field's enum value, which is also the field's index in
// Edit[].
QLineEdit *PlacedEdit(Field field, const QRect &geometry, int pixelSize, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("Edit%1").arg(static_cast<int>(field)));
    edit->setGeometry(geometry);
    edit->setFont(WindowFont(pixelSize));
    return edit;
}

// The model menu's item: the choice is offered again at the next start.
void ChooseModel(int k)
{
    // A model is remembered only when SelectModel reports Done; after any other outcome the saved
    // choice stays as it was.
    if (SelectModel(k).outcome == Outcome::Done)
        SavePanelModel(k);
}

} // namespace

// The order matters. The Build methods create the controls and fill the member pointers, and
// WireHandlers then connects them, so nothing set while building, such as the first radio's check,
// runs a handler. FormCreate comes last and disables what must wait for a connection. Most clicks
// afterwards go through RunHandler, either to the control functions or to a signal that asks for a
// dialog; the control code writes back through the setters at the end.
TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(WindowFont());
    setWindowIcon(ApplicationIcon());
    // Toolbar and status bar are shown and hidden from the View menu only.
    setContextMenuPolicy(Qt::NoContextMenu);

    BuildMenu();
    BuildToolBar();
    BuildStatusBar();
    BuildPanel();
    WireHandlers();
    DescribeControls();
    OrderTabs();

    // Done after BuildMenu, because the menu bar's height is taken from its size hint, which
    // depends on the items in it. The client height is added below it.
    MakeFixedWindow(this, kClientWidth, menuBar()->sizeHint().height() + kClientHeight, false);
    CentreOnDesktop(this);

    FormCreate();
}

// ---- Building ---------------------------------------------------------------------------------

void TForm1::BuildMenu()
{
    // Builds the menus and keeps a pointer to each action that is connected or recaptioned later.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The menu belongs to the window on every desktop, so the client area keeps its size.
    bar->setNativeMenuBar(false);

    QMenu *file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    StartLog1 = file->addAction(tr("Start log\u2026"));
    StartLog1->setObjectName(QStringLiteral("StartLog1"));
    StopLog1 = file->addAction(tr("Stop log"));
    StopLog1->setObjectName(QStringLiteral("StopLog1"));
    file->addSeparator();
    Exit1 = file->addAction(tr("E&xit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));

    QMenu *interfaceMenu = bar->addMenu(tr("&Interface"));
    interfaceMenu->setObjectName(QStringLiteral("Interface1"));
    QMenu *series = interfaceMenu->addMenu(tr("Series"));
    series->setObjectName(QStringLiteral("Series1"));
    const char *const names[] = {"TesmoA1", "TesmoB1", "TesmoC1"};
    // ModelItem is counted from 1 like the models, and names from 0, hence k - 1. SetModelCaption
    // can replace these captions later.
    for (int k = 1; k <= 3; ++k) {
        ModelItem[k] = series->addAction(QString::fromLatin1(ModelProfileFor(k).caption));
        ModelItem[k]->setObjectName(QString::fromLatin1(names[k - 1]));
    }
    RemoteControl1 = interfaceMenu->addAction(tr("Remote control\u2026"));
    RemoteControl1->setObjectName(QStringLiteral("RemoteControl1"));

    QMenu *view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("View1"));
    // Both bars start out shown, so their items start with the marked caption.
    oolbar1 = view->addAction(tr(kToolbarCaption[1]));
    oolbar1->setObjectName(QStringLiteral("oolbar1"));
    StatusBar2 = view->addAction(tr(kStatusBarCaption[1]));
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    Trend1 = view->addAction(tr("Trend"));
    Trend1->setObjectName(QStringLiteral("Trend1"));
    Program1 = view->addAction(tr("Program\u2026"));
    Program1->setObjectName(QStringLiteral("Program1"));

    QMenu *help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    About1 = help->addAction(tr("About"));
    About1->setObjectName(QStringLiteral("About1"));
}

void TForm1::BuildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(kToolBarHeight);
    ToolBar1->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    // The toolbar's own toggle action would hide the bar without updating the caption of the View
    // menu's item.
    ToolBar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // The image number is an index for ToolbarImage. The first button's icon is replaced later by
    // SetLinkImage.
    auto makeButton = [this](const char *name, int image, const char *hint) {
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(ToolbarImage(image));
        button->setAutoRaise(true);
        // Reached by Tab, not taken by a click.
        button->setFocusPolicy(Qt::TabFocus);
        if (hint)
            button->setToolTip(QString::fromLatin1(hint));
        ToolBar1->addWidget(button);
        return button;
    };
    ToolButton1 = makeButton("ToolButton1", 2, "link");
    ToolButton2 = makeButton("ToolButton2", 3, nullptr);
    ToolButton3 = makeButton("ToolButton3", 0, "COM");
}

void TForm1::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(kStatusBarHeight);
    // Panels of fixed width from the left edge, each a sunken box; placed by hand because the
    // status bar's own layout adds margins and separators of its own.
    int left = 0;
    // Each box is 2 pixels narrower than its share, which leaves a gap before the next. The left
    // edges come to 0, 160 and 260, with widths 158, 98 and 98. StatusLabel is indexed from 1, by
    // the value of StatusPanel.
    for (int panel = 1; panel <= 3; ++panel) {
        const int width = kStatusPanelWidths[panel - 1];
        auto *label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setGeometry(left, 0, width - 2, kStatusBarHeight);
        StatusLabel[panel] = label;
        left += width;
    }
    // The rest of the bar, shown only while remote clients may connect.
    RemoteStatus = new QLabel(StatusBar1);
    RemoteStatus->setObjectName(QStringLiteral("RemoteStatus"));
    RemoteStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RemoteStatus->setIndent(2);
    RemoteStatus->setGeometry(left, 0, kClientWidth - left - 2, kStatusBarHeight);
    // Hidden until SetRemoteStatus is given a text that is not empty.
    RemoteStatus->hide();
    setStatusBar(StatusBar1);
}

// Builds one channel's group box inside Panel1, which must exist already. The current readout is
// the field right after the voltage readout, and a setpoint pair p owns spinner UpDown[p] and
// field Edit[p + 4]. Channel 2 is built with Edit3 and pairs 3 and 4, so it gets readouts 3 and 4
// and setpoint fields 7 and 8.
QGroupBox *TForm1::BuildChannel(const QString &name, const QString &title, const QRect &geometry,
                                Field voltageReadout, int voltagePair, int currentPair)
{
    auto *group = new QGroupBox(title, Panel1);
    group->setObjectName(name);
    group->setGeometry(geometry);

    // Measured values: two large readouts under their labels, units beside them.
    const Field currentReadout = static_cast<Field>(static_cast<int>(voltageReadout) + 1);
    PlacedLabel(tr("Voltage"), QRect(16, 22, 100, 16), group);
    PlacedLabel(tr("Current"), QRect(160, 22, 100, 16), group);
    Edit[static_cast<int>(voltageReadout)] =
        PlacedEdit(voltageReadout, QRect(16, 40, 100, 41), 25, group);
    Edit[static_cast<int>(currentReadout)] =
        PlacedEdit(currentReadout, QRect(160, 40, 100, 41), 25, group);
    PlacedLabel(QStringLiteral("V"), QRect(122, 52, 12, 16), group);
    PlacedLabel(QStringLiteral("A"), QRect(266, 52, 12, 16), group);

    // Setpoints: the SET row, a field with its spinner per quantity.
    PlacedLabel(tr("SET"), QRect(4, 157, 24, 16), group);
    PlacedLabel(tr("Voltage"), QRect(29, 134, 87, 16), group);
    PlacedLabel(tr("Current"), QRect(173, 134, 87, 16), group);
    const int pairs[] = {voltagePair, currentPair};
    const int lefts[] = {29, 173};
    // First pass voltage, second current. For channel 2 the second pass has pair 4: field 8 at x =
    // 173, and spinner UpDown4 against its right edge at 173 + 70 = 243.
    for (int i = 0; i < 2; ++i) {
        const int pair = pairs[i];
        const Field field = static_cast<Field>(pair + 4);
        QLineEdit *edit = PlacedEdit(field, QRect(lefts[i], 152, 70, 26), 13, group);
        edit->setText(QStringLiteral("0.000"));
        Edit[pair + 4] = edit;
        auto *spinner = new TUpDown(group);
        spinner->setObjectName(QStringLiteral("UpDown%1").arg(pair));
        spinner->setGeometry(lefts[i] + 70, 152, 17, 25);
        spinner->SetRange(0, 32767);
        // Near the middle of the range. The position is not the setpoint: the handler is given
        // only the field and the direction of the click.
        spinner->SetPosition(16000);
        UpDown[pair] = spinner;
    }
    PlacedLabel(QStringLiteral("V"), QRect(122, 157, 12, 16), group);
    PlacedLabel(QStringLiteral("A"), QRect(266, 157, 12, 16), group);
    return group;
}

void TForm1::BuildPanel()
{
    // The panel is made first because every group box and button below is its child. Disabling it
    // therefore disables all of them at once, which FormCreate and SetPanel1Enabled rely on.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1 = panel;
    setCentralWidget(Panel1);

    auto *outMode = new QGroupBox(tr("OutMode"), Panel1);
    outMode->setObjectName(QStringLiteral("OutMode"));
    outMode->setGeometry(8, 8, 665, 41);
    const char *const captions[] = {"INDEP", "PARALL", "TRACK"};
    const int lefts[] = {16, 280, 544};
    for (int radio = 1; radio <= 3; ++radio) {
        auto *button = new QRadioButton(QString::fromLatin1(captions[radio - 1]), outMode);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(radio));
        button->setGeometry(lefts[radio - 1], 17, 105, 18);
        RadioButton[radio] = button;
    }
    // Independent mode is the starting state. The radios are not connected yet, so this check does
    // not run ModeChosen.
    RadioButton[1]->setChecked(true);

    BuildChannel(QStringLiteral("GroupBox3"), tr("CHANNEL1"), QRect(8, 56, 329, 201), Field::Edit1,
                 1, 2);
    BuildChannel(QStringLiteral("GroupBox2"), tr("CHANNEL2"), QRect(344, 56, 329, 201),
                 Field::Edit3, 3, 4);
    // The hint travels with the spinners but is not shown (see eventFilter).
    for (int pair = 2; pair <= 4; ++pair) {
        UpDown[pair]->setToolTip(tr("\u6B65\u8FDB"
                                    "0.001"));
        UpDown[pair]->installEventFilter(this);
    }

    Label19 = PlacedLabel(tr("Output"), QRect(48, 296, 60, 16), Panel1);
    Label19->setObjectName(QStringLiteral("Label19"));
    // The caption goes through PanelText, as later ones do in SetOutputCaption; QT_TRANSLATE_NOOP
    // only lists the word for the translators.
    BitBtn4 = new QPushButton(PanelText(QT_TRANSLATE_NOOP("PanelText", "OFF")), Panel1);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setGeometry(24, 320, 75, 25);

    auto *memory = new QGroupBox(tr("Memory"), Panel1);
    memory->setObjectName(QStringLiteral("GroupBox4"));
    memory->setGeometry(120, 296, 185, 65);
    BitBtn5 = new QPushButton(tr("Save"), memory);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setGeometry(16, 26, 65, 25);
    BitBtn6 = new QPushButton(tr("Recall"), memory);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setGeometry(104, 26, 65, 25);
}

// ---- Wiring -----------------------------------------------------------------------------------

void TForm1::WireHandlers()
{
    // Needs every control to be built. Handlers that do work are wrapped in RunHandler, while the
    // menu items that only ask for a dialog, a window or the log are passed on signal to signal.
    connect(Exit1, &QAction::triggered, this, [this] { RunHandler([this] { Exit1Click(); }); });
    for (int k = 1; k <= 3; ++k)
        connect(ModelItem[k], &QAction::triggered, this,
                [k] { RunHandler([k] { ChooseModel(k); }); });
    connect(oolbar1, &QAction::triggered, this, [this] { RunHandler([this] { oolbar1Click(); }); });
    connect(StatusBar2, &QAction::triggered, this,
            [this] { RunHandler([this] { StatusBar2Click(); }); });
    connect(About1, &QAction::triggered, this, [this] { RunHandler([this] { About1Click(); }); });
    // This and the next four connections forward the action directly as a signal of the window;
    // whoever is connected to it does the work.
    connect(RemoteControl1, &QAction::triggered, this, &TForm1::RemoteDialogRequested);
    connect(StartLog1, &QAction::triggered, this, &TForm1::StartLogRequested);
    connect(StopLog1, &QAction::triggered, this, &TForm1::StopLogRequested);
    connect(Trend1, &QAction::triggered, this, &TForm1::TrendRequested);
    connect(Program1, &QAction::triggered, this, &TForm1::ProgramRequested);

    connect(ToolButton1, &QToolButton::clicked, this,
            [this] { RunHandler([this] { ToolButton1Click(); }); });
    connect(ToolButton2, &QToolButton::clicked, this,
            [this] { RunHandler([this] { ToolButton2Click(); }); });
    connect(ToolButton3, &QToolButton::clicked, this,
            [this] { RunHandler([this] { ToolButton3Click(); }); });

    // Indexed by the radio's number, so entry 0 is only a filler. The radio captioned TRACK,
    // number 3, selects OutputMode::Series.
    const OutputMode modes[] = {OutputMode::Independent, OutputMode::Independent,
                                OutputMode::Parallel, OutputMode::Series};
    for (int radio = 1; radio <= 3; ++radio) {
        const OutputMode mode = modes[radio];
        // A change of mode toggles two radios, the one switched off and the one switched on.
        // Acting only on the checked one runs ModeChosen once per change.
        connect(RadioButton[radio], &QRadioButton::toggled, this, [mode](bool checked) {
            if (checked)
                RunHandler([mode] { ModeChosen(mode); });
        });
    }
    connect(BitBtn4, &QPushButton::clicked, this, [] { RunHandler([] { ToggleOutput(); }); });
    connect(BitBtn5, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn5Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn6Click(); }); });

    // Wires each setpoint's spinner and field to the same Field value: pair 3, for example, gives
    // field 7, with UpDown[3] and Edit[7]. The lambdas copy the field, since the loop variable is
    // gone by the time they run.
    for (int pair = 1; pair <= 4; ++pair) {
        const Field field = static_cast<Field>(pair + 4);
        connect(UpDown[pair], &TUpDown::Clicked, this,
                [field](bool up) { RunHandler([field, up] { StepSetpoint(field, up); }); });
        QLineEdit *edit = Edit[pair + 4];
        // A key the handler did not finish with (it failed or was abandoned) is discarded.
        new TSetpointKeyFilter(edit, [field, edit](char32_t key) {
            // A local captured by reference and read right after RunHandler, so the handler has to
            // run before RunHandler returns. The result tells the filter whether the key goes on
            // to the field.
            bool keep = false;
            RunHandler([&] {
                keep = EditKeyPress(field, key);
                // Key 13 is the carriage return of the Enter key. The setpoint is entered only
                // when EditKeyPress has accepted the key, and with the text as it stands in the
                // field at that moment.
                if (keep && key == 13)
                    EnterSetpoint(field, edit->text().toStdString());
            });
            return keep;
        });
        // Typing is the start of a setpoint change by hand: a program running pauses now, so
        // that its next step does not overwrite the field being typed into.
        connect(edit, &QLineEdit::textEdited, this,
                [] { RunHandler([] { NoteAction(ActionKind::Setpoint, Actor::User); }); });
    }
}

// Returning true ends the handling of the event, so no tooltip appears. Other events of a spinner
// pass through untouched.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The spinners carry their hint, but hints are not shown on this window.
    if (event->type() == QEvent::ToolTip && qobject_cast<TUpDown *>(watched))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- Window handlers --------------------------------------------------------------------------

void TForm1::FormCreate()
{
    // Nothing on the panel can be operated, and no link requested, until the control code calls
    // SetPanel1Enabled and SetLinkButtonEnabled. The menus and the other two tool buttons stay
    // usable, among them the one that asks for the port dialog.
    Panel1->setEnabled(false);
    ToolButton1->setEnabled(false);
}

// A show event comes each time the window is shown again, but FormShow belongs to the first only.
// The flag is set before the handler runs, so a further show event during it does not start it a
// second time.
void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    RunHandler([this] { FormShow(); });
}

void TForm1::FormShow()
{
    // Runs once, with the window already being shown: captions first, then the tone, then the
    // prompt to set up the port.
    InitCaptions();
    tone_.Play(2600, 100);
    SetStatusText(StatusPanel::Panel1, QT_TRANSLATE_NOOP("PanelText", "Please Config RS232 COM!"));
}

// Every way of closing ends here: the window frame, Exit1Click and CloseMainWindow. mayClose_ can
// refuse, and then the event is ignored and nothing has been shut down. With no mayClose_ set the
// window closes without a question.
void TForm1::closeEvent(QCloseEvent *event)
{
    bool stay = false;
    RunHandler([&] { stay = mayClose_ && !mayClose_(); });
    if (stay) {
        event->ignore();
        return;
    }
    RunHandler([this] { FormClose(); });
    event->accept();
}

// The order is fixed: CloseAccepted goes out while the poll worker has not been stopped yet,
// Closing only after BeginShutdown. A receiver that still needs the worker belongs on the first
// signal.
void TForm1::FormClose()
{
    emit CloseAccepted();
    ControlState.OpCode = opIdle;
    // Every wait on the stack gives up and the poll worker is joined, so that nothing is left
    // to hold the exit; quitting also ends the loops of boxes still open.
    BeginShutdown();
    emit Closing();
    QCoreApplication::quit();
}

void TForm1::Exit1Click()
{
    // Asked before anything changes: an answer that keeps the panel open leaves it as it was.
    // The close then asks again, and finds nothing left to ask about.
    if (mayClose_ && !mayClose_())
        return;
    // Reached only when closing is allowed. close() then leads through closeEvent to FormClose,
    // which does the actual shutdown.
    ControlState.OpCode = opIdle;
    close();
}

void TForm1::oolbar1Click()
{
    // isHidden() tells whether the bar itself was hidden, whereas isVisible() would also be false
    // while the window is not on screen. A hidden bar gives show = true and so the marked caption,
    // index 1.
    const bool show = ToolBar1->isHidden();
    ToolBar1->setVisible(show);
    oolbar1->setText(tr(kToolbarCaption[show ? 1 : 0]));
}

void TForm1::StatusBar2Click()
{
    // Works like the toolbar's item. SetStatusText still updates the panels while the bar is
    // hidden, so they are current when it returns.
    const bool show = StatusBar1->isHidden();
    StatusBar1->setVisible(show);
    StatusBar2->setText(tr(kStatusBarCaption[show ? 1 : 0]));
}

void TForm1::ToolButton1Click()
{
    // The window does not open the link itself; it only emits a request, as the handlers below do
    // for their dialogs.
    emit LinkRequested();
}

void TForm1::About1Click()
{
    emit AboutRequested();
}

void TForm1::ToolButton2Click()
{
    emit AboutRequested();
}

void TForm1::ToolButton3Click()
{
    emit PortDialogRequested();
}

void TForm1::BitBtn5Click()
{
    emit SaveDialogRequested();
}

void TForm1::BitBtn6Click()
{
    emit RecallDialogRequested();
}

// ---- Front-panel items ------------------------------------------------------------------------

std::string TForm1::FieldText(Field field) const
{
    // An index whose slot holds no field gives an empty string, not a failure.
    const QLineEdit *edit = Edit[static_cast<size_t>(field)];
    return edit ? edit->text().toStdString() : std::string();
}

void TForm1::SetFieldText(Field field, const std::string &text)
{
    // setText() does not emit textEdited, so a value written by the program is not noted as a
    // user's action and does not pause a running program.
    if (QLineEdit *edit = Edit[static_cast<size_t>(field)])
        edit->setText(Text(text));
}

bool TForm1::FieldEdited(Field field) const
{
    // setText() clears the modified flag, so only the user's own typing sets it.
    const QLineEdit *edit = Edit[static_cast<size_t>(field)];
    // The field must have been typed into since the last setText() and still be the window's focus
    // widget. The window's focusWidget() keeps its answer while another window is active, so
    // switching away does not end the edit.
    return edit && edit->isModified() && focusWidget() == edit;
}

void TForm1::SetOutputCaption(const std::string &caption)
{
    // The switch's description is renewed after the text, so that it follows the new caption.
    BitBtn4->setText(PanelText(caption));
    DescribeOutputSwitch();
}

bool TForm1::IsRadioChecked(Radio radio) const
{
    return RadioButton[static_cast<size_t>(radio)]->isChecked();
}

// Checking one radio also unchecks another, which emits toggled as well, so all three are blocked.
// The blockers restore the signals when the method returns.
void TForm1::CheckRadio(Radio radio)
{
    // The caller runs the mode logic itself: none of the radios' handlers may run here.
    const QSignalBlocker block1(RadioButton[1]), block2(RadioButton[2]), block3(RadioButton[3]);
    RadioButton[static_cast<size_t>(radio)]->setChecked(true);
}

void TForm1::SetSetpointEnabled(Field field, bool enabled)
{
    // Only the setpoint fields Edit5..Edit8 have a spinner.
    const size_t index = static_cast<size_t>(field);
    // Readout fields are ignored without a message. The check also protects the subtraction below:
    // index is unsigned, and only 5 to 8 map to spinners 1 to 4.
    if (index < 5)
        return;
    UpDown[index - 4]->setEnabled(enabled);
    Edit[index]->setEnabled(enabled);
}

// The text shown is what PanelText makes of the message, and the fit is measured on that. The
// first panel is 158 pixels wide; a one-pixel frame on each side and the indent of 2 leave 154 for
// the text. A message that fits clears the tooltip of an earlier, longer one.
void TForm1::SetStatusText(StatusPanel panel, const std::string &text)
{
    QLabel *label = StatusLabel[static_cast<size_t>(panel)];
    const QString shown = PanelText(text);
    label->setText(shown);
    // The panels keep their fixed widths, so a longer message is cut off: the whole of it is
    // then in the tooltip.
    const bool fits = label->fontMetrics().horizontalAdvance(shown) <=
                      label->contentsRect().width() - label->indent();
    label->setToolTip(fits ? QString() : shown);
}

// An empty text hides the label; any other shows it. The text is displayed as given, without
// PanelText.
void TForm1::SetRemoteStatus(const QString &text)
{
    RemoteStatus->setText(text);
    // An IPv6 peer may not fit: the whole of it is then in the tooltip.
    const bool fits = RemoteStatus->fontMetrics().horizontalAdvance(text) <=
                      RemoteStatus->contentsRect().width() - RemoteStatus->indent();
    RemoteStatus->setToolTip(fits ? QString() : text);
    RemoteStatus->setVisible(!text.isEmpty());
}

std::string TForm1::StatusText(StatusPanel panel) const
{
    // Returns the text as displayed, after PanelText, which may differ from the string given to
    // SetStatusText. Compare it with that in mind.
    return StatusLabel[static_cast<size_t>(panel)]->text().toStdString();
}

// Enabling the window does not enable children that were disabled on their own: Panel1 and the
// link button keep the state their own setters gave them.
void TForm1::SetMainEnabled(bool enabled)
{
    setEnabled(enabled);
}

void TForm1::SetPanel1Enabled(bool enabled)
{
    Panel1->setEnabled(enabled);
}

void TForm1::SetLinkButtonEnabled(bool enabled)
{
    ToolButton1->setEnabled(enabled);
}

void TForm1::SetLinkImage(LinkIcon image)
{
    // The enum's value doubles as the image number for ToolbarImage, so the two must stay in step.
    linkImage_ = image;
    ToolButton1->setIcon(ToolbarImage(static_cast<int>(image)));
}

void TForm1::CloseMainWindow()
{
    // Goes through closeEvent like a close by the user, so mayClose_ can still keep the window
    // open.
    close();
}

void TForm1::SetModelCaption(int model, const std::string &caption)
{
    // Models are numbered 1 to 3; any other number is ignored, which keeps the index within the
    // items BuildMenu made.
    if (model >= 1 && model <= 3)
        ModelItem[model]->setText(Text(caption));
}

void TForm1::SetWindowCaption(const std::string &caption)
{
    setWindowTitle(PanelText(caption));
}
