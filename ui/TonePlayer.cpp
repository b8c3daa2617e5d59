// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TonePlayer.h"

#include "ui/ToneSynthesis.h"

#include <chrono>
#include <cstdint>
#include <vector>

#ifdef PSU_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>
#endif

namespace {

constexpr int kSampleRate = 48000;

#ifdef PSU_HAVE_ALSA

// The library reports a missing card on stderr; a missing card only means no tone here.
void QuietAlsaError(const char *, int, const char *, int, const char *, ...) {}

// Opens without blocking (a busy device must not hold the thread) and writes without blocking,
// so that every step is bounded by the deadline and the stop flag.
void PlaySamples(const std::vector<int16_t> &samples, int sampleRate, const std::atomic<bool> &stop)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaError); });

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1,
                           50000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    size_t written = 0;
    while (written < samples.size() && !stop && Clock::now() < deadline) {
        const snd_pcm_sframes_t n =
            snd_pcm_writei(pcm, samples.data() + written, samples.size() - written);
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 20);
        } else if (n < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                break;
        } else {
            written += static_cast<size_t>(n);
        }
    }
    // A tone shorter than the start threshold has not started by itself.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm);
    // Closing drops what is still queued: wait until it has been played.
    while (!stop && Clock::now() < deadline && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    snd_pcm_close(pcm);
}

#else

void PlaySamples(const std::vector<int16_t> &, int, const std::atomic<bool> &) {}

#endif

class SoundDevice : public TonePlayer::Output
{
public:
    void Play(const std::vector<int16_t> &samples, int sampleRate,
              const std::atomic<bool> &stop) override
    {
        PlaySamples(samples, sampleRate, stop);
    }
};

TonePlayer::Output *gDefaultOutput = nullptr;

TonePlayer::Output &DefaultOutput()
{
    static SoundDevice device;
    return gDefaultOutput ? *gDefaultOutput : device;
}

} // namespace

TonePlayer::TonePlayer(Output *output) : output_(output ? *output : DefaultOutput()) {}

void TonePlayer::SetDefaultOutput(Output *output)
{
    gDefaultOutput = output;
}

TonePlayer::~TonePlayer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TonePlayer::Play(int frequencyHz, int durationMs)
{
    if (busy_.exchange(true))
        return;
    // The earlier thread has finished (busy_ was clear): joining it costs nothing.
    if (thread_.joinable())
        thread_.join();
    thread_ = std::thread([this, frequencyHz, durationMs] {
        output_.Play(SynthesizeTone(frequencyHz, durationMs, kSampleRate), kSampleRate, stop_);
        busy_ = false;
    });
}
