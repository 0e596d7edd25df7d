#pragma once
// The streamers of WAV, Ogg Vorbis and FLAC images as they were before the decode scratch was
// sized to the steps a stream delivers: a full 131072-float scratch, zero-filled at every open.
// Kept as the reference the streamers' comparison test holds the new ones to; each in a namespace
// of its own, so the class names stay those of the originals.

#include "Fwk/Log.h"
#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"
#include "_InstanceClasses/AudioHandlers/WavReader.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace oldstream
{
inline void OldSetUpStreamBuffer(SStreamState& s)
{
    s.scratch.assign(StreamScratchFloats, 0.0f);
    s.buffer->Setup(s.rate, StreamBufferFloats, s.wholeFile);
}
} // namespace oldstream

namespace oldstream::wav
{
// The streamer of uncompressed PCM WAV images, read through the image's read cursor by the
// WAV reader. Main thread only; owned through Sx by its CAudioFile.


class CAudioStreamWAV final : public IAudioStreamer
{
public:
    CAudioStreamWAV() = default;
    ~CAudioStreamWAV() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) override;
    void Convert(U32 rate) override;
    U32 GetRate() override { return s_.rate; }
    BIT IsWholeFile() override { return s_.wholeFile; }
    void Reset() override;
    BIT IsFinished() override { return s_.finished; }

private:
    void Open_();
    INT Decode_();

    SStreamState s_;
    WavReader reader_;
};


namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamWAV::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamWAV::UnLoad()",
    "virtual INT CAudioStreamWAV::Buff(F64)",
};
} // namespace

CAudioStreamWAV::~CAudioStreamWAV() { (void)CAudioStreamWAV::UnLoad(); }

INT CAudioStreamWAV::Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                          U32 crossfade, BIT wholeFile, BIT playOnce)
{
    return LoadStream(
        s_, Texts, name, file, buffer, loopStart, loopEnd, crossfade, wholeFile, playOnce, [this] { Open_(); },
        [] {});
}

void CAudioStreamWAV::Open_()
{
    reader_.file = s_.file;
    if (s_.file == nullptr || wav_open(reader_) != 0)
        throw exception("wav_open failure");
    s_.channels = reader_.channels;
    s_.bitsPerSample = reader_.bitsPerSample;
    s_.rate = reader_.rate;
    oldstream::OldSetUpStreamBuffer(s_);
}

INT CAudioStreamWAV::Decode_()
{
    S32 frames = S32(StreamStepFrames);
    if (wav_read(reader_, s_.scratch, frames) != 0)
        throw exception("wav_read failure");
    return FinishStep(
        s_, U32(frames), s_.channels == 1,
        [this] {
            if (wav_reset(reader_) != 0)
                throw exception("wav_reset failure");
        },
        [this](U32 frame) {
            if (wav_seek(reader_, frame) != 0)
                throw exception("wav_seek failure");
        });
}

INT CAudioStreamWAV::Buff(F64 seconds)
{
    return BuffStream(s_, Texts, seconds, [this] { return Decode_(); }, [this] { (void)UnLoad(); });
}

INT CAudioStreamWAV::UnLoad()
{
    return UnLoadStream(s_, Texts, [this] { (void)wav_close(reader_); });
}

void CAudioStreamWAV::Transfer(Sx<CAudioBuffer> target) { TransferStream(s_, target); }

void CAudioStreamWAV::TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds)
{
    TransferStreamCursor(s_, target, cursor, seconds);
}

void CAudioStreamWAV::Convert(U32 rate) { ConvertStream(s_, rate); }

void CAudioStreamWAV::Reset()
{
    if (!s_.wholeFile) {
        // Rewinding the reader cannot fail; a failure would be dropped, and the position is
        // set all the same.
        s_.finished = false;
        if (s_.loaded)
            (void)wav_reset(reader_);
    }
    s_.position = 0;
}
} // namespace oldstream::wav

