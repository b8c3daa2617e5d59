// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SupplyState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace psusim {

// The supply's command interpreter: state, command parsing, reply texts and the load model.
// Pure and single-threaded; Simulator wraps it with the pty, pacing, faults and locking.
//
// Behaviour worth knowing:
// - Setpoints are clamped to 0..32 V and 0..5.1 A and kept to 1 mV / 1 mA (half up).
// - Series tracking ("TRACK1"): channel 2's voltage follows channel 1 and "VSET2:" is ignored;
//   channel 2's current stays its own. Parallel ("TRACK2"): both channel-2 setpoints follow
//   channel 1 and "VSET2:"/"ISET2:" are ignored.
// - Measured values come from a resistor per channel in constant voltage / constant current:
//   output on, I = min(V/R, Iset) and Vout = I*R; output off, both read 0.
// - "SAVn" stores both channels' setpoints in slot n (1..4), "RCLn" loads them back.
// - Anything else, including a malformed number, is refused without a reply.
class SupplyModel
{
public:
    static constexpr double kDefaultLoadOhms = 10.0;
    static constexpr const char *kIdentity = "PSUSIM,DUAL-30V,V1.0";

    struct Response
    {
        enum class Kind { Reply, Accepted, Refused };
        Kind kind = Kind::Refused;
        std::string text;      // the reply text without terminators, for Kind::Reply
        bool isStatus = false; // the reply to "STATUS?"
    };

    struct Measurement
    {
        double volts = 0.0;
        double amps = 0.0;
    };

    SupplyModel();

    Response Handle(std::string_view line);

    const SupplyState &State() const { return state_; }
    // Takes the state as given after clamping the setpoints; tracking is not re-applied.
    void SetState(const SupplyState &state);

    // What a user changes at the supply's own knob and buttons. A setpoint in thousandths must
    // lie within 0..the maximum, and channel 2's setpoints that follow channel 1 in the mode in
    // force cannot be set; false when refused. The mode re-applies tracking.
    bool SetSetpointAtPanel(int channel, bool current, long long thousandths);
    void SetOutputAtPanel(bool on) { state_.outputOn = on; }
    void SetModeAtPanel(OutputMode mode);

    // channel is 1 or 2; ohms must be > 0 (infinity is an open circuit). False when refused.
    bool SetLoad(int channel, double ohms);
    double Load(int channel) const;

    // Adds uniform noise of up to +-5 mV and +-2 mA to measured values while the output is on.
    void EnableNoise(std::uint32_t seed);
    void DisableNoise();

    // Noise-free measured values of channel 1 or 2.
    Measurement Measure(int channel) const;

private:
    Response HandleSetpoint(std::string_view line);
    Response HandleMemory(std::string_view line);
    std::string MeasuredText(int channel, bool current);
    void SetSetpoint(int channel, bool current, long long thousandths);
    void ApplyTracking();

    SupplyState state_;
    std::array<double, 2> loadOhms_{kDefaultLoadOhms, kDefaultLoadOhms};
    std::optional<std::mt19937> noise_;
};

} // namespace psusim
