#pragma once
// The one unit of decoded audio: interleaved stereo 32-bit floats in ring or whole-sound storage,
// with its own streaming sample-rate converter, volume, pan, fade and ratio multiplier. Made by
// the counted allocator and shared through Sx (streamers, dynamics, tracks, instances and the
// buses each hold one). Main thread only: every transfer runs through two scratch arrays that
// all buffers share. Counts are in floats, two per frame; a buffer never clips.

#include "Fwk/GameMemoryBudget.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <span>
#include <vector>

class CAudioCursor;
struct SRC_STATE_tag;

class CAudioBuffer
{
public:
    // The most floats one transfer reads and the most frames it writes.
    static constexpr U32 ScratchFloats = 65536;
    static constexpr U32 ScratchFrames = ScratchFloats / 2;
    // The converter takes ratios within this factor of 1 only.
    static constexpr F64 MaxRatio = 256.0;

    CAudioBuffer();
    ~CAudioBuffer();
    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;

    // Storage of `floats` zeros at the rate (0 gives 48000), empty, every setting back to its
    // initial value; the converter keeps its history. Returns whole.
    BIT Setup(U32 rate, U32 floats, BIT whole);
    void Reset(U32 floats) { Setup(48000, floats, false); }

    void SetRate(U32 rate) { rate_ = rate; }
    U32 GetRate() const { return rate_; }
    U32 GetCount() const { return count_; }
    F64 GetSeconds() const { return rate_ ? F64(count_ / 2) / rate_ : 0.0; }
    BIT IsWhole() const { return whole_; }
    U32 GetStorageSize() const { return U32(storage_.size()); }
    // The held floats are Data()[(GetStart() + i) mod GetStorageSize()], i < GetCount().
    const F32* Data() const { return storage_.data(); }
    U32 GetStart() const { return start_; }
    // Gives up the first `floats` held floats (at most the count).
    void Consume(U32 floats);

    void SetVolume(F64 volume) { volume_ = volume; }
    F64 GetVolume() const { return volume_; }
    void SetGain(F64 gain) { gain_ = gain; }
    F64 GetGain() const { return gain_; }
    // Stores p when -1 <= p <= 1; returns the pan in effect.
    F64 Pan(F64 p);
    F64 GetPan() const { return pan_; }
    void SetMultiplier(F64 multiplier) { multiplier_ = multiplier; }
    F64 GetMultiplier() const { return multiplier_; }
    // Stores m when m >= 0; the next converting transfer sets its ratio outright.
    void SnapMultiplier(F64 m);

    // Fades the volume to target over ticks / 60 seconds of this buffer's outgoing audio.
    void Fade(F64 target, U32 ticks);
    S32 GetFadeRemaining() const { return fading_ ? fadeRemaining_ : 0; }
    BIT IsFading() const { return fading_; }

    // seconds > 0: pads dest with silence up to that much audio, leaving this buffer alone.
    // seconds <= 0: moves what this buffer holds into dest, converted to dest's rate, through
    // this buffer's volume, fade and pan: at most dest's free room and 32768 frames a call;
    // input the converter did not take stays here.
    void Transfer(const Sx<CAudioBuffer>& dest, F64 seconds);
    // Reads `seconds` of this whole sound at the cursor into dest, converted to dest's rate,
    // while dest holds less than that much audio.
    void TransferCursor(const Sx<CAudioBuffer>& dest, const Sx<CAudioCursor>& cursor, F64 seconds);
    // Mixes n floats of src into the region after this ring's held floats; src gives them up.
    // replace writes over the region, advance makes it part of this buffer's count.
    void Mix(const Sx<CAudioBuffer>& src, U32 n, BIT replace, BIT advance, BIT soft);
    // Mixes a and b, scaled by their gains, behind this ring's held floats; 0 when both are empty.
    INT MixPair(const Sx<CAudioBuffer>& a, const Sx<CAudioBuffer>& b, BIT soft, F64 gainA, F64 gainB);

    // Appends up to `frames` decoded stereo frames of src (srcFloats floats) times the input
    // gain; returns the frames taken, which a ring limits to its free room. With blendFrames
    // L >= 1 the L frames before captureAt are kept in store (2 L floats) and the L frames before
    // blendAt fade into them; `position` is the source frame of src's first frame.
    S32 Push(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position, S32 captureAt,
             S32 blendAt, S32 blendFrames);
    // The same for mono frames (one float each, written to both channels; store of L floats).
    S32 PushMono(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position, S32 captureAt,
                 S32 blendAt, S32 blendFrames);

    // Converts the whole storage to the rate in one pass. True when the converter refuses (the
    // ratio lies outside 1/256 to 256, or it fails) or the game's memory budget has no room for
    // the converted sound: the storage stays as it was.
    BIT Convert(U32 rate);

    // A whole sound's storage is taken from the game's memory budget. Once the budget refuses
    // it room to grow, or the sound passes what its 32-bit positions can number, pushes take
    // nothing and this says so until the next Setup.
    BIT IsRefused() const { return refused_; }
    // A whole sound's room for the `floats` its file declares, taken from the budget at once, so
    // that a sound the budget cannot hold is refused before it is decoded. A declaration past
    // what the positions can number is left to the decoding.
    void DeclareWhole(U64 floats);

    // The soft mixing formula of two samples.
    static F32 SoftMix(F32 d, F32 s);
    // How many buffers hold a converter now; each buffer makes its own on its first conversion.
    static U64 GetLiveConverters();
    // Tests only: whether an emptied ring starts again at the front of its storage (the default)
    // or goes on from where it stopped; the floats every buffer holds and gives are the same.
    static void SetRewindEmptyRings_(BIT rewind);

private:
    template <U32 Channels>
    S32 Push_(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position, S32 captureAt,
              S32 blendAt, S32 blendFrames);
    // Writes frames of src (Channels floats each) times the input gain as stereo frames.
    template <U32 Channels>
    void Gain_(F32* out, const F32* src, U32 frames) const;
    // Writes n floats of in through the pan law and output gain at dest's write position.
    void Apply_(CAudioBuffer& dest, const F32* in, U32 n);
    // Makes the converter when there is none yet; false when that fails.
    BIT MakeConverter_();
    // Runs the converter over frames of in at the ratio; the frames used and generated.
    BIT Convert_(const F32* in, U32 inFrames, F32* out, U32 outFrames, F64 ratio, BIT snap, U32& used, U32& made);
    U32 FreeRoom_() const;
    // Room for `floats` in a whole sound's storage, taken from the budget first; false when the
    // budget refuses it.
    BIT GrowWhole_(U64 floats);
    // Whether a whole sound of `floats` passes what its positions can number (refused, with one
    // log line).
    BIT TooLong_(U64 floats);
    U32 WritePos_() const;

    SRC_STATE_tag* converter_ = nullptr;
    std::vector<F32> storage_;
    U32 start_ = 0;
    U32 count_ = 0;
    U32 rate_ = 48000;
    BIT whole_ = false;
    F64 gain_ = 1.0;
    F64 volume_ = 1.0;
    F64 multiplier_ = 1.0;
    BIT ratioChanged_ = false;
    F64 pan_ = 0.0;
    S32 fadeRemaining_ = 0;
    S32 fadeLength_ = 0;
    F64 fadeStart_ = 0.0;
    F64 fadeTarget_ = 0.0;
    BIT fading_ = false;
    BIT refused_ = false;
    GameMemoryBudget::Reservation held_;
};