namespace oldstream::ogg
{
// The streamer of Ogg Vorbis images, decoded in place by vorbisfile through a memory source of
// the streamer's own. Main thread only; owned through Sx by its CAudioFile.




// The decoder's view of the image: an offset into the image's bytes, so it never holds an
// address outside them (an empty image has none at all).
struct OggMemorySource
{
    CFileIO* file = nullptr;
    U64 cursor = 0;
    U64 size = 0;
};

class CAudioStreamOGG final : public IAudioStreamer
{
public:
    CAudioStreamOGG();
    ~CAudioStreamOGG() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) override;
    void Convert(U32 rate) override;
    U32 GetRate() override { return s_.rate; }
    BIT IsWholeFile() override { return s_.wholeFile; }
    void Reset() override;
    BIT IsFinished() override { return s_.finished; }

private:
    void Open_();
    // Clears the decoder and opens it again at the image's start; the decoder's result.
    int Reopen_();
    void Release_();
    INT Decode_();

    SStreamState s_;
    OggMemorySource source_;
    std::unique_ptr<OggVorbis_File> decoder_;
    vorbis_info* info_ = nullptr;
};




namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamOGG::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamOGG::UnLoad()",
    "virtual INT CAudioStreamOGG::Buff(F64)",
};
constexpr const char* ResetWhere = "virtual void CAudioStreamOGG::Reset()";

size_t OggMemRead(void* destination, size_t size, size_t count, void* data)
{
    OggMemorySource& source = *static_cast<OggMemorySource*>(data);
    const U64 left = source.cursor < source.size ? source.size - source.cursor : 0;
    const U64 n = std::min<U64>(U64(size) * count, left);
    if (n > 0) {
        std::memcpy(destination, source.file->GetBuffer().data() + source.cursor, n);
        source.cursor += n;
    }
    return size_t(n);
}

int OggMemSeek(void* data, ogg_int64_t offset, int origin)
{
    OggMemorySource& source = *static_cast<OggMemorySource*>(data);
    // Only the low 32 bits of the offset count, as image positions are 32-bit.
    const S64 low = S64(S32(U32(U64(offset))));
    S64 at;
    switch (origin) {
    case SEEK_SET: at = low; break;
    case SEEK_CUR: at = S64(source.cursor) + low; break;
    case SEEK_END: at = S64(source.size); break;
    default: return -1;
    }
    if (at < 0) {
        source.cursor = 0;
        return -1;
    }
    if (U64(at) > source.size) {
        source.cursor = source.size;
        return -1;
    }
    source.cursor = U64(at);
    return 0;
}

int OggMemClose(void*) { return 0; }

long OggMemTell(void* data) { return long(static_cast<OggMemorySource*>(data)->cursor); }

constexpr ov_callbacks Callbacks = {&OggMemRead, &OggMemSeek, &OggMemClose, &OggMemTell};
} // namespace

CAudioStreamOGG::CAudioStreamOGG() = default;

CAudioStreamOGG::~CAudioStreamOGG() { (void)CAudioStreamOGG::UnLoad(); }

INT CAudioStreamOGG::Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                          U32 crossfade, BIT wholeFile, BIT playOnce)
{
    return LoadStream(
        s_, Texts, name, file, buffer, loopStart, loopEnd, crossfade, wholeFile, playOnce, [this] { Open_(); },
        [this] { Release_(); });
}

void CAudioStreamOGG::Open_()
{
    if (s_.file == nullptr)
        throw exception("ov_open_callbacks failure");
    decoder_ = std::make_unique<OggVorbis_File>();
    source_ = {s_.file, 0, s_.file->Size()};
    std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));
    if (ov_open_callbacks(&source_, decoder_.get(), nullptr, 0, Callbacks) < 0) {
        // A refused open leaves nothing for ov_clear to release.
        decoder_.reset();
        throw exception("ov_open_callbacks failure");
    }
    info_ = ov_info(decoder_.get(), -1);
    if (info_ == nullptr || info_->channels <= 0 || info_->rate <= 0)
        throw exception("ov_info failure");
    s_.channels = U32(info_->channels);
    s_.rate = U32(info_->rate);
    oldstream::OldSetUpStreamBuffer(s_);
}

int CAudioStreamOGG::Reopen_()
{
    ov_clear(decoder_.get());
    s_.file->SetReadPos(0);
    std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));
    source_ = {s_.file, 0, s_.file->Size()};
    const int result = ov_open_callbacks(&source_, decoder_.get(), nullptr, 0, Callbacks);
    if (result < 0)
        std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));   // nothing open: reads refuse
    return result;
}

