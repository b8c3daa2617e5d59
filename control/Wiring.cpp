// SPDX-License-Identifier: GPL-3.0-or-later
// The links from unit Init to the windows and the serial port.

#include "control/Init.h"

#include <mutex>
#include <stdexcept>

namespace {

FrontPanel *gPanel = nullptr;
SecondaryWindows *gWindows = nullptr;

std::mutex gWriterMutex;
PortWriter gWriter;

} // namespace

void SetFrontPanel(FrontPanel *panel, SecondaryWindows *windows)
{
    gPanel = panel;
    gWindows = windows;
    ForgetPollWatch();
}

bool FrontPanelSet()
{
    return gPanel != nullptr;
}

FrontPanel &Panel()
{
    if (!gPanel)
        throw std::logic_error("no front panel registered");
    return *gPanel;
}

SecondaryWindows &Windows()
{
    if (!gWindows)
        throw std::logic_error("no secondary windows registered");
    return *gWindows;
}

void SetPortWriter(PortWriter writer)
{
    std::lock_guard<std::mutex> lock(gWriterMutex);
    gWriter = std::move(writer);
}

// Used by the transmission path only.
bool WritePortByte(uint8_t byte)
{
    std::lock_guard<std::mutex> lock(gWriterMutex);
    return gWriter && gWriter(&byte, 1);
}

void SetField(Field field, const std::string &text)
{
    Panel().SetFieldText(field, text);
}
