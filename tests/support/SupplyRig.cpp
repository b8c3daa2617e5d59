// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SupplyRig.h"

#include "control/Init.h"

#include <algorithm>
#include <chrono>

namespace {

// Ties psusim, the serial component and the control code together inside one temporary folder. The
// link path is put into the options before the simulator is constructed, which works because
// config is declared ahead of sim. Bytes then run from psusim through TComm into comm1ReceiveData,
// and back through the port writer that Open installs. Open must succeed before the control code
// can write to the port.
psusim::SimulatorOptions WithLink(psusim::SimulatorOptions options, const QString &configDir)
{
    options.linkPath = (configDir + "/psupanel/ports/COM1").toStdString();
    return options;
}

} // namespace

SupplyRig::SupplyRig(psusim::SimulatorOptions options)
    : sim(WithLink(std::move(options), config.path()))
{
    // Set before Open can run, so that the name "COM1" is looked up in this rig's folder, where
    // psusim puts its link.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ControlState.Reset();
    SetFrontPanel(&panel, &panel);
    std::string error;
    if (!sim.Start(&error))
        throw std::runtime_error("psusim did not start: " + error);
    QObject::connect(&comm, &TComm::OnReceiveData, &comm,
                     [](const QByteArray &bytes, std::chrono::steady_clock::time_point firstByte) {
                         RunHandler([&] {
                             comm1ReceiveData(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                              static_cast<size_t>(bytes.size()), firstByte);
                         });
                     });
}

SupplyRig::~SupplyRig()
{
    // Polling is ended and its worker stopped first, then the writer is removed, as it holds this
    // rig's address. Only then do the port and psusim go.
    ControlState.OpCode = opIdle;
    ControlState.PollEnabled = false;
    StopPollWorker();
    SetPortWriter(nullptr);
    comm.StopComm();
    sim.Stop();
}

bool SupplyRig::Open(QString *reason)
{
    comm.CommName = QStringLiteral("COM1");
    if (!comm.StartComm(reason))
        return false;
    SetPortWriter([this](const uint8_t *data, size_t length) {
        return comm.WriteCommData(reinterpret_cast<const char *>(data), static_cast<int>(length));
    });
    return true;
}

psusim::SupplyState SupplyRig::LinkState(bool outputOn, psusim::OutputMode mode)
{
    psusim::SupplyState state;
    // Millivolts and milliamperes: 12345 is 12.345 V and 1500 is 1.500 A.
    state.channels[0] = {12345, 1500};
    state.channels[1] = {6000, 250};
    state.outputOn = outputOn;
    state.mode = mode;
    return state;
}

psusim::SupplyState SupplyRig::ConstantCurrentState()
{
    psusim::SupplyState state;
    // Into 10 ohm, 12 V would draw 1.2 A, more than the 1 A allowed, so the current limit takes
    // over.
    state.channels[0] = {12000, 1000};
    state.channels[1] = {5000, 2000};
    return state;
}

bool SupplyRig::WaitForLine(const std::string &text, int deadlineMs)
{
    // Counts from the start of psusim's record, so a line received before the call satisfies it at
    // once.
    return WaitUntil([&] { return CountLines(text) > 0; }, deadlineMs);
}

size_t SupplyRig::CountLines(const std::string &text) const
{
    const auto lines = Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

void SupplyRig::Handle(const std::function<void()> &body)
{
    RunHandler(body);
}
