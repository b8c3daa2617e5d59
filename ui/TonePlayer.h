// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a short tone on the default sound device from a thread of its own, so that nobody
// waits for it. Without a sound device (or built without ALSA) it plays nothing.

#include <atomic>
#include <thread>

class TonePlayer
{
public:
    TonePlayer() = default;
    // Cuts a tone still playing short and waits for its thread.
    ~TonePlayer();

    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Returns at once; ignored while an earlier tone is still playing.
    void Play(int frequencyHz, int durationMs);
    bool Playing() const { return busy_; }

private:
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
};
