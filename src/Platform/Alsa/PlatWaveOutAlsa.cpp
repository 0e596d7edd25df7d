/*
 * Plays 16-bit stereo through an ALSA device as the device end of PlatWaveQueue. OpenDevice_
 * opens, configures and prepares the handle that Play_, Drop_ and CloseDevice_ then share in pcm_;
 * Query tests a rate on a short-lived handle of its own. Negative ALSA codes become PlatWave
 * results in ResultOf, except in Play_, which recovers or gives the buffer up.
 */
#include "Platform/PlatWaveOutBackend.h"
#include "Platform/PlatWaveQueue.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

namespace
{
// ALSA prints its own failures to stderr; they reach the caller as result codes instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsa); });
}

// Takes ALSA's negative errno values; an unlisted one keeps its number, combined with SystemError.
U32 ResultOf(int error)
{
    switch (-error) {
    case 0: return PlatWave::Ok;
    case EINVAL: return PlatWave::BadFormat;
    case ENOENT:
    case ENODEV:
    case ENXIO: return PlatWave::BadDevice;
    case EBUSY:
    case EAGAIN: return PlatWave::Allocated;
    case ENOMEM: return PlatWave::NoMemory;
    default: return PlatWave::SystemError | U32(-error);
    }
}

// 16-bit stereo at exactly the rate, without ALSA's own resampling.
int Configure(snd_pcm_t* pcm, U32 rate, BIT apply)
{
    snd_pcm_hw_params_t* hw = nullptr;
    // Stack memory, released when the function returns, so the early returns need no cleanup.
    snd_pcm_hw_params_alloca(&hw);
    int e = snd_pcm_hw_params_any(pcm, hw);
    if (e >= 0)
        e = snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
    if (e >= 0)
        e = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (e >= 0)
        e = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    if (e >= 0)
        e = snd_pcm_hw_params_set_channels(pcm, hw, 2);
    // A query ends here: the rate is only tested and nothing is installed on the device.
    if (e >= 0 && !apply)
        return snd_pcm_hw_params_test_rate(pcm, hw, rate, 0);
    if (e >= 0)
        e = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
    if (e < 0)
        return e;
    // A period of one tick and room for eight: the owner keeps its own queue in front.
    snd_pcm_uframes_t period = (rate + 59) / 60, buffer = period * 8;
    // The period is rounded up: 22050 Hz gives 368 frames and a buffer of 2944. The near calls let
    // the device settle on sizes it supports.
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    return snd_pcm_hw_params(pcm, hw);
}

int OpenPcm(snd_pcm_t** pcm, const std::string& name)
{
    SilenceAlsaOnce();
    // Not blocking while opening, so a busy device fails at once.
    return snd_pcm_open(pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
}

class AlsaWaveOut final : public PlatWaveQueue
{
public:
    explicit AlsaWaveOut(std::string name) : name_(std::move(name)) {}
    // Closed here because virtual calls made from the base destructor would no longer reach this
    // class.
    ~AlsaWaveOut() override { Close(); }

    U32 Query(U32 rate) override
    {
        snd_pcm_t* pcm = nullptr;
        int e = OpenPcm(&pcm, name_);
        if (e < 0)
            return ResultOf(e);
        e = Configure(pcm, rate, false);
        snd_pcm_close(pcm);
        return ResultOf(e);
    }

protected:
    U32 OpenDevice_(U32 rate) override
    {
        int e = OpenPcm(&pcm_, name_);
        if (e < 0) {
            pcm_ = nullptr;
            return ResultOf(e);
        }
        // Back to blocking, so that snd_pcm_writei in Play_ waits for room.
        e = snd_pcm_nonblock(pcm_, 0);
        if (e >= 0)
            e = Configure(pcm_, rate, true);
        if (e >= 0)
            e = snd_pcm_prepare(pcm_);
        // A half-opened device is closed and pcm_ cleared, which turns CloseDevice_ into a no-op.
        if (e < 0) {
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
        return ResultOf(e);
    }

    void Play_(const U08* data, U32 bytes) override
    {
        const std::int16_t* at = reinterpret_cast<const std::int16_t*>(data);
        // A frame is two 16-bit samples, 4 bytes; a trailing partial frame is not played.
        snd_pcm_uframes_t left = bytes / 4;
        while (left > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, at, left);
            if (n == -EAGAIN)
                continue;
            if (n < 0)
                n = snd_pcm_recover(pcm_, int(n), 1); // an underrun or a suspend: start again
            if (n < 0)
                return; // the device is gone: the buffer counts as played
            // The pointer counts samples, two to a frame. After a successful recovery n is 0, so
            // the same frames are written again.
            at += 2 * n;
            left -= snd_pcm_uframes_t(n);
        }
    }

    void Drop_() override
    {
        snd_pcm_drop(pcm_);
        // Dropping leaves the stream stopped; it must be prepared before it takes new data.
        snd_pcm_prepare(pcm_);
    }

    void CloseDevice_() override
    {
        if (!pcm_)
            return;
        // Waits until the frames already written have been played.
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    std::string name_;
    snd_pcm_t* pcm_ = nullptr;
};
} // namespace

BIT PlatAlsaWaveOutAvailable(const std::string& deviceName)
{
    snd_pcm_t* pcm = nullptr;
    const int e = OpenPcm(&pcm, deviceName);
    if (e >= 0) {
        snd_pcm_close(pcm);
        return true;
    }
    return ResultOf(e) != PlatWave::BadDevice; // busy or refused: Init reports it
}

std::unique_ptr<PlatWaveDevice> PlatAlsaWaveOutCreate(const std::string& deviceName)
{
    return std::make_unique<AlsaWaveOut>(deviceName);
}
