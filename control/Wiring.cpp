// The links from unit Init to the windows, the serial port and the worker-readable copy of the
// setpoint texts.

#include "control/Init.h"

#include <array>
#include <mutex>
#include <stdexcept>

namespace {

FrontPanel *gPanel = nullptr;

std::mutex gWriterMutex;
PortWriter gWriter;

std::mutex gMirrorMutex;
std::array<std::string, 9> gMirror;   // indexed by Field

} // namespace

void SetFrontPanel(FrontPanel *panel) { gPanel = panel; }

FrontPanel &Panel()
{
    if (!gPanel)
        throw std::logic_error("no front panel registered");
    return *gPanel;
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

void NoteFieldText(Field field, const std::string &text)
{
    std::lock_guard<std::mutex> lock(gMirrorMutex);
    gMirror[static_cast<size_t>(field)] = text;
}

std::string MirroredFieldText(Field field)
{
    std::lock_guard<std::mutex> lock(gMirrorMutex);
    return gMirror[static_cast<size_t>(field)];
}

void SetField(Field field, const std::string &text)
{
    Panel().SetFieldText(field, text);
    NoteFieldText(field, text);
}
