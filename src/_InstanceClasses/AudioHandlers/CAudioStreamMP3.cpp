/*
 * Decodes an MP3 image held in memory into float samples and feeds them to an audio buffer block
 * by block. mpg123 pulls its bytes through the reader callbacks, which work on the image's own
 * read cursor, so nothing else may move that cursor between decode steps. Open_ sets up the
 * decoder and sizes the byte and float blocks, then each Read_ decodes one block, converts it by
 * the current encoding and appends it. The shared stream helpers drive those steps through the
 * lambdas handed to them, and s_ carries the rate, channels, position and loop state between the
 * calls.
 */
#include "_InstanceClasses/AudioHandlers/CAudioStreamMP3.h"

#include "_InstanceClasses/Audio/SampleLoops.h"

#include <mpg123.h>

#include <cstring>

namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamMP3::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamMP3::UnLoad()",
    "virtual INT CAudioStreamMP3::Buff(F64)",
};
constexpr const char* ReadWhere = "INT CAudioStreamMP3::Read_()";
constexpr const char* ResetWhere = "virtual void CAudioStreamMP3::Reset()";

// The reader callbacks work on the image's read cursor; positions past the end read nothing.
ssize_t Mp3HandleRead(void* handle, void* destination, size_t count)
{
    // The handle is the CFileIO given to mpg123_open_handle. A short count is normal near the end:
    // with 100 bytes, the cursor at 90 and 4096 asked, 10 are copied and the cursor stops at 100,
    // and the next call returns 0, which mpg123 takes as the end of the input.
    CFileIO& file = *static_cast<CFileIO*>(handle);
    const U64 at = file.GetReadPos();
    if (at >= file.Size() || count == 0)
        return 0;
    const U64 n = std::min<U64>(count, file.Size() - at);
    std::memcpy(destination, file.GetBuffer().data() + at, n);
    file.SetReadPos(U32(at + n));
    return ssize_t(n);
}

// The platform's 64-bit offset; image positions are 32-bit, and beyond them nothing is read.
off_t Mp3HandleSeek(void* handle, off_t offset, int origin)
{
    CFileIO& file = *static_cast<CFileIO*>(handle);
    S64 at;
    switch (origin) {
    case SEEK_SET: at = offset; break;
    case SEEK_CUR: at = S64(file.GetReadPos()) + offset; break;
    case SEEK_END: at = S64(file.Size()) + offset; break;
    default: return off_t(file.GetReadPos());
    }
    // A target before the start fails and leaves the cursor where it was. One past the end is
    // accepted, and the read callback then returns 0 there.
    if (at < 0)
        return -1;
    file.SetReadPos(U32(std::min<S64>(at, 0xFFFFFFFF)));
    return off_t(file.GetReadPos());
}

// The handle is the image itself, which the streamer only borrows, so mpg123 has nothing to free
// when it closes.
void Mp3HandleCleanup(void*) {}

// Assembles n little-endian bytes without sign extension, so signed callers must narrow or extend
// the result themselves: the bytes FE FF give 65534, which becomes -2 only through the int16 cast.
S64 Le(const U08* at, U32 n)
{
    U64 v = 0;
    for (U32 i = 0; i < n; ++i)
        v |= U64(at[i]) << (8 * i);
    return S64(v);
}

} // namespace

