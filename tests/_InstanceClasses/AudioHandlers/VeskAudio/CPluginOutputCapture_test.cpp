// The capture ring made on the first write and given back on Close, against the ring made with
// the capture object that it replaced, on random calls.
#include "_InstanceClasses/AudioHandlers/VeskAudio/CPluginOutputCapture.h"

#include "Libs/Nvwa/debug_new.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The ring side of the capture as it was: all 65,536 samples from construction on.
class EagerRing
{
public:
    static constexpr U32 RingSamples = CPluginOutputCapture::RingSamples;

    void Open(INT bits) { bits_ = bits, writtenBytes_ = 0; }
    void Close() { readIndex_ = 0, count_ = 0; }

    INT Write(const U08* pcm, INT length)
    {
        const U32 b = BytesPerSample();
        if (b == 0 || length < 0 || (length > 0 && pcm == nullptr))
            return 1;
        const U32 n = U32(length) / b;
        if (RingSamples - count_ < n)
            return 1;
        const F64 divisor = F64((S64(1) << (8 * b - 1)) - 1);
        for (U32 k = 0; k < n; ++k) {
            const U08* at = pcm + U64(k) * b;
            U32 v = 0;
            for (U32 i = 0; i < b; ++i)
                v |= U32(at[i]) << (8 * i);
            const U32 shift = 32 - 8 * b;
            const S32 sample = S32(v << shift) >> shift;
            ring_[(U64(readIndex_) + count_ + k) % RingSamples] = F32(F64(sample) / divisor);
        }
        count_ += n;
        writtenBytes_ += length;
        return 0;
    }

    INT CanWrite() const { return INT((RingSamples - count_) * BytesPerSample()); }

    U32 Read(F32* out, U32 n)
    {
        const U32 take = n < count_ ? n : count_;
        const U32 first = std::min(take, RingSamples - readIndex_);
        std::copy_n(ring_.data() + readIndex_, first, out);
        std::copy_n(ring_.data(), take - first, out + first);
        readIndex_ = (readIndex_ + take) % RingSamples;
        count_ -= take;
        return take;
    }

    U32 GetCount() const { return count_; }
    S64 GetWrittenBytes() const { return writtenBytes_; }

private:
    U32 BytesPerSample() const { return bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32 ? U32(bits_ / 8) : 0; }

    std::vector<F32> ring_ = std::vector<F32>(RingSamples, 0.0f);
    U32 readIndex_ = 0;
    U32 count_ = 0;
    INT bits_ = 16;
    S64 writtenBytes_ = 0;
};

// Live bytes of the counted allocator while `make` runs and its result lives.
template <class Make>
U64 BytesHeldBy(Make&& make)
{
    const U64 before = DebugNewLiveBytes();
    auto held = make();
    return DebugNewLiveBytes() - before;
}
} // namespace

TEST(CPluginOutputCapture, RingMadeOnFirstWriteKeepsEveryResultOfTheEagerOne)
{
    const INT widths[] = {8, 16, 24, 32, 16, 16, 12, 0};
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 random(seed);
        CPluginOutputCapture capture;
        EagerRing eager;
        std::vector<U08> pcm;
        std::vector<F32> got, want;
        for (int step = 0; step < 4000; ++step) {
            switch (random() % 16) {
            case 0: { // a new format; the rate and channels do not touch the ring
                const INT bits = widths[random() % std::size(widths)];
                capture.Open(44100, 2, bits, 0, 0);
                eager.Open(bits);
                break;
            }
            case 1:
                capture.Close();
                eager.Close();
                break;
            case 2:
                capture.Clear();
                eager.Close();
                break;
            case 3: { // missing data and negative lengths
                const INT length = INT(random() % 64);
                ASSERT_EQ(capture.Write(nullptr, length), eager.Write(nullptr, length));
                ASSERT_EQ(capture.Write(pcm.data(), -1 - length), eager.Write(pcm.data(), -1 - length));
                break;
            }
            case 4:
            case 5:
            case 6:
            case 7:
            case 8:
            case 9: { // blocks from empty to past the free room, some not whole samples
                const INT length = INT(random() % 4 == 0 ? random() % 300000 : random() % 9000);
                pcm.resize(std::size_t(length) + 1);
                for (U08& b : pcm)
                    b = U08(random());
                ASSERT_EQ(capture.Write(pcm.data(), length), eager.Write(pcm.data(), length)) << "step " << step;
                break;
            }
            default: { // reads of any size, none included
                const U32 n = U32(random() % 3 == 0 ? random() % 70000 : random() % 5000);
                got.assign(n, -7.0f), want.assign(n, -7.0f);
                ASSERT_EQ(capture.Read(got.data(), n), eager.Read(want.data(), n)) << "step " << step;
                ASSERT_EQ(got, want) << "step " << step;
                break;
            }
            }
            ASSERT_EQ(capture.GetCount(), eager.GetCount()) << "step " << step;
            ASSERT_EQ(capture.CanWrite(), eager.CanWrite()) << "step " << step;
            ASSERT_EQ(capture.GetWrittenBytes(), eager.GetWrittenBytes()) << "step " << step;
        }
    }
}

TEST(CPluginOutputCapture, RingIsHeldOnlyFromTheFirstWriteToClose)
{
    const U64 ring = U64(CPluginOutputCapture::RingSamples) * sizeof(F32);
    // Made and opened, nothing written: far less than a ring.
    EXPECT_LT(BytesHeldBy([] {
                  auto c = std::make_unique<CPluginOutputCapture>();
                  c->Open(48000, 2, 16, 0, 0);
                  EXPECT_EQ(c->CanWrite(), INT(CPluginOutputCapture::RingSamples * 2));
                  F32 out[4];
                  EXPECT_EQ(c->Read(out, 4), 0u);
                  const U08 none[2] = {};
                  EXPECT_EQ(c->Write(none, 0), 0); // an empty block needs no ring
                  EXPECT_EQ(c->Write(none, 1), 0); // nor does half a sample
                  return c;
              }),
              ring / 8);
    // Written: the ring is there; closed or cleared: given back.
    const U08 block[4] = {1, 2, 3, 4};
    EXPECT_GE(BytesHeldBy([&] {
                  auto c = std::make_unique<CPluginOutputCapture>();
                  EXPECT_EQ(c->Write(block, 4), 0);
                  return c;
              }),
              ring);
    for (const bool clear : {false, true}) {
        EXPECT_LT(BytesHeldBy([&] {
                      auto c = std::make_unique<CPluginOutputCapture>();
                      EXPECT_EQ(c->Write(block, 4), 0);
                      clear ? c->Clear() : c->Close();
                      EXPECT_EQ(c->GetCount(), 0u);
                      return c;
                  }),
                  ring / 8);
    }
}
