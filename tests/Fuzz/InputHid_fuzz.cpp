// Fuzzes the HID branch of the input devices, with the input of the descriptor fuzzer: the
// first byte picks whether the bytes are a whole blob or a descriptor, the next two give its
// length, the rest is a report. A pad is detected over it, and the report, then each of its
// tails, goes through the device's report parser and its latch.
#include "Main/Engine/Input/CInputDevice.h"
#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInput.h"
#include "InputFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static PlatRawInput::ScriptedSource source;
    PlatRawInput::SetSource(&source);
    const std::size_t length = std::min<std::size_t>(size - 3, data[1] | std::size_t(data[2]) << 8);
    const U08* body = data + 3;
    PlatRawInput::ScriptedSource::Device pad;
    pad.type = 2;
    pad.name = "\\\\?\\HID#VID_0001&PID_0001#1#{fuzz}";
    pad.preparsed = data[0] & 1 ? std::vector<U08>(body, body + length) : PlatHidParser::MakeBlob(body, length);
    const U32 handle = source.AddDevice(pad);
    {
        CInputDevice device(handle, handle, 2, pad.name);
        const U08* report = body + length;
        const std::size_t reportSize = size - 3 - length;
        for (std::size_t skip = 0; skip <= reportSize && skip < 8; ++skip)
            FuzzReport(device, report + skip, reportSize - skip);
    }
    source.RemoveDevice(handle);
    return 0;
}
