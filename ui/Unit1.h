// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the front panel of the supply. Owns the serial port, hands every user
// action to the supply control and shows what the control writes back through FrontPanel.

#include "control/FrontPanel.h"
#include "serial/TComm.h"
#include "ui/TonePlayer.h"

#include <QMainWindow>

#include <array>

class QAction;
class QFileSystemWatcher;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class TForm2;
class TForm3;
class TMessages;
class TQuerying;
class TUpDown;
class Trecall;
class Tsave;

class TForm1 : public QMainWindow, public FrontPanel
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The other windows, created after this one; they live until it is destroyed.
    void SetWindows(TQuerying *querying, Tsave *save, Trecall *recall, TForm2 *about,
                    TMessages *messages, TForm3 *config);

    TComm &Comm() { return comm1; }
    // Makes comm1 the control code's port writer (done at construction).
    void InstallPortWriter();
    int LinkImage() const { return linkImage_; }

signals:
    // The trend window and the measurement log's menu items (ui/Measurements.cpp).
    void TrendRequested();
    void StartLogRequested();
    void StopLogRequested();

public:
    // FrontPanel.
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string &text) override;
    bool FieldEdited(Field field) const override;
    void SetOutputCaption(const std::string &caption) override;
    bool IsRadioChecked(int radio) const override;
    void CheckRadio(int radio) override;
    void SetSetpointEnabled(int pair, bool enabled) override;
    void SetStatusText(int panel, const std::string &text) override;
    std::string StatusText(int panel) const override;
    void SetMainEnabled(bool enabled) override;
    void SetPanel1Enabled(bool enabled) override;
    void SetLinkButtonEnabled(bool enabled) override;
    void SetLinkImage(int image) override;
    void ShowQuerying() override;
    void HideQuerying() override;
    bool QueryingVisible() const override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void SetProgressLabel(const std::string &text) override;
    std::string ProgressLabel() const override;
    void ShowMessages() override;
    void CloseMainWindow() override;
    void ShowErrorBox(const std::string &text) override;
    void ShowExceptionBox(const std::string &text) override;
    bool ConfirmReset() override;
    void CloseSaveDialog() override;
    std::string SaveSlotText() const override;
    void CloseRecallDialog() override;
    std::string RecallSlotText() const override;
    void SetModelCaption(int model, const std::string &caption) override;
    void SetWindowCaption(const std::string &caption) override;
    void HideAboutPicture() override;
    void SetAboutTitle(const std::string &text) override;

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
    void OrderTabs();
    // The device going away and coming back (Unit1DeviceLoss.cpp).
    void WatchDevice();
    void comm1DeviceLost();
    void CheckDeviceReturned();
    void ToolButton1Click();

    void FormCreate();
    void FormShow();
    void FormClose();
    void Exit1Click();
    void oolbar1Click();
    void StatusBar2Click();
    void About1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void BitBtn5Click();
    void BitBtn6Click();
    // Shows a secondary window above this one and disables this one until it closes.
    void ShowSecondary(QWidget *window, bool centreOverMain);
    void KeepAbove(QWidget *window);

    TComm comm1;
    QFileSystemWatcher *deviceWatch_ = nullptr;
    QString lostDevice_;
    TonePlayer tone_;
    bool shown_ = false;
    int linkImage_ = 2;

    TQuerying *Querying = nullptr;
    Tsave *save = nullptr;
    Trecall *recall = nullptr;
    TForm2 *Form2 = nullptr;
    TMessages *Messages = nullptr;
    TForm3 *Form3 = nullptr;

    QAction *Exit1 = nullptr;
    QAction *StartLog1 = nullptr;
    QAction *StopLog1 = nullptr;
    QAction *Trend1 = nullptr;
    std::array<QAction *, 4> ModelItem{}; // TesmoA1, TesmoB1, TesmoC1 at 1..3
    QAction *oolbar1 = nullptr;
    QAction *StatusBar2 = nullptr;
    QAction *About1 = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton2 = nullptr;
    QToolButton *ToolButton3 = nullptr;

    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 4> StatusPanel{}; // panels 1..3

    QWidget *Panel1 = nullptr;
    std::array<QRadioButton *, 4> RadioButton{}; // 1..3
    std::array<QLineEdit *, 9> Edit{};           // indexed by Field, 1..8
    std::array<TUpDown *, 5> UpDown{};           // 1..4; UpDown<n> steps Edit<n + 4>
    QLabel *Label19 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *BitBtn6 = nullptr;
};
