// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SupplyModel.h"

#include "sim/DecimalText.h"
#include "sim/StatusText.h"

#include <algorithm>
#include <cmath>

namespace psusim {

namespace {

// Interprets one command line at a time against a stored supply state and works out what the
// supply would measure across its loads. Handle tries the exact queries first, then the channel
// queries, then the commands that change state. Setpoint changes from the wire and from the panel
// meet in SetSetpoint, and the tracking rule is applied after each setpoint, recall or mode
// change, so a following channel 2 holds real copies that queries and measurements read directly.
// Nothing here locks, so calls must be serialised by the caller.
constexpr double kVoltNoise = 0.005;
constexpr double kAmpNoise = 0.002;

// Compares as long long and narrows only afterwards, so a huge request cannot wrap: 40000 with a
// maximum of 32000 gives 32000, and a negative value gives 0.
int Clamp(long long value, int maximum)
{
    return static_cast<int>(std::clamp<long long>(value, 0, maximum));
}

SupplyModel::Response Reply(std::string text, bool isStatus = false)
{
    return {SupplyModel::Response::Kind::Reply, std::move(text), isStatus};
}

SupplyModel::Response Accepted()
{
    return {SupplyModel::Response::Kind::Accepted, {}, false};
}

SupplyModel::Response Refused()
{
    // A default Response already has Kind::Refused and empty text.
    return {};
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

SupplyModel::SupplyModel() = default;

SupplyModel::Response SupplyModel::Handle(std::string_view line)
{
    if (line == "*IDN?")
        return Reply(kIdentity);
    if (line == "STATUS?")
        return Reply(StatusText(state_.mode, state_.outputOn), true);

    // The length test comes first so that line[4] exists. Queries must be caught here, because
    // "VSET1?" also starts with "VSET" and would otherwise reach HandleSetpoint and be refused for
    // lacking a colon.
    if (line.size() == 6 && line.back() == '?' && (line[4] == '1' || line[4] == '2')) {
        const int channel = line[4] - '0';
        const ChannelSetpoints &set = state_.channels[channel - 1];
        const std::string_view name = line.substr(0, 4);
        if (name == "VSET")
            return Reply(FormatThousandths(set.millivolts));
        if (name == "ISET")
            return Reply(FormatThousandths(set.milliamps));
        if (name == "VOUT")
            return Reply(MeasuredText(channel, false));
        if (name == "IOUT")
            return Reply(MeasuredText(channel, true));
        return Refused();
    }

    if (line == "OUT1" || line == "OUT0") {
        state_.outputOn = line == "OUT1";
        return Accepted();
    }
    if (line == "TRACK0" || line == "TRACK1" || line == "TRACK2") {
        // The digit is cast straight to the enum, so OutputMode's numeric values are part of the
        // command syntax: "TRACK2" becomes Parallel.
        state_.mode = static_cast<OutputMode>(line[5] - '0');
        ApplyTracking();
        return Accepted();
    }
    if (StartsWith(line, "VSET") || StartsWith(line, "ISET"))
        return HandleSetpoint(line);
    if (StartsWith(line, "SAV") || StartsWith(line, "RCL"))
        return HandleMemory(line);
    return Refused();
}

SupplyModel::Response SupplyModel::HandleSetpoint(std::string_view line)
{
    // "VSET1:12.5": four letters, channel digit, colon, number.
    if (line.size() < 7 || line[5] != ':' || (line[4] != '1' && line[4] != '2'))
        return Refused();
    const std::optional<long long> value = ParseThousandths(line.substr(6));
    if (!value)
        return Refused();
    // The result is Accepted even when the value is clamped or channel 2 ignores it because it is
    // following channel 1; only bad syntax is refused.
    SetSetpoint(line[4] - '0', line[0] == 'I', *value);
    return Accepted();
}

SupplyModel::Response SupplyModel::HandleMemory(std::string_view line)
{
    if (line.size() != 4 || line[3] < '1' || line[3] > '0' + SupplyState::kMemorySlots)
        return Refused();
    ChannelPair &slot = state_.memory[line[3] - '1'];
    if (line[0] == 'S') {
        slot = state_.channels;
    } else {
        state_.channels = slot;
        // A recalled pair may disagree with the mode in force. With the initial slot 2 in series
        // mode, channel 2 is loaded as 4000 mV and 400 mA, then its voltage becomes channel 1's
        // 2000 mV.
        ApplyTracking();
    }
    return Accepted();
}

// The channel must already be known to be 1 or 2, since it indexes the array unchecked.
// Out-of-range values are clamped here, whereas SetSetpointAtPanel rejects them beforehand.
void SupplyModel::SetSetpoint(int channel, bool current, long long thousandths)
{
    const bool followsChannel1 = channel == 2 && (state_.mode == OutputMode::Parallel ||
                                                  (state_.mode == OutputMode::Series && !current));
    if (followsChannel1)
        return;
    ChannelSetpoints &set = state_.channels[channel - 1];
    if (current)
        set.milliamps = Clamp(thousandths, SupplyState::kMaxMilliamps);
    else
        set.millivolts = Clamp(thousandths, SupplyState::kMaxMillivolts);
    // Carries a channel 1 change over to channel 2 when the mode links them.
    ApplyTracking();
}

bool SupplyModel::SetSetpointAtPanel(int channel, bool current, long long thousandths)
{
    const int maximum = current ? SupplyState::kMaxMilliamps : SupplyState::kMaxMillivolts;
    const bool followsChannel1 = channel == 2 && (state_.mode == OutputMode::Parallel ||
                                                  (state_.mode == OutputMode::Series && !current));
    if ((channel != 1 && channel != 2) || followsChannel1 || thousandths < 0 ||
        thousandths > maximum)
        return false;
    SetSetpoint(channel, current, thousandths);
    return true;
}

void SupplyModel::SetModeAtPanel(OutputMode mode)
{
    state_.mode = mode;
    ApplyTracking();
}

// Copies one way, from channel 1 to channel 2, overwriting what channel 2 had. Returning to
// independent mode therefore leaves the copied values in place.
void SupplyModel::ApplyTracking()
{
    ChannelSetpoints &second = state_.channels[1];
    const ChannelSetpoints &first = state_.channels[0];
    if (state_.mode == OutputMode::Series) {
        second.millivolts = first.millivolts;
    } else if (state_.mode == OutputMode::Parallel) {
        second = first;
    }
}

void SupplyModel::SetState(const SupplyState &state)
{
    state_ = state;
    for (ChannelSetpoints &set : state_.channels) {
        set.millivolts = Clamp(set.millivolts, SupplyState::kMaxMillivolts);
        set.milliamps = Clamp(set.milliamps, SupplyState::kMaxMilliamps);
    }
    for (ChannelPair &slot : state_.memory) {
        for (ChannelSetpoints &set : slot) {
            set.millivolts = Clamp(set.millivolts, SupplyState::kMaxMillivolts);
            set.milliamps = Clamp(set.milliamps, SupplyState::kMaxMilliamps);
        }
    }
    const int mode = static_cast<int>(state.mode);
    // An enum can carry any number through a cast, so values outside the three modes fall back to
    // independent.
    if (mode < 0 || mode > 2)
        state_.mode = OutputMode::Independent;
}

bool SupplyModel::SetLoad(int channel, double ohms)
{
    if ((channel != 1 && channel != 2) || std::isnan(ohms) || !(ohms > 0.0))
        return false;
    loadOhms_[channel - 1] = ohms;
    return true;
}

double SupplyModel::Load(int channel) const
{
    return (channel == 1 || channel == 2) ? loadOhms_[channel - 1] : 0.0;
}

void SupplyModel::EnableNoise(std::uint32_t seed)
{
    // Replaces any running generator, so enabling again with the same seed restarts the same noise
    // sequence.
    noise_.emplace(seed);
}

void SupplyModel::DisableNoise()
{
    noise_.reset();
}

SupplyModel::Measurement SupplyModel::Measure(int channel) const
{
    if (!state_.outputOn || (channel != 1 && channel != 2))
        return {};
    const ChannelSetpoints &set = state_.channels[channel - 1];
    const double volts = set.millivolts / 1000.0;
    const double limit = set.milliamps / 1000.0;
    const double ohms = loadOhms_[channel - 1];
    // With 12 V set, a 1 A limit and 10 ohms, 1.2 A is wanted, so the limit wins and the result is
    // 10 V at 1 A. An infinite load wants 0 A and stays in constant voltage.
    const double wanted = volts / ohms;
    if (wanted <= limit)
        return {volts, wanted};   // constant voltage
    return {limit * ohms, limit}; // constant current
}

// Each noisy reading advances the generator, so the order of queries decides which noise value
// each one gets.
std::string SupplyModel::MeasuredText(int channel, bool current)
{
    const Measurement measured = Measure(channel);
    double value = current ? measured.amps : measured.volts;
    if (noise_ && state_.outputOn) {
        const double span = current ? kAmpNoise : kVoltNoise;
        std::uniform_real_distribution<double> spread(-span, span);
        // Keeps a reading close to zero from turning negative.
        value = std::max(0.0, value + spread(*noise_));
    }
    return FormatFixed3(value);
}

} // namespace psusim