void CAudioStreamOGG::Release_()
{
    if (decoder_)
        ov_clear(decoder_.get());
    decoder_.reset();
    info_ = nullptr;
}

INT CAudioStreamOGG::Decode_()
{
    float** pcm = nullptr;
    int link = -1;
    const long n = ov_read_float(decoder_.get(), &pcm, int(StreamStepFrames), &link);
    if (n < 0)
        throw exception("ov_read_float failure");
    if (n > 0) {
        // Each link of a chained file may have its own channel count; the rate stays the first's.
        const vorbis_info* linkInfo = ov_info(decoder_.get(), link);
        if (linkInfo != nullptr && linkInfo->channels > 0)
            s_.channels = U32(linkInfo->channels);
        float* out = s_.scratch.data();
        const float* left = pcm[0];
        const float* right = s_.channels >= 2 ? pcm[1] : pcm[0];
        for (long k = 0; k < n; ++k) {
            out[2 * k] = left[k];
            out[2 * k + 1] = right[k];
        }
    }
    return FinishStep(
        s_, U32(n), false,
        [this] {
            if (Reopen_() < 0)
                throw exception("ov_open_callbacks failure");
        },
        [this](U32 frame) { (void)ov_pcm_seek(decoder_.get(), ogg_int64_t(frame)); });
}

INT CAudioStreamOGG::Buff(F64 seconds)
{
    return BuffStream(s_, Texts, seconds, [this] { return Decode_(); }, [this] { (void)UnLoad(); });
}

INT CAudioStreamOGG::UnLoad()
{
    return UnLoadStream(s_, Texts, [this] { Release_(); });
}

void CAudioStreamOGG::Transfer(Sx<CAudioBuffer> target) { TransferStream(s_, target); }

void CAudioStreamOGG::TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds)
{
    TransferStreamCursor(s_, target, cursor, seconds);
}

void CAudioStreamOGG::Convert(U32 rate) { ConvertStream(s_, rate); }

void CAudioStreamOGG::Reset()
{
    if (!s_.wholeFile) {
        try {
            CanThrowScope scope;
            s_.finished = false;
            if (s_.loaded)
                (void)Reopen_();
        } catch (exception& e) {
            ReportError(ResetWhere, "There was a problem resetting the file: " + e.message);
        }
    }
    s_.position = 0;
}
} // namespace oldstream::ogg

namespace oldstream::flac
{
// The streamer of FLAC images, driven through libFLAC's stream decoder with callbacks over the
// image's read cursor; each decoded frame is converted and appended from the write callback.
// Main thread only; owned through Sx by its CAudioFile.



class CAudioStreamFLAC;

// What every callback receives: the image and the streamer.
struct FlacClient
{
    CFileIO* file = nullptr;
    CAudioStreamFLAC* streamer = nullptr;
};

// The decoder's seek: offsets inside the image only (the image's size itself is refused).
FLAC__StreamDecoderSeekStatus FlacSeek(const FLAC__StreamDecoder* decoder, FLAC__uint64 offset, void* client);

class CAudioStreamFLAC final : public IAudioStreamer
{
public:
    CAudioStreamFLAC() = default;
    ~CAudioStreamFLAC() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) override;
    void Convert(U32 rate) override;
    U32 GetRate() override { return s_.rate; }
    BIT IsWholeFile() override { return s_.wholeFile; }
    void Reset() override;
    BIT IsFinished() override { return s_.finished; }

    // The decoder's callbacks.
    void OnMetadata(const FLAC__StreamMetadata& metadata);
    void OnFrame(const FLAC__Frame& frame, const FLAC__int32* const channels[]);

private:
    void Open_();
    // Initialises the decoder on the image from its first byte; false when it refuses.
    BIT Init_();
    // Finishes the decoder and initialises it again at the image's start.
    BIT Restart_();
    void Release_();
    INT Decode_();

    SStreamState s_;
    FlacClient client_;
    FLAC__StreamDecoder* decoder_ = nullptr;
    BIT needsSetup_ = true;   // the next stream information sets the buffer up
    BIT seeking_ = false;
};



namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamFLAC::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamFLAC::UnLoad()",
    "virtual INT CAudioStreamFLAC::Buff(F64)",
};
constexpr const char* ResetWhere = "virtual void CAudioStreamFLAC::Reset()";
constexpr U32 LoadRate = 48000;

CFileIO& FileOf(void* client) { return *static_cast<FlacClient*>(client)->file; }

FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte destination[], size_t* bytes, void* client)
{
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    CFileIO& file = FileOf(client);
    const U64 at = file.GetReadPos();
    const U64 n = at < file.Size() ? std::min<U64>(*bytes, file.Size() - at) : 0;
    *bytes = size_t(n);
    if (n == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    std::memcpy(destination, file.GetBuffer().data() + at, n);
    file.SetReadPos(U32(at + n));
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

} // namespace

FLAC__StreamDecoderSeekStatus FlacSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    CFileIO& file = FileOf(client);
    if (offset >= file.Size())
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    file.SetReadPos(U32(offset));
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

namespace
{
FLAC__StreamDecoderTellStatus FlacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = FileOf(client).GetReadPos();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    *length = FileOf(client).Size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacEof(const FLAC__StreamDecoder*, void* client)
{
    return FileOf(client).GetReadPos() >= FileOf(client).Size();
}

FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client)
{
    static_cast<FlacClient*>(client)->streamer->OnFrame(*frame, buffer);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    static_cast<FlacClient*>(client)->streamer->OnMetadata(*metadata);
}

// Damage is skipped as the decoder decides; a decoder that stops delivering ends the step.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// A FLAC stream begins with its marker, after an ID3v2 tag that the decoder skips.
BIT HasFlacMarker(const std::vector<U08>& b)
{
    U64 at = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0)
        at = 10 + (U64(b[6] & 0x7F) << 21 | U64(b[7] & 0x7F) << 14 | U64(b[8] & 0x7F) << 7 | U64(b[9] & 0x7F));
    return at + 4 <= b.size() && std::memcmp(b.data() + at, "fLaC", 4) == 0;
}

// States in which the decoder goes on delivering: searching or reading metadata and frames.
BIT IsDecoding(FLAC__StreamDecoderState state)
{
    return state == FLAC__STREAM_DECODER_SEARCH_FOR_METADATA || state == FLAC__STREAM_DECODER_READ_METADATA ||
           state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC || state == FLAC__STREAM_DECODER_READ_FRAME;
}
} // namespace

CAudioStreamFLAC::~CAudioStreamFLAC() { (void)CAudioStreamFLAC::UnLoad(); }

INT CAudioStreamFLAC::Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                           U32 crossfade, BIT wholeFile, BIT playOnce)
{
    s_.rate = LoadRate;
    return LoadStream(
        s_, Texts, name, file, buffer, loopStart, loopEnd, crossfade, wholeFile, playOnce, [this] { Open_(); },
        [this] { Release_(); });
}

BIT CAudioStreamFLAC::Init_()
{
    s_.file->SetReadPos(0);
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    return FLAC__stream_decoder_init_stream(decoder_, &FlacRead, &FlacSeek, &FlacTell, &FlacLength, &FlacEof,
                                            &FlacWrite, &FlacMetadata, &FlacError,
                                            &client_) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
}

void CAudioStreamFLAC::Open_()
{
    client_ = {s_.file, this};
    if (s_.file == nullptr || !HasFlacMarker(s_.file->GetBuffer()))
        throw exception("FLAC stream marker missing");
    decoder_ = FLAC__stream_decoder_new();
    if (decoder_ == nullptr || !Init_())
        throw exception("FLAC__stream_decoder_init_stream failure");
    s_.scratch.assign(StreamScratchFloats, 0.0f);
    needsSetup_ = true;
}

BIT CAudioStreamFLAC::Restart_()
{
    (void)FLAC__stream_decoder_finish(decoder_);
    return Init_();
}

void CAudioStreamFLAC::Release_()
{
    if (decoder_ == nullptr)
        return;
    (void)FLAC__stream_decoder_finish(decoder_);
    FLAC__stream_decoder_delete(decoder_);
    decoder_ = nullptr;
}

