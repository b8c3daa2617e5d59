// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front panel and secondary windows without widgets: remembers what the control code showed,
// answers what it asks. Registered as both.

#include "control/FrontPanel.h"
#include "control/SecondaryWindows.h"

#include <array>
#include <string>
#include <vector>

// Each override only stores what it is given or returns what is stored; no window opens and no
// call waits for a user. The state is public so that a test can play the user by setting fields,
// edited or confirmAnswer before the control code asks, and can read afterwards what was shown.
// The enum values serve directly as array indexes, so the array sizes must follow the enums if
// these grow.
class FakePanel : public FrontPanel, public SecondaryWindows
{
public:
    FakePanel();

    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string &text) override;
    bool FieldEdited(Field field) const override { return edited[static_cast<size_t>(field)]; }
    void SetFieldStale(Field field, bool stale, int ageSeconds) override
    {
        // this-> is needed because the parameter hides the array of the same name.
        this->stale[static_cast<size_t>(field)] = stale;
        // The age is dropped when the field is current, whatever ageSeconds says, so a leftover
        // age cannot be mistaken for a real one.
        staleAge[static_cast<size_t>(field)] = stale ? ageSeconds : -1;
    }
    void SetOutputCaption(const std::string &caption) override { outputCaption = caption; }
    bool IsRadioChecked(Radio radio) const override
    {
        // One number holds the whole group, so checking a radio unchecks the one before it.
        return checkedRadio == static_cast<int>(radio);
    }
    void CheckRadio(Radio radio) override { checkedRadio = static_cast<int>(radio); }
    // Kept by spinner UpDown<n> (1..4), the one of field Edit<n + 4>.
    void SetSetpointEnabled(Field field, bool enabled) override
    {
        // Edit5 goes to index 1 and Edit8 to index 4. The subtraction is unsigned, so a field
        // below 4 would wrap to a huge index; pass only the four setpoint fields.
        setpointEnabled[static_cast<size_t>(field) - 4] = enabled;
    }
    void SetStatusText(StatusPanel panel, const std::string &text) override
    {
        status[static_cast<size_t>(panel)] = text;
    }
    std::string StatusText(StatusPanel panel) const override
    {
        return status[static_cast<size_t>(panel)];
    }
    void SetMainEnabled(bool enabled) override { mainEnabled = enabled; }
    void SetPanel1Enabled(bool enabled) override { panel1Enabled = enabled; }
    void SetLinkButtonEnabled(bool enabled) override { linkButtonEnabled = enabled; }
    void SetLinkImage(LinkIcon image) override { linkImage = image; }
    void ShowQuerying() override { queryingVisible = true; }
    void HideQuerying() override { queryingVisible = false; }
    bool QueryingVisible() const override { return queryingVisible; }
    int ProgressPosition() const override { return progress; }
    void SetProgressPosition(int position) override;
    void SetProgressLabel(const std::string &text) override { progressLabel = text; }
    std::string ProgressLabel() const override { return progressLabel; }
    // No method here sets the flag back, so it tells that the window was shown at some time, not
    // that it is still open. A test that needs to see a second showing has to reset it or count
    // the calls.
    void ShowMessages() override { messagesVisible = true; }
    void CloseMainWindow() override { mainClosed = true; }
    // Returns at once, where a real box would wait to be closed. Texts are appended, so repeated
    // errors remain countable and in order.
    void ShowErrorBox(const std::string &text) override { errorBoxes.push_back(text); }
    void ShowExceptionBox(const std::string &text) override { exceptionBoxes.push_back(text); }
    bool ConfirmReset() override
    {
        // Counted before answering, so a test can tell a question answered with no from one never
        // asked.
        ++confirmations;
        return confirmAnswer;
    }
    // The slot dialogs, which the tests' window handlers read and close.
    void CloseSaveDialog() { saveClosed = true; }
    // Gives the slot a test has put into saveSlot, or "1" if it was left alone.
    std::string SaveSlotText() const { return saveSlot; }
    void CloseRecallDialog() { recallClosed = true; }
    std::string RecallSlotText() const { return recallSlot; }
    // model is used as an index into modelCaptions without a check, so it must be 0..3.
    void SetModelCaption(int model, const std::string &caption) override;
    void SetWindowCaption(const std::string &caption) override { windowCaption = caption; }
    void HideAboutPicture() override { aboutPictureHidden = true; }
    void SetAboutTitle(const std::string &text) override { aboutTitle = text; }

    std::array<std::string, 9> fields; // indexed by Field
    std::array<bool, 9> edited{};      // indexed by Field; cleared when the panel writes
    std::array<bool, 9> stale{};       // indexed by Field: shown as not current
    std::array<int, 9> staleAge{{-1, -1, -1, -1, -1, -1, -1, -1, -1}}; // seconds; -1 when current
    std::string outputCaption = "OFF";
    // An int and not a Radio, so that it can also hold 0 for no choice.
    int checkedRadio = 1;                                                // as Radio; 0 none
    // Five entries for four spinners: index 0 is unused, so that the spinner's number is the
    // index.
    std::array<bool, 5> setpointEnabled{{true, true, true, true, true}}; // by spinner, 1..4
    std::array<std::string, 4> status;                                   // by StatusPanel
    bool mainEnabled = true;
    bool panel1Enabled = false;
    bool linkButtonEnabled = false;
    LinkIcon linkImage = LinkIcon::NotLinked;
    bool queryingVisible = false;
    int progress = 0;
    std::string progressLabel = "Remaining 60 seconds!";
    bool messagesVisible = false;
    bool mainClosed = false;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> exceptionBoxes;
    // What ConfirmReset returns; set it to false to play a user who declines.
    bool confirmAnswer = true;
    int confirmations = 0;
    bool saveClosed = false;
    std::string saveSlot = "1";
    bool recallClosed = false;
    std::string recallSlot = "1";
    std::array<std::string, 4> modelCaptions;
    std::string windowCaption;
    bool aboutPictureHidden = false;
    std::string aboutTitle;
};
