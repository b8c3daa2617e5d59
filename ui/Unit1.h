// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the front panel of the supply. Hands every user action on it to the supply
// control, shows what the control writes back (it is the control's FrontPanel), and asks for the
// other windows and the end of the program through its signals: it knows no other window and
// not the port.

#include "control/FrontPanel.h"
#include "ui/TonePlayer.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class TUpDown;

class TForm1 : public QMainWindow, public FrontPanel
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    LinkIcon LinkImage() const { return linkImage_; }
    // The remote control's line after the three status panels; empty hides it.
    void SetRemoteStatus(const QString &text);
    // Asked before the window closes, inside the close's handler; false keeps it open. None:
    // it closes.
    void SetCloseGuard(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

    // FrontPanel: the front-panel items of this window.
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string &text) override;
    bool FieldEdited(Field field) const override;
    // Greys a field whose value is no longer current, with its age in the accessible
    // description and the dynamic property "stale" (Unit1Freshness.cpp).
    void SetFieldStale(Field field, bool stale, int ageSeconds) override;
    void SetOutputCaption(const std::string &caption) override;
    bool IsRadioChecked(Radio radio) const override;
    void CheckRadio(Radio radio) override;
    void SetSetpointEnabled(Field field, bool enabled) override;
    void SetStatusText(StatusPanel panel, const std::string &text) override;
    std::string StatusText(StatusPanel panel) const override;
    void SetMainEnabled(bool enabled) override;
    void SetPanel1Enabled(bool enabled) override;
    void SetLinkButtonEnabled(bool enabled) override;
    void SetLinkImage(LinkIcon image) override;
    void CloseMainWindow() override;
    void SetModelCaption(int model, const std::string &caption) override;
    void SetWindowCaption(const std::string &caption) override;

signals:
    // Emitted inside this window's handlers; a receiver, connected directly, runs its body
    // through RunHandler, so that nothing it throws crosses the emission.
    void AboutRequested();        // About1, ToolButton2
    void PortDialogRequested();   // ToolButton3
    void RemoteDialogRequested(); // RemoteControl1
    void SaveDialogRequested();   // BitBtn5
    void RecallDialogRequested(); // BitBtn6
    // ToolButton1: the port made ready, then the link.
    void LinkRequested();
    // The close goes ahead: emitted first, before any wait gives up or the poll stops.
    void CloseAccepted();
    // The window closes, every wait has given up and the poll has stopped: the port and the
    // other windows are to be stopped and hidden before the loop quits.
    void Closing();
    // The trend window and the measurement log's menu items.
    void TrendRequested();
    void ProgramRequested();
    void StartLogRequested();
    void StopLogRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanel();
    QGroupBox *BuildChannel(const QString &name, const QString &title, const QRect &geometry,
                            Field voltageReadout, int voltagePair, int currentPair);
    void WireHandlers();
    // Names and descriptions for assistive technology, and the keyboard's tab order
    // (Unit1Accessibility.cpp).
    void DescribeControls();
    // The output button's accessible name, after its caption.
    void DescribeOutputSwitch();
    void OrderTabs();

    void FormCreate();
    void FormShow();
    void FormClose();
    void Exit1Click();
    void oolbar1Click();
    void StatusBar2Click();
    void ToolButton1Click();
    void About1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void BitBtn5Click();
    void BitBtn6Click();

    TonePlayer tone_;
    bool shown_ = false;
    std::function<bool()> mayClose_;
    LinkIcon linkImage_ = LinkIcon::NotLinked;

    QAction *Exit1 = nullptr;
    QAction *StartLog1 = nullptr;
    QAction *StopLog1 = nullptr;
    QAction *Trend1 = nullptr;
    QAction *Program1 = nullptr;
    std::array<QAction *, 4> ModelItem{}; // TesmoA1, TesmoB1, TesmoC1 at 1..3
    QAction *RemoteControl1 = nullptr;
    QAction *oolbar1 = nullptr;
    QAction *StatusBar2 = nullptr;
    QAction *About1 = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *ToolButton3 = nullptr;

    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 4> StatusLabel{}; // indexed by StatusPanel, 1..3
    QLabel *RemoteStatus = nullptr;

    QWidget *Panel1 = nullptr;
    std::array<QRadioButton *, 4> RadioButton{}; // indexed by Radio, 1..3
    std::array<QLineEdit *, 9> Edit{};           // indexed by Field, 1..8
    std::array<TUpDown *, 5> UpDown{};           // 1..4; UpDown<n> steps Edit<n + 4>
    QLabel *Label19 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *BitBtn6 = nullptr;
};