// Looks up the sample width first, then scales integer samples to -1.0 up to about 1.0. A trailing
// partial sample is dropped by the division, so 7 bytes of 16-bit data give 3 floats. The caller's
// out must hold done / width floats, which is one per byte for the 8-bit encodings.
U32 Mp3BlockToFloats(const U08* in, size_t done, int encoding, float* out)
{
    struct Row
    {
        int encoding;
        U32 width;
    };
    U32 width = 0;
    for (const Row row : {Row{MPG123_ENC_SIGNED_16, 2}, Row{MPG123_ENC_UNSIGNED_16, 2}, Row{MPG123_ENC_SIGNED_8, 1},
                          Row{MPG123_ENC_UNSIGNED_8, 1}, Row{MPG123_ENC_SIGNED_32, 4}, Row{MPG123_ENC_UNSIGNED_32, 4},
                          Row{MPG123_ENC_SIGNED_24, 3}, Row{MPG123_ENC_UNSIGNED_24, 3}, Row{MPG123_ENC_FLOAT_32, 4},
                          Row{MPG123_ENC_FLOAT_64, 8}})
        if (row.encoding == encoding)
            width = row.width;
    if (width == 0)
        return 0;
    const U32 count = U32(done / width);
    if (encoding == MPG123_ENC_SIGNED_16) {
        Pcm16Samples(out, in, count, 32768.0f);
        return count;
    }
    for (U32 i = 0; i < count; ++i) {
        const U08* at = in + U64(i) * width;
        switch (encoding) {
        case MPG123_ENC_SIGNED_16: out[i] = F32(std::int16_t(Le(at, 2))) / 32768.0f; break;
        // Unsigned encodings are centred by taking off half their range before scaling, so 32768
        // becomes 0.0 and 0 becomes -1.0.
        case MPG123_ENC_UNSIGNED_16: out[i] = F32(Le(at, 2) - 32768) / 32768.0f; break;
        case MPG123_ENC_SIGNED_8: out[i] = F32(std::int8_t(at[0])) / 128.0f; break;
        case MPG123_ENC_UNSIGNED_8: out[i] = F32(S32(at[0]) - 128) / 128.0f; break;
        // The 32-bit cases divide in double because a float holds only 24 significant bits;
        // rounding then happens once, at the final cast.
        case MPG123_ENC_SIGNED_32: out[i] = F32(F64(S32(U32(Le(at, 4)))) / 2147483648.0); break;
        case MPG123_ENC_UNSIGNED_32: out[i] = F32(F64(Le(at, 4) - 2147483648LL) / 2147483648.0); break;
        // Flipping the sign bit and subtracting it extends 24 bits to 64: 0xFFFFFF becomes
        // 0x7FFFFF, and less 0x800000 that is -1.
        case MPG123_ENC_SIGNED_24: out[i] = F32((Le(at, 3) ^ 0x800000) - 0x800000) / 8388608.0f; break;
        case MPG123_ENC_UNSIGNED_24: out[i] = F32(Le(at, 3) - 0x800000) / 8388608.0f; break;
        // Copied bytewise because the input is a plain byte block with no promise of float
        // alignment.
        case MPG123_ENC_FLOAT_32: std::memcpy(&out[i], at, 4); break;
        // Only 64-bit floats reach this case, since an encoding missing from the table has already
        // returned 0.
        default: {
            F64 d;
            std::memcpy(&d, at, 8);
            out[i] = F32(d);
        }
        }
    }
    return count;
}

// The qualified call names this class's UnLoad outright, as virtual dispatch no longer reaches
// further down during destruction.
CAudioStreamMP3::~CAudioStreamMP3() { (void)CAudioStreamMP3::UnLoad(); }

INT CAudioStreamMP3::Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                          U32 crossfade, BIT wholeFile, BIT playOnce)
{
    // Cleared for each load, so a new file can report its own first read failure.
    failureReported_ = false;
    return LoadStream(
        s_, Texts, name, file, buffer, loopStart, loopEnd, crossfade, wholeFile, playOnce, [this] { Open_(); },
        [this] { Close_(); });
}

// Writes the three values only when all are usable, so a failed call leaves the previous format in
// force. Read_ depends on encoding_ matching the bytes mpg123 delivers.
BIT CAudioStreamMP3::RefreshFormat_()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
        return false;
    s_.rate = U32(rate);
    s_.channels = U32(channels);
    encoding_ = encoding;
    return true;
}

// The order matters: the reader callbacks must be in place before the handle is opened, and the
// format must be known before the buffer is set up with its rate. A throw leaves handle_ set, and
// Close_ is what releases it.
void CAudioStreamMP3::Open_()
{
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr)
        throw exception("mpg123_new failure");
    // Damage is the streamer's to report, not the library's on the error stream.
    (void)mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (s_.file == nullptr ||
        mpg123_replace_reader_handle(handle_, &Mp3HandleRead, &Mp3HandleSeek, &Mp3HandleCleanup) != MPG123_OK ||
        mpg123_open_handle(handle_, s_.file) != MPG123_OK)
        throw exception("mpg123_open_handle failure");
    // Finding the first frame's format also refuses bytes that hold no MP3 stream.
    if (!RefreshFormat_())
        throw exception("mpg123_getformat failure");
    // Both blocks are sized in elements from the same byte count, so even 8-bit samples, one float
    // per byte, fit the scratch block.
    const size_t block = mpg123_outblock(handle_);
    bytes_.assign(block + 8, 0);
    s_.scratch.assign(block + 8, 0.0f);
    // One step delivers at most a block, 8-bit mono at the most frames.
    s_.stepFrames = U32(block + 8);
    s_.buffer->Setup(s_.rate, StreamBufferFloats, s_.wholeFile);
    // The length is in sample frames, and mpg123 returns a negative value when it can't tell.
    DeclareLength(s_, S64(mpg123_length(handle_)));
}

