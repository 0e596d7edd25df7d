// Fuzzes the device-map and button-profile readers of the input manager. The first byte picks
// the reader (bit 0: profile, with the player in the high bits) and the image: bit 1 clear, the
// rest of the input is the image; set, the image is a valid one this target wrote (a keyboard,
// a mouse and a pad with their links), cut to the length in the next two bytes and edited by
// the following (offset low, offset high, value) triples. After a map is read, every device it
// brought in parses a report, and the map is written out again.
#include "Fwk/CFileIO.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"
#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInput.h"
#include "InputFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
PlatRawInput::ScriptedSource Source;
std::vector<U08> ValidMap, ValidProfile;

// Game pad: 8-bit X and Y, a hat with a null state, eight buttons.
constexpr U08 Pad[] = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95,
                       0x02, 0x09, 0x30, 0x09, 0x31, 0x81, 0x02, 0x09, 0x39, 0x25, 0x07, 0x95, 0x01, 0x81,
                       0x42, 0x05, 0x09, 0x19, 0x01, 0x29, 0x08, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81,
                       0x02, 0xC0};

void Start()
{
    static const BIT started = [] {
        // The writers' LUCIDs count in a registry store of the target's own.
        const std::string home = (std::filesystem::temp_directory_path() / "quilm-fuzz-inputmaps").string();
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        PlatRawInput::SetSource(&Source);
        if (CInput::Init(1) != 0)
            return false;
        const U32 types[3] = {1, 0, 2};
        for (U32 type : types) {
            PlatRawInput::ScriptedSource::Device d;
            d.type = type;
            d.name = "\\\\?\\HID#VID_0001&PID_000" + std::to_string(type) + "#1#{fuzz}";
            d.description = "device";
            if (type == 2)
                d.preparsed = PlatHidParser::MakeBlob(Pad, sizeof Pad);
            const U32 handle = Source.AddDevice(d);
            if (type == 1)
                (void)Source.PushKey(handle, 'A', 0x1E, false, true);
            else if (type == 0)
                (void)Source.PushMouse(handle, 1, 0, 0, 0);
            else
                (void)Source.PushHid(handle, {0, 1, 2, 8, 1});
            CInput::Update();
            CInput::Player(3)->LinkDevice(CInput::FindDevice_(handle), type);
        }
        CInput::SetButtonKey(3, 0, 160);
        CanThrowScope scope;
        CFileIO map, profile;
        (void)CInput::SaveDeviceMap_(map, true);
        (void)CInput::SaveButtonProfile_(profile, 3, true);
        ValidMap = map.GetBuffer();
        ValidProfile = profile.GetBuffer();
        return true;
    }();
    (void)started;
}

std::vector<U08> Edited(const std::vector<U08>& base, const U08* data, std::size_t size)
{
    if (size < 2)
        return base;
    std::vector<U08> bytes = base;
    bytes.resize(std::min<std::size_t>(bytes.size(), data[0] | std::size_t(data[1]) << 8));
    for (std::size_t at = 2; at + 3 <= size; at += 3) {
        const std::size_t offset = data[at] | std::size_t(data[at + 1]) << 8;
        if (offset < bytes.size())
            bytes[offset] = data[at + 2];
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    Start();
    const BIT profile = data[0] & 1;
    const U32 player = U32(data[0] >> 2) % CInput::PlayerCount;
    CFileIO image;
    if (data[0] & 2)
        image.SetBytes(Edited(profile ? ValidProfile : ValidMap, data + 1, size - 1));
    else
        image.FromMemory(data + 1, U32(size - 1));
    CanThrowScope scope;
    if (profile) {
        (void)CInput::LoadButtonProfile_(image, player, false);
        return 0;
    }
    (void)CInput::LoadDeviceMap_(image, false);
    const std::size_t reportSize = std::min<std::size_t>(size - 1, 16);
    for (U32 i = 0; i < CInput::RememberedCount() && i < 16; ++i)
        FuzzReport(*CInput::RememberedDevice(i), data + 1, reportSize);
    return 0;
}
