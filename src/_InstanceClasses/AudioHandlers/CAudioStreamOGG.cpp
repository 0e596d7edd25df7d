/*
 * Decodes an Ogg Vorbis image held in memory into interleaved stereo floats for an audio buffer.
 * vorbisfile reads through four callbacks over source_, whose cursor is separate from the image's
 * own read position. Open_ opens the decoder and declares the format, Decode_ produces one step at
 * a time, and looping either reopens the decoder or seeks by frame. The shared stream helpers call
 * these steps through lambdas, with s_ holding the state between them. source_ must stay at the
 * same address while the decoder is open, because vorbisfile keeps a pointer to it.
 */
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"

#include "_InstanceClasses/Audio/SampleLoops.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamOGG::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamOGG::UnLoad()",
    "virtual INT CAudioStreamOGG::Buff(F64)",
};
constexpr const char* ResetWhere = "virtual void CAudioStreamOGG::Reset()";

// Returns bytes, which equals items because vorbisfile asks with an item size of 1. With 30 bytes
// left and 100 wanted it copies 30, and the next call returns 0 for the end of the data.
size_t OggMemRead(void* destination, size_t size, size_t count, void* data)
{
    OggMemorySource& source = *static_cast<OggMemorySource*>(data);
    const U64 left = source.cursor < source.size ? source.size - source.cursor : 0;
    const U64 n = std::min<U64>(U64(size) * count, left);
    // An empty image may have no data pointer, so nothing is copied or computed from it for zero
    // bytes.
    if (n > 0) {
        std::memcpy(destination, source.file->GetBuffer().data() + source.cursor, n);
        source.cursor += n;
    }
    return size_t(n);
}

// Returns 0 on success and -1 on refusal, with the cursor always kept within 0 to size. The size
// itself is a valid position: in a 100-byte image 100 succeeds, while 101 parks the cursor at 100
// and fails.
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

// The source is a member of the streamer, so ov_clear has nothing to close through this callback.
int OggMemClose(void*) { return 0; }

// vorbisfile learns the image's length by seeking to the end and asking for the position here.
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

// Opens the decoder and takes rate and channels from the first link's header before the buffer is
// set up, since the set-up works from s_. If it throws after a successful open, decoder_ stays set
// for Release_ to clear.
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
    SetUpStreamBuffer(s_);
    // The link number -1 asks for the total frames of all links together; the result is negative
    // if it is unknown.
    DeclareLength(s_, S64(ov_pcm_total(decoder_.get(), -1)));
}

// Keeps the same OggVorbis_File object, so decoder_ stays non-null even when the open fails.
// Callers choose how to treat a negative result: Decode_ throws, while Reset lets the next read
// fail.
int CAudioStreamOGG::Reopen_()
{
    ov_clear(decoder_.get());
    s_.file->SetReadPos(0);
    std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));
    // Puts the cursor back to 0 before the open, as vorbisfile reads the headers from wherever the
    // source stands.
    source_ = {s_.file, 0, s_.file->Size()};
    const int result = ov_open_callbacks(&source_, decoder_.get(), nullptr, 0, Callbacks);
    if (result < 0)
        std::memset(decoder_.get(), 0, sizeof(OggVorbis_File));   // nothing open: reads refuse
    return result;
}

// May be called repeatedly or after a refused open. info_ points into the decoder's memory, so it
// is dropped along with it.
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
    // Returns at most StreamStepFrames frames per channel, 0 at the end and a negative code on
    // damage. The sample arrays belong to the decoder and last only until its next call, so they
    // are copied out at once.
    const long n = ov_read_float(decoder_.get(), &pcm, int(StreamStepFrames), &link);
    if (n < 0)
        throw exception("ov_read_float failure");
    if (n > 0) {
        // Each link of a chained file may have its own channel count; the rate stays the first's.
        const vorbis_info* linkInfo = ov_info(decoder_.get(), link);
        if (linkInfo != nullptr && linkInfo->channels > 0)
            s_.channels = U32(linkInfo->channels);
        float* out = StreamScratch(s_, 2 * std::size_t(n));
        const float* left = pcm[0];
        // The output is stereo whatever the source: mono is doubled into both sides, and of more
        // than two channels the first two are kept. That is why the scratch block needs 2 * n
        // floats.
        const float* right = s_.channels >= 2 ? pcm[1] : pcm[0];
        InterleaveSamples(out, left, right, U32(n));
    }
    // Called for n == 0 too, so the end of the data goes through the same step as a normal block.
    // The lambdas supply the two ways back: reopening at the start, or seeking to an absolute
    // frame.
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

// Starts again by reopening the decoder instead of seeking. A whole-file stream only has its
// position cleared.
void CAudioStreamOGG::Reset()
{
    if (!s_.wholeFile) {
        try {
            CanThrowScope scope;
            s_.finished = false;
            // The result may be dropped because a failed reopen leaves a zeroed decoder, and the
            // next Decode_ then throws on its read.
            if (s_.loaded)
                (void)Reopen_();
        } catch (exception& e) {
            ReportError(ResetWhere, "There was a problem resetting the file: " + e.message);
        }
    }
    s_.position = 0;
}