void CAudioStreamFLAC::OnMetadata(const FLAC__StreamMetadata& metadata)
{
    if (metadata.type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata.data.stream_info;
    s_.rate = info.sample_rate;
    s_.channels = info.channels;
    s_.bitsPerSample = info.bits_per_sample;
    s_.stepFrames = std::max(info.max_blocksize, 1u);
    // Only the first stream information after Load or Reset: a restart at the end of the data
    // keeps the decoded sound whether or not the library reports it again.
    if (needsSetup_) {
        s_.buffer->Setup(s_.rate, StreamBufferFloats, s_.wholeFile);
        needsSetup_ = false;
    }
}

void CAudioStreamFLAC::OnFrame(const FLAC__Frame& frame, const FLAC__int32* const channels[])
{
    // The frame a seek lands on starts at the loop start: a whole file or a finished play-once
    // stream has ended by then, and its owner must not hear the loop start after the end.
    if (seeking_ && (s_.wholeFile || s_.finished))
        return;
    if (needsSetup_) {
        s_.buffer->Setup(s_.rate, StreamBufferFloats, s_.wholeFile);
        needsSetup_ = false;
    }
    s_.endOfData = 0;
    s_.channels = FLAC__stream_decoder_get_channels(decoder_);
    s_.bitsPerSample = FLAC__stream_decoder_get_bits_per_sample(decoder_);
    const U32 bits = std::clamp(s_.bitsPerSample, 4u, 32u);
    const U32 n = std::min<U32>(frame.header.blocksize, StreamScratchFloats / 2);
    const FLAC__int32* left = channels[0];
    const FLAC__int32* right = s_.channels >= 2 ? channels[1] : channels[0];
    float* out = s_.scratch.data();
    for (U32 k = 0; k < n; ++k) {
        out[2 * k] = PcmToFloat(left[k], bits);
        out[2 * k + 1] = PcmToFloat(right[k], bits);
    }
    const U32 m = AppendBlock(s_, n, false);
    if ((n > m || s_.atLoopEnd) && s_.playOnce && !s_.wholeFile)
        s_.finished = true;
}

INT CAudioStreamFLAC::Decode_()
{
    const BIT ok = FLAC__stream_decoder_process_single(decoder_);
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
    // A decoder that failed, or stopped in a state that delivers nothing more, ends the data.
    s_.endOfData = !ok || !IsDecoding(state);
    if (s_.endOfData) {
        if (s_.playOnce && !s_.wholeFile)
            s_.finished = true;
        (void)Restart_();
    }
    const BIT result = s_.endOfData || s_.atLoopEnd;
    if (result) {
        // The seek hands over the frame it lands on from the loop start on.
        s_.position = s_.loopStart;
        s_.atLoopEnd = 0;
        seeking_ = true;
        if (!FLAC__stream_decoder_seek_absolute(decoder_, s_.loopStart))
            (void)Restart_();   // a refused seek leaves the decoder needing a fresh start
        seeking_ = false;
    }
    s_.atLoopEnd = 0;
    s_.endOfData = 0;
    return result;
}

INT CAudioStreamFLAC::Buff(F64 seconds)
{
    return BuffStream(s_, Texts, seconds, [this] { return Decode_(); }, [this] { (void)UnLoad(); });
}

INT CAudioStreamFLAC::UnLoad()
{
    return UnLoadStream(s_, Texts, [this] { Release_(); });
}

void CAudioStreamFLAC::Transfer(Sx<CAudioBuffer> target) { TransferStream(s_, target); }

void CAudioStreamFLAC::TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds)
{
    TransferStreamCursor(s_, target, cursor, seconds);
}

void CAudioStreamFLAC::Convert(U32 rate) { ConvertStream(s_, rate); }

void CAudioStreamFLAC::Reset()
{
    if (!s_.wholeFile) {
        try {
            CanThrowScope scope;
            s_.finished = false;
            if (s_.loaded) {
                (void)Restart_();
                needsSetup_ = true;
            }
        } catch (exception& e) {
            ReportError(ResetWhere, "There was a problem resetting the file: " + e.message);
        }
    }
    s_.position = 0;
}
} // namespace oldstream::flac
