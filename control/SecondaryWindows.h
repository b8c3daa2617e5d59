// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the supply control needs of the windows other than the main one: the progress and
// timeout windows, the boxes and About. The program's set of windows implements
// it; tests fake it. Called on the UI thread only.

#include <string>

class SecondaryWindows
{
public:
    virtual ~SecondaryWindows() = default;

    // Querying window: shown modeless; closing it must call QueryingFormClose().
    virtual void ShowQuerying() = 0;
    virtual void HideQuerying() = 0;
    virtual bool QueryingVisible() const = 0;
    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int position) = 0; // clamps to 0..100
    virtual void SetProgressLabel(const std::string &text) = 0;
    virtual std::string ProgressLabel() const = 0;

    virtual void ShowMessages() = 0;

    // Modal boxes; the UI queue keeps being served while they are open.
    virtual void ShowErrorBox(const std::string &text) = 0;     // caption "Error", one "Yes"
    virtual void ShowExceptionBox(const std::string &text) = 0; // the default error box
    virtual bool ConfirmReset() = 0;                            // "Do you Reset?", OK/Cancel

    virtual void HideAboutPicture() = 0;
    virtual void SetAboutTitle(const std::string &text) = 0;
};
