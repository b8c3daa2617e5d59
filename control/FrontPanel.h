// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the supply control needs of the windows: the named front-panel items, the progress and
// timeout windows, the slot dialogs and the boxes. The windows implement it; tests fake it.
// Called on the UI thread only.

#include <string>

enum class Field { Edit1 = 1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8 };

class FrontPanel
{
public:
    virtual ~FrontPanel() = default;

    // Readouts Edit1..Edit4 and setpoint fields Edit5..Edit8.
    virtual std::string FieldText(Field field) const = 0;
    virtual void SetFieldText(Field field, const std::string &text) = 0;
    // The user is typing into the field: it has the focus and holds text the user changed since
    // the panel last wrote it.
    virtual bool FieldEdited(Field field) const = 0;
    // A readout or setpoint field whose value the supply has not confirmed for a while: stale
    // true shows it as no longer current, ageSeconds since the reply that last refreshed it;
    // stale false shows it as current again.
    virtual void SetFieldStale(Field field, bool stale, int ageSeconds) = 0;

    virtual void SetOutputCaption(const std::string &caption) = 0; // BitBtn4
    virtual bool IsRadioChecked(int radio) const = 0;              // RadioButton1..3
    // Checks the radio without running its click handler; the caller runs the mode logic.
    virtual void CheckRadio(int radio) = 0;
    // Enables spinner UpDown<pair> together with its field Edit<pair + 4> (pair 1..4).
    virtual void SetSetpointEnabled(int pair, bool enabled) = 0;
    virtual void SetStatusText(int panel, const std::string &text) = 0; // panels 1..3
    virtual std::string StatusText(int panel) const = 0;

    virtual void SetMainEnabled(bool enabled) = 0;
    virtual void SetPanel1Enabled(bool enabled) = 0;
    virtual void SetLinkButtonEnabled(bool enabled) = 0;
    virtual void SetLinkImage(int image) = 0;

    // Querying window: shown modeless; closing it must call QueryingFormClose().
    virtual void ShowQuerying() = 0;
    virtual void HideQuerying() = 0;
    virtual bool QueryingVisible() const = 0;
    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int position) = 0; // clamps to 0..100
    virtual void SetProgressLabel(const std::string &text) = 0;
    virtual std::string ProgressLabel() const = 0;

    virtual void ShowMessages() = 0;
    virtual void CloseMainWindow() = 0;

    // Modal boxes; the UI queue keeps being served while they are open.
    virtual void ShowErrorBox(const std::string &text) = 0;     // caption "Error", one "Yes"
    virtual void ShowExceptionBox(const std::string &text) = 0; // the default error box
    virtual bool ConfirmReset() = 0;                            // "Do you Reset?", OK/Cancel

    virtual void CloseSaveDialog() = 0;
    virtual std::string SaveSlotText() const = 0;
    virtual void CloseRecallDialog() = 0;
    virtual std::string RecallSlotText() const = 0;

    virtual void SetModelCaption(int model, const std::string &caption) = 0; // menu items 1..3
    virtual void SetWindowCaption(const std::string &caption) = 0;
    virtual void HideAboutPicture() = 0;
    virtual void SetAboutTitle(const std::string &text) = 0;
};
