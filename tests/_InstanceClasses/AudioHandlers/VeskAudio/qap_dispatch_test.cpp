// The capture slots of audio plug-ins: records and entry points per slot, the capture ring's
// writes, room, wrap and reads, the two times on a fake clock, and writes from a thread of the
// plug-in's own while the main thread reads.
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include "Support/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
class CaptureSlots : public ::testing::Test
{
protected:
    void SetUp() override { SetUpCaptureSlots(); }
    void TearDown() override { ReleaseCaptureSlots(); }
};

std::vector<U08> Le16(std::initializer_list<S32> values)
{
    std::vector<U08> out;
    for (S32 v : values)
        out.push_back(U08(v)), out.push_back(U08(v >> 8));
    return out;
}

std::vector<F32> TakeAll(CPluginOutputCapture& c)
{
    std::vector<F32> out(CPluginOutputCapture::RingSamples);
    out.resize(c.Read(out.data(), U32(out.size())));
    return out;
}

TEST_F(CaptureSlots, RecordsCarryTheirSlotsEntryPoints)
{
    Out_Module* one = BuildOutputModule(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(BuildOutputModule(17), one);   // slot mod 16
    EXPECT_EQ(one->version, 16);
    EXPECT_STREQ(one->description, "QUILM Internal Output Plug-In");
    EXPECT_EQ(one->id, 77777);
    EXPECT_EQ(one->hMainWindow, 0u);
    // Every (operation, slot) pair has its own function.
    std::set<void*> writes;
    for (U32 slot = 0; slot < CaptureSlotCount; ++slot)
        writes.insert(reinterpret_cast<void*>(BuildOutputModule(slot)->Write));
    EXPECT_EQ(writes.size(), CaptureSlotCount);
    // A call through slot 1's record reaches slot 1's capture only.
    std::vector<U08> pcm = Le16({1000});
    EXPECT_EQ(one->Open(44100, 1, 16, 0, 0), 1);
    EXPECT_EQ(one->Write(reinterpret_cast<char*>(pcm.data()), 2), 0);
    EXPECT_EQ(GetCaptureSlot(1)->GetCount(), 1u);
    EXPECT_EQ(GetCaptureSlot(2)->GetCount(), 0u);
    EXPECT_EQ(GetCaptureSlot(1)->GetSampleRate(), 44100);
    EXPECT_EQ(one->IsPlaying(), 1);
    one->Close();
    EXPECT_EQ(GetCaptureSlot(1)->GetCount(), 0u);
    EXPECT_EQ(one->IsPlaying(), 1);   // the open flag stays

    // A plug-in that kept an entry point and calls it after shut-down reaches nothing; its writes
    // are refused.
    const auto write = one->Write;
    const auto canWrite = one->CanWrite;
    ReleaseCaptureSlots();
    EXPECT_EQ(GetCaptureSlot(1), nullptr);
    EXPECT_EQ(BuildOutputModule(1), nullptr);
    EXPECT_EQ(write(reinterpret_cast<char*>(pcm.data()), 2), 1);
    EXPECT_EQ(canWrite(), 0);
    SetUpCaptureSlots();
}

TEST_F(CaptureSlots, WritesBecomeFloatsInTheRing)
{
    CPluginOutputCapture& c = *GetCaptureSlot(3);
    c.Open(44100, 2, 16, 500, 0);
    std::vector<U08> pcm = Le16({32767, -32768});
    pcm.push_back(0x55);   // a byte beyond the last whole sample
    EXPECT_EQ(c.Write(pcm.data(), 5), 0);
    EXPECT_EQ(c.GetWrittenBytes(), 5);
    EXPECT_EQ(TakeAll(c), (std::vector<F32>{1.0f, F32(-32768.0 / 32767.0)}));

    // Each width as a signed little-endian integer over 2^(bits - 1) - 1.
    struct Case
    {
        INT bits;
        std::vector<U08> bytes;
        F32 value;
    };
    const Case cases[] = {
        {8, {0x81}, F32(-127.0 / 127.0)},
        {8, {0x7F}, 1.0f},
        {24, {0x00, 0x00, 0x80}, F32(-8388608.0 / 8388607.0)},
        {32, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},
    };
    for (const Case& w : cases) {
        SCOPED_TRACE(w.bits);
        c.Open(44100, 1, w.bits, 0, 0);
        EXPECT_EQ(c.Write(w.bytes.data(), INT(w.bytes.size())), 0);
        EXPECT_EQ(TakeAll(c), std::vector<F32>{w.value});
    }
    // Widths the capture cannot read, and negative lengths, are refused with no room offered.
    for (INT bits : {0, 4, 12, 40}) {
        SCOPED_TRACE(bits);
        c.Open(44100, 2, bits, 0, 0);
        EXPECT_EQ(c.Write(pcm.data(), 4), 1);
        EXPECT_EQ(c.CanWrite(), 0);
        EXPECT_EQ(c.GetWrittenTime(), 0);
    }
    c.Open(44100, 2, 16, 0, 0);
    EXPECT_EQ(c.Write(pcm.data(), -4), 1);
    EXPECT_EQ(c.GetCount(), 0u);
}

TEST_F(CaptureSlots, RoomAndWrap)
{
    CPluginOutputCapture& c = *GetCaptureSlot(0);
    c.Open(48000, 2, 16, 0, 0);
    std::vector<U08> block(2 * 65535, 0);
    ASSERT_EQ(c.Write(block.data(), INT(block.size())), 0);
    EXPECT_EQ(c.CanWrite(), 2);
    const std::vector<U08> two = Le16({1, 2});
    EXPECT_EQ(c.Write(two.data(), 4), 1);
    EXPECT_EQ(c.GetCount(), 65535u);
    EXPECT_EQ(c.GetWrittenBytes(), 2 * 65535);

    // Read index 65534 with 4 held: the next sample goes to position 2 of the ring.
    std::vector<F32> out(65536);
    c.Read(out.data(), 65531);   // read index 65531, 4 held
    c.Close();
    ASSERT_EQ(c.Write(block.data(), 2 * 65534), 0);
    c.Read(out.data(), 65530);   // read index 65530, 4 held
    const std::vector<U08> more = Le16({100, 200, 300, 400, 500, 600});
    ASSERT_EQ(c.Write(more.data(), 12), 0);
    EXPECT_EQ(c.Read(out.data(), 10), 10u);
    EXPECT_EQ(std::vector<F32>(out.begin() + 4, out.begin() + 10),
              (std::vector<F32>{F32(100 / 32767.0), F32(200 / 32767.0), F32(300 / 32767.0), F32(400 / 32767.0),
                                F32(500 / 32767.0), F32(600 / 32767.0)}));
}

TEST_F(CaptureSlots, OutputAndWrittenTimes)
{
    FakeClock clock;
    CPluginOutputCapture& c = *GetCaptureSlot(5);
    c.Open(44100, 2, 16, 0, 0);
    std::vector<U08> block(176400, 0);
    for (U32 at = 0; at < block.size(); at += 65536) {
        const INT n = INT(std::min<size_t>(65536, block.size() - at));
        ASSERT_EQ(c.Write(block.data() + at, n), 0);
        c.Read(std::vector<F32>(65536).data(), 65536);
    }
    c.Flush(500);
    EXPECT_EQ(c.GetWrittenTime(), 500);
    for (U32 at = 0; at < block.size(); at += 65536) {
        ASSERT_EQ(c.Write(block.data() + at, INT(std::min<size_t>(65536, block.size() - at))), 0);
        c.Read(std::vector<F32>(65536).data(), 65536);
    }
    EXPECT_EQ(c.GetWrittenTime(), 1500);

    EXPECT_EQ(c.GetOutputTime(), 500);
    clock.Advance(250'000'000);   // 250 ms
    EXPECT_EQ(c.GetOutputTime(), 750);
    EXPECT_EQ(c.Pause(1), 0);
    clock.Advance(100'000'000);
    EXPECT_EQ(c.Pause(1), 1);   // the elapsed time is added once
    EXPECT_EQ(c.GetOutputTime(), 750);
    EXPECT_EQ(c.GetWrittenTime(), 750);   // pausing starts the written count again
    clock.Advance(100'000'000);
    EXPECT_EQ(c.Pause(0), 1);
    clock.Advance(50'000'000);
    EXPECT_EQ(c.GetOutputTime(), 800);
    EXPECT_EQ(c.Pause(0), 0);   // not paused: nothing changes
    EXPECT_EQ(c.GetOutputTime(), 800);
}

TEST_F(CaptureSlots, PluginThreadWritesWhileTheMainThreadReads)
{
    CPluginOutputCapture& c = *GetCaptureSlot(7);
    c.Open(48000, 2, 16, 0, 0);
    constexpr U32 Total = 400000;
    std::thread plugin([&] {
        std::vector<U08> block;
        for (U32 sent = 0; sent < Total;) {
            const U32 n = std::min<U32>(1152, Total - sent);
            block.clear();
            for (U32 i = 0; i < n; ++i) {
                const S32 v = S32((sent + i) % 30000);
                block.push_back(U08(v)), block.push_back(U08(v >> 8));
            }
            if (c.CanWrite() >= INT(block.size()) && c.Write(block.data(), INT(block.size())) == 0)
                sent += n;
            else
                std::this_thread::yield();
            (void)c.GetWrittenTime();
            (void)c.GetOutputTime();
        }
    });
    std::vector<F32> out(4096);
    U32 received = 0;
    BIT inOrder = true;
    while (received < Total) {
        const U32 n = c.Read(out.data(), 4096);
        for (U32 i = 0; i < n; ++i)
            inOrder = inOrder && out[i] == F32(F64((received + i) % 30000) / 32767.0);
        received += n;
        if (n == 0)
            std::this_thread::yield();
    }
    plugin.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(c.GetWrittenBytes(), 2 * S64(Total));
}
} // namespace
