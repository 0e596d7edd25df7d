/*
 * Opens, reads, restarts and closes plug-in streams, each on a capture slot of its own. qap_open
 * builds a host for a free slot and starts the file; the plug-in then fills that slot's capture,
 * which qap_read drains. The slot table is shared by all streams: a successful open marks an entry
 * and qap_close frees it.
 */
#include "_InstanceClasses/AudioHandlers/libqap.h"

#include "Platform/PlatWindow.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include <array>

namespace
{
// Slots are handed out in turn; one held by an open stream is passed over, so no two streams
// share a ring or a play-back folder.
U32 slotCounter = 0;
std::array<BIT, CaptureSlotCount> slotOpen{};
} // namespace

U32 qap_next_slot() { return slotCounter; }

INT qap_open(qap_stream& stream)
{
    // The number runs on past 16 and is reduced only to index the table: with the counter at 17
    // and only entry 1 held, slot 18 is taken and the counter becomes 19.
    U32 slot = slotCounter;
    U32 tried = 0;
    while (tried < CaptureSlotCount && slotOpen[slot % CaptureSlotCount])
        ++slot, ++tried;
    if (tried == CaptureSlotCount)
        return 1;
    stream.slot = slot;
    stream.host = std::make_unique<CAudioPluginHost>(slot);
    try {
        if (stream.host->SetUpOutput() == 0) {
            stream.host.reset();
            return 1;
        }
        if (stream.host->PreparePlugins(stream.name, QapWindow(PlatWindow::Handle())) == 0) {
            stream.host.reset();
            return 2;
        }
        if (stream.host->Play(stream.name) == -1) {
            stream.host.reset();
            return 3;
        }
    } catch (...) {
        stream.host.reset();
        throw;
    }
    stream.capture = GetCaptureSlot(slot);
    // Marked only after Play succeeded, so a failed or throwing open leaves slot and counter as
    // they were.
    slotOpen[slot % CaptureSlotCount] = true;
    slotCounter = slot + 1;
    return 0;
}

INT qap_read(qap_stream& stream, F32* out, INT& frames, INT& rate, INT& channels)
{
    CPluginOutputCapture* capture = stream.capture;
    rate = capture ? capture->GetSampleRate() : 0;
    channels = capture ? capture->GetChannels() : 0;
    if (capture == nullptr || channels <= 0 || rate <= 0 || frames <= 0) {
        frames = 0;
        return 0;
    }
    const U64 want = U64(frames) * U64(channels);
    const U32 n = capture->Read(out, U32(std::min<U64>(want, CPluginOutputCapture::RingSamples)));
    frames = INT(n / U32(channels));
    return 0;
}

INT qap_reset(qap_stream& stream)
{
    if (!stream.host)
        return 0;
    stream.host->Stop();
    // Emptied before Play, as clearing afterwards could drop the first samples of the new run.
    if (stream.capture)
        stream.capture->Clear();
    (void)stream.host->Play(stream.name);
    return 0;
}

INT qap_close(qap_stream& stream)
{
    // A second close ends here, so it cannot free a slot that another stream has taken since.
    if (!stream.host)
        return 0;
    stream.host->Stop();
    stream.host->UnloadInputs();
    stream.host->UnloadOutputs();
    stream.host.reset();
    slotOpen[stream.slot % CaptureSlotCount] = false;
    stream.capture = nullptr;
    return 0;
}