void CAudioStreamMP3::Close_()
{
    // Makes a repeated close harmless, together with the null set below.
    if (handle_ == nullptr)
        return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
}

// Runs one decode step. It returns 0 when more can be read at once and 1 when the caller should
// stop; a whole-file stream gets 1 only at its end or on failure.
INT CAudioStreamMP3::Read_()
{
    size_t done = 0;
    const int r = mpg123_read(handle_, bytes_.data(), bytes_.size(), &done);
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT && r != MPG123_DONE) {
        // Once per stream: a decoder that keeps failing ends every Buff without a report a tick.
        if (!failureReported_)
            ReportError(ReadWhere, "There was a problem reading the file.");
        failureReported_ = true;
        return 1;
    }
    // MPG123_NEW_FORMAT and MPG123_DONE can arrive with few or no bytes, so the conversion goes by
    // done and not by the block size.
    const U32 count = Mp3BlockToFloats(bytes_.data(), std::min(done, bytes_.size()), encoding_, s_.scratch.data());
    const BIT stereo = s_.channels == 2;
    // A float count becomes frames here: 2304 floats are 1152 stereo frames, or 2304 mono ones.
    const U32 frames = stereo ? count / 2 : count;
    const U32 m = frames > 0 ? AppendBlock(s_, frames, !stereo) : 0;
    // Taken before the rewind below clears atLoopEnd, so the play-once test and the return value
    // both see the end that was reached.
    const BIT ended = s_.atLoopEnd || r == MPG123_DONE;
    if ((m < frames || ended) && s_.playOnce && !s_.wholeFile)
        s_.finished = true;
    // A whole-file stream is never rewound here; its end simply stops the reading.
    if (s_.wholeFile)
        return ended;
    // The decoder and s_.position must move to the loop start together, or later loop-end tests
    // would count from the wrong frame. The format is read again because the seek may land in
    // differently coded audio.
    if (ended) {
        (void)mpg123_seek(handle_, off_t(s_.loopStart), SEEK_SET);
        s_.position = s_.loopStart;
        s_.atLoopEnd = 0;
        (void)RefreshFormat_();
        return 1;
    }
    // Done after the conversion, so the bytes of this block are still read in the encoding they
    // were delivered in; the new format applies from the next block.
    if (r == MPG123_NEW_FORMAT)
        (void)RefreshFormat_();
    return 0;
}

INT CAudioStreamMP3::Buff(F64 seconds)
{
    return BuffStream(s_, Texts, seconds, [this] { return Read_(); }, [this] { (void)UnLoad(); });
}

INT CAudioStreamMP3::UnLoad()
{
    return UnLoadStream(s_, Texts, [this] { Close_(); });
}

void CAudioStreamMP3::Transfer(Sx<CAudioBuffer> target) { TransferStream(s_, target); }

void CAudioStreamMP3::TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds)
{
    TransferStreamCursor(s_, target, cursor, seconds);
}

void CAudioStreamMP3::Convert(U32 rate) { ConvertStream(s_, rate); }

// Rewinds to the first frame, not to the loop start. A whole-file stream keeps its decoder and
// flags as they are and only has its position cleared.
void CAudioStreamMP3::Reset()
{
    if (!s_.wholeFile) {
        try {
            CanThrowScope scope;
            s_.finished = false;
            s_.atLoopEnd = 0;
            // Without a loaded stream there may be no decoder handle to seek.
            if (s_.loaded) {
                (void)mpg123_seek(handle_, 0, SEEK_SET);
                (void)RefreshFormat_();
            }
        } catch (exception& e) {
            ReportError(ResetWhere, "There was a problem resetting the file: " + e.message);
        }
    }
    // Runs even after a reported failure, as it stands outside the try block.
    s_.position = 0;
}
