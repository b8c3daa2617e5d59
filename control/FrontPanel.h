// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the supply control needs of the main window: its named front-panel items. The main window
// implements it; tests fake it. The other windows are SecondaryWindows. Called on the UI thread
// only.

#include <string>

enum class Field { Edit1 = 1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8 };
// The output mode radios.
enum class Radio { RadioButton1 = 1, RadioButton2, RadioButton3 };
// The status bar's panels, from the left: connection, output mode, entry.
enum class StatusPanel { Panel1 = 1, Panel2, Panel3 };
// The link button's picture: the supply linked, or not (yet, or any more).
enum class LinkIcon { Linked = 1, NotLinked = 2 };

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
    virtual bool IsRadioChecked(Radio radio) const = 0;
    // Checks the radio without running its click handler; the caller runs the mode logic.
    virtual void CheckRadio(Radio radio) = 0;
    // Enables setpoint field Edit5..Edit8 together with its spinner (UpDown<n> steps Edit<n + 4>).
    virtual void SetSetpointEnabled(Field field, bool enabled) = 0;
    virtual void SetStatusText(StatusPanel panel, const std::string &text) = 0;
    virtual std::string StatusText(StatusPanel panel) const = 0;

    virtual void SetMainEnabled(bool enabled) = 0;
    virtual void SetPanel1Enabled(bool enabled) = 0;
    virtual void SetLinkButtonEnabled(bool enabled) = 0;
    virtual void SetLinkImage(LinkIcon image) = 0;
    virtual void CloseMainWindow() = 0;

    // The model menu's items 1..3, as ControlState.ModelIndex counts them.
    virtual void SetModelCaption(int model, const std::string &caption) = 0;
    virtual void SetWindowCaption(const std::string &caption) = 0;
};
