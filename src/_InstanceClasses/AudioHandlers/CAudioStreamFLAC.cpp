#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"

#include <algorithm>
#include <cstring>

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
    // Grown to the largest block the stream delivers (OnFrame).
    s_.scratch.clear();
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
        DeclareLength(s_, S64(info.total_samples));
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
    float* out = StreamScratch(s_, 2 * std::size_t(n));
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
