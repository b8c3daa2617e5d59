// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a short tone on the default sound device from a thread of its own, so that nobody
// waits for it. Without a sound device (or built without ALSA) it plays nothing.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TonePlayer
{
public:
    // Where a tone's samples go: 16-bit mono PCM at sampleRate. Called on the tone's thread;
    // returns once they have been played, or soon after stop became true.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void Play(const std::vector<int16_t> &samples, int sampleRate,
                          const std::atomic<bool> &stop) = 0;
    };

    // Plays through output, which must outlive the player; without one, through the default
    // output (see SetDefaultOutput).
    explicit TonePlayer(Output *output = nullptr);
    // Cuts a tone still playing short and waits for its thread.
    ~TonePlayer();

    // Players made from now on without an output of their own play through output instead of
    // the sound device; nullptr: the sound device again. For tests of the windows that own a
    // player; called on the thread that makes the players.
    static void SetDefaultOutput(Output *output);

    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Returns at once; ignored while an earlier tone is still playing.
    void Play(int frequencyHz, int durationMs);
    bool Playing() const { return busy_; }

private:
    Output &output_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
};
