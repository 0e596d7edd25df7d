#pragma once
// What the input suites share: a scripted raw-input source installed for each test, raw-input
// records built byte by byte at their documented offsets, and the log switches.

#include "Main/Engine/CMain.h"
#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInput.h"
#include "Support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace InputTest
{
// Raw-input records: a 16-byte header {type, size, device, wParam}, then the body.
class RecordBytes
{
public:
    RecordBytes(U32 type, U32 device, U32 size) : bytes_(size)
    {
        Put32(0, type);
        Put32(4, size);
        Put32(8, device);
    }
    RecordBytes& Put16(U32 at, U16 v) { return Put(at, &v, 2); }
    RecordBytes& Put32(U32 at, U32 v) { return Put(at, &v, 4); }
    RecordBytes& Put(U32 at, const void* data, U32 n)
    {
        std::memcpy(bytes_.data() + at, data, n);
        return *this;
    }
    const std::vector<U08>& Bytes() const { return bytes_; }

private:
    std::vector<U08> bytes_;
};

constexpr U32 WmKeyDown = 0x100, WmKeyUp = 0x101, WmSysKeyDown = 0x104;

// A keyboard record: make code at 16, flags at 18 (bit 1 E0), virtual key at 22, message at 24.
inline std::vector<U08> KeyRecord(U32 device, U16 vk, BIT down, BIT e0 = false, U16 makeCode = 0x1E, U32 message = 0)
{
    RecordBytes r(1, device, 32);
    r.Put16(16, makeCode).Put16(18, U16((e0 ? 2 : 0) | (down ? 0 : 1))).Put16(22, vk);
    r.Put32(24, message ? message : down ? WmKeyDown : WmKeyUp);
    return r.Bytes();
}

// A mouse record: flags at 16 (bit 0 absolute), button flags at 20, wheel data at 22, last X
// and Y at 28 and 32.
inline std::vector<U08> MouseRecord(U32 device, U16 buttons, S32 dx = 0, S32 dy = 0, std::int16_t wheel = 0,
                                    BIT absolute = false)
{
    RecordBytes r(0, device, 40);
    r.Put16(16, absolute ? 1 : 0).Put16(20, buttons).Put16(22, U16(wheel));
    r.Put32(28, U32(dx)).Put32(32, U32(dy));
    return r.Bytes();
}

// A HID record: report size at 16, report count at 20, the report from 24.
inline std::vector<U08> HidRecord(U32 device, const std::vector<U08>& report)
{
    RecordBytes r(2, device, U32(24 + report.size()));
    r.Put32(16, U32(report.size())).Put32(20, 1);
    if (!report.empty())
        r.Put(24, report.data(), U32(report.size()));
    return r.Bytes();
}

inline void SetInputLog(BIT on)
{
    INT values[10] = {};
    values[3] = on ? 1 : 0; // "InputDevices"
    CMain::SetSwitches(values);
}

// Installs a scripted source for the length of a test, over an empty registry store of its own;
// device log lines off unless asked.
class ScriptedInput : public TempConfigHomeTest
{
protected:
    void SetUp() override
    {
        TempConfigHomeTest::SetUp();
        PlatRawInput::SetSource(&source);
        SetInputLog(false);
    }
    void TearDown() override
    {
        SetInputLog(false);
        PlatRawInput::SetSource(nullptr);
        TempConfigHomeTest::TearDown();
    }

    U32 AddDevice(U32 type, const std::string& name, std::vector<U08> preparsed = {}, std::string description = {},
                  std::string manufacturer = {})
    {
        PlatRawInput::ScriptedSource::Device d;
        d.type = type;
        d.name = name;
        d.preparsed = std::move(preparsed);
        d.description = std::move(description);
        d.manufacturer = std::move(manufacturer);
        return source.AddDevice(std::move(d));
    }
    template <std::size_t N>
    U32 AddPad(const U08 (&descriptor)[N], const std::string& name = "\\\\?\\HID#VID_1234&PID_0001#7&1&0000#{linux}")
    {
        return AddDevice(2, name, PlatHidParser::MakeBlob(descriptor, N));
    }

    PlatRawInput::ScriptedSource source;
};
} // namespace InputTest
