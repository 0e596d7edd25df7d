// The input manager's hot paths, over a scripted raw-input source:
// - one HID report to key states on each handwritten fixture pad (`HidReport/<pad>`), beside the
//   parser's own queries for the same report (`PeerParserQueries/<pad>`: the usages of the first
//   button page and every value capability's field), which is the floor the device's branch
//   builds on. Target: at most 3 x the peer (the branch sets 32 button keys, scales
//   every value in floating point and sets the half-state keys).
// - the per-tick latch of 10 attached devices with the nine players' steps (`LatchTenDevices`),
//   as a share of one 1/60 s tick. Target: at most 0.1 % (16.7 us).
// - one mouse-motion record through raw-input translation with 10 devices attached
//   (`MotionRecord`): lookup by bisection, the mouse branch, the cursor keys. At a mouse rate of
//   8 kHz the share of one core is 8000 x the time per record. Target: at most 1 % (1.25 us).
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInput.h"
#include "Support/HidDescriptors.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
using namespace HidDescriptors;

PlatRawInput::ScriptedSource& Source()
{
    static PlatRawInput::ScriptedSource source;
    static const BIT installed = [] {
        // The device map and its LUCID stay out of the user's files.
        const std::string home = (std::filesystem::temp_directory_path() / "quilm-bench-input").string();
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        PlatRawInput::SetSource(&source);
        return true;
    }();
    (void)installed;
    return source;
}

struct Pad
{
    const char* name;
    std::vector<U08> descriptor;
    std::vector<U08> report;
};

const std::vector<Pad>& Pads()
{
    static const std::vector<Pad> pads = {
        {"Pad8", Bytes(Pad8), {0, 10, 200, 128, 64, 3, 0x55, 0x0A}},
        {"Joystick16", Bytes(Joystick16), {1, 0x00, 0x40, 0xFF, 0x10, 0x00, 0x80, 0x34, 0x12}},
        {"ThreeSliders", Bytes(ThreeSliders), {0, 1, 128, 255}},
        {"UsageRanges", Bytes(UsageRanges), {0, 0x81, 0x42, 10, 20, 30, 3, 9}},
        {"AxesOnly", Bytes(AxesOnly), {0, 0xFF, 0x13, 0x20, 0x7F, 0x80, 0x02}},
        {"Signed", Bytes(Signed), {0, 0x81, 0x7F, 0x05}},
    };
    return pads;
}


void HidReport(benchmark::State& state)
{
    const Pad& pad = Pads()[size_t(state.range(0))];
    state.SetLabel(pad.name);
    PlatRawInput::ScriptedSource::Device d;
    d.type = 2;
    d.name = "\\\\?\\HID#VID_0001&PID_0001#1#{bench}";
    d.preparsed = PlatHidParser::MakeBlob(pad.descriptor.data(), pad.descriptor.size());
    const U32 handle = Source().AddDevice(d);
    CInputDevice device(handle, handle, 2, d.name);
    std::vector<U08> record = PlatRawInput::MakeHidRecord(handle, pad.report.data(), U32(pad.report.size()));
    U08 flip = 0;
    for (auto _ : state) {
        record[25] ^= (flip ^= 1); // a report that changes, as a moving stick's does
        benchmark::DoNotOptimize(device.ParseInput(record.data(), U32(record.size())));
    }
    state.SetItemsProcessed(state.iterations());
    Source().RemoveDevice(handle);
}
BENCHMARK(HidReport)->DenseRange(0, 5);

void PeerParserQueries(benchmark::State& state)
{
    const Pad& pad = Pads()[size_t(state.range(0))];
    state.SetLabel(pad.name);
    const std::vector<U08> blob = PlatHidParser::MakeBlob(pad.descriptor.data(), pad.descriptor.size());
    const PlatHidDescription parsed(blob.data(), blob.size());
    PlatHidCap buttons[PlatHidCapTableSize], values[PlatHidCapTableSize];
    U16 buttonCount = PlatHidCapTableSize, valueCount = PlatHidCapTableSize;
    (void)parsed.GetSpecificButtonCaps(PlatHidReportType::Input, 0, 0, 0, buttons, buttonCount);
    (void)parsed.GetSpecificValueCaps(PlatHidReportType::Input, 0, 0, 0, values, valueCount);
    std::vector<U08> report = pad.report;
    U16 usages[128];
    U08 flip = 0;
    for (auto _ : state) {
        report[1] ^= (flip ^= 1);
        if (buttonCount) {
            U32 count = 128;
            benchmark::DoNotOptimize(parsed.GetUsages(PlatHidReportType::Input, buttons[0].UsagePage, 0, usages,
                                                      count, report.data(), report.size()));
        }
        for (U16 i = 0; i < valueCount; ++i) {
            U32 value = 0;
            benchmark::DoNotOptimize(
                parsed.GetCapValue(PlatHidReportType::Input, values[i], value, report.data(), report.size()));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PeerParserQueries)->DenseRange(0, 5);

// Starts the manager with ten devices attached: four keyboards, four mice, two pads.
std::vector<U32> StartWithTenDevices()
{
    PlatRawInput::ScriptedSource& source = Source();
    if (!CInput::IsInitialised())
        (void)CInput::Init(1);
    std::vector<U32> handles;
    for (U32 i = 0; i < 10; ++i) {
        PlatRawInput::ScriptedSource::Device d;
        d.type = i < 4 ? 1 : i < 8 ? 0 : 2;
        d.name = "\\\\?\\HID#VID_0001&PID_000" + std::to_string(i) + "#1#{bench}";
        if (d.type == 2)
            d.preparsed = PlatHidParser::MakeBlob(Pad8, sizeof Pad8);
        const U32 h = source.AddDevice(d);
        handles.push_back(h);
        if (d.type == 1)
            (void)source.PushKey(h, 'A', 0x1E, false, true);
        else if (d.type == 0)
            (void)source.PushMouse(h, 1, 0, 1, 1);
        else
            (void)source.PushHid(h, {0, 1, 2, 3, 4, 8, 1, 0});
    }
    CInput::Update();
    return handles;
}

void LatchTenDevices(benchmark::State& state)
{
    static const std::vector<U32> handles = StartWithTenDevices();
    benchmark::DoNotOptimize(handles.size());
    for (auto _ : state)
        CInput::Update();
}
BENCHMARK(LatchTenDevices);

void MotionRecord(benchmark::State& state)
{
    static const std::vector<U32> handles = StartWithTenDevices();
    const U32 mouse = handles[5];
    std::vector<U08> record = PlatRawInput::MakeMouseRecord(mouse, 0, 0, 0, 0, false);
    S32 dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) & 7;
        std::memcpy(record.data() + offsetof(PlatRawInput::MouseRecord, mouse.lastX), &dx, 4);
        CInput::ParseRawInput_(record.data(), U32(record.size()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MotionRecord);
} // namespace
