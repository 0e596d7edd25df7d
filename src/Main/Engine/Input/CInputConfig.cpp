// Button profiles (".xbp") and device maps (".xdq"): the container header, then the body; no
// chunks and no digest. Every integer is big-endian.
#include "Fwk/FileTypeIds.h"
#include "Main/Engine/Input/CInputLocal.h"

#include "Fwk/CFileIO.h"
#include "Fwk/FilePaths.h"
#include "Fwk/LUCID.h"
#include "Fwk/Log.h"

namespace CInput
{
namespace
{
using Local::PlayerAt;
using Local::S;

constexpr const char* Magic = "QUILM";
constexpr U32 HeaderSize = 64;
constexpr const char* NotAProfile = "Data is not a QUILM Button Profile (*.xbp) file.";
constexpr const char* NotADeviceMap = "Data is not a QUILM Device Map (*.xdq) file.";
constexpr const char* ErrorCaption = "Input Configuration Error";

// Runs an inner operation in its own handling scope: a failure is raised again with the same
// message when `passOn`, dropped otherwise; what was changed before it stays.
template <class Body>
can_throw_t Guarded(BIT passOn, Body body)
{
    try {
        CanThrowScope scope;
        body();
    } catch (const exception& e) {
        if (passOn)
            throw exception(e.message);
    }
    return {};
}

// A file-level operation: failures go to the user.
template <class Body>
void Shown(Body body)
{
    try {
        CanThrowScope scope;
        body();
    } catch (const exception& e) {
        ErrorMessageBox(e.message, ErrorCaption);
    }
}

void WriteHeader(CFileIO& file, U32 type)
{
    file.SetWritePos(0);
    (void)file.WriteHeader(Magic, type, 0, HeaderSize);
    file.WriteLUCID(GenerateLUCID());
    file.WriteStamps(SStampRecord{});
}

// Reads the header and refuses a file of another type (or a bundle) before anything changes.
void ReadHeader(CFileIO& file, U32 type, const char* refusal)
{
    file.SetReadPos(0);
    const U32 value = file.ReadHeader(Magic).Value();
    if (value == 0xFFFFFFFFu || (value & 0xFFFF) != 0 || ((value >> 16) & 0xFF) != type)
        throw exception(refusal);
    (void)file.ReadLUCID().Value();
    (void)file.ReadStamps().Value();
}

// Reads a count and then that many device records into the remembered list. A count with its
// top bit set reads none.
void ReadDevices(CFileIO& file)
{
    const U32 count = U32(file.ReadUBE(4).Value());
    if (S32(count) <= 0)
        return;
    for (U32 i = 0; i < count; ++i) {
        std::unique_ptr<CInputDevice> device = std::move(CInputDevice::LoadFrom(file).Value());
        device->SetAttached(true);
        S().remembered.push_back(std::move(device));
    }
}

void WriteDevices(CFileIO& file, const Local::DeviceList& list)
{
    file.WriteUBE(list.size(), 4);
    for (const auto& device : list)
        device->SaveTo(file);
}
} // namespace

can_throw_t SaveButtonProfile_(CFileIO& file, U32 player, BIT passOn)
{
    return Guarded(passOn, [&] {
        WriteHeader(file, FileType::ButtonProfile);
        if (CInputPlayer* p = PlayerAt(player))
            p->WriteMaps(file);
    });
}

can_throw_t LoadButtonProfile_(CFileIO& file, U32 player, BIT passOn)
{
    return Guarded(passOn, [&] {
        ReadHeader(file, FileType::ButtonProfile, NotAProfile);
        if (CInputPlayer* p = PlayerAt(player))
            (void)p->ReadMaps(file);
    });
}

can_throw_t SaveDeviceMap_(CFileIO& file, BIT passOn)
{
    return Guarded(passOn, [&] {
        Local::State& s = S();
        WriteHeader(file, FileType::DeviceMap);
        // Map indices count down from FFFFFFFF in file order, so 0 always means no link.
        const U32 n = U32(s.attached.size());
        for (U32 i = 0; i < n; ++i)
            s.attached[i]->SetMapIndex(S32(~i));
        for (U32 j = 0; j < s.remembered.size(); ++j)
            s.remembered[j]->SetMapIndex(S32(~(n + j)));
        WriteDevices(file, s.attached);
        WriteDevices(file, s.remembered);
        for (U32 i = 1; i < PlayerCount; ++i) {
            const CInputPlayer* p = PlayerAt(i);
            if (!p)
                continue;
            p->WriteMaps(file);
            for (U32 slot = 0; slot < SlotCount; ++slot) {
                const CInputDevice* device = p->LinkedDevice(slot);
                file.WriteUBE(device ? U32(device->MapIndex()) : 0, 4);
            }
        }
        file.WriteUBE(s.sysModifiers, 8);
        for (U32 key : s.sysKeys)
            file.WriteUBE(key, 4);
    });
}

can_throw_t LoadDeviceMap_(CFileIO& file, BIT passOn)
{
    return Guarded(passOn, [&] {
        Local::State& s = S();
        ReadHeader(file, FileType::DeviceMap, NotADeviceMap);
        for (auto& player : s.players)
            for (U32 slot = 0; slot < SlotCount; ++slot)
                player->UnlinkDevice(slot);
        s.autoLink = true;
        // No player refers to a device any more.
        Local::DestroyDevices(s.attached);
        Local::DestroyDevices(s.remembered);
        // Every stored device comes back remembered, attached or not when it was written.
        ReadDevices(file);
        ReadDevices(file);
        SortRememberedDevices_();
        for (U32 i = 1; i < PlayerCount; ++i) {
            CInputPlayer* p = PlayerAt(i);
            if (!p)
                break;
            (void)p->ReadMaps(file);
            for (U32 slot = 0; slot < SlotCount; ++slot) {
                const U32 link = U32(file.ReadUBE(4).Value());
                if (CInputDevice* device = FindRememberedDevice_(link))
                    p->LinkDevice(device, slot);
            }
        }
        s.sysModifiers = file.ReadUBE(8).Value();
        for (U32& key : s.sysKeys)
            key = U32(file.ReadUBE(4).Value());
    });
}

void SaveButtonProfile(const std::string& path, U32 player)
{
    Shown([&] {
        CFileIO image;
        (void)SaveButtonProfile_(image, player, true);
        (void)image.Save(path);
    });
}

void LoadButtonProfileFile(const std::string& path, U32 player)
{
    if (!FileExists(path))
        return;
    Shown([&] {
        CFileIO image;
        (void)image.Load(path);
        (void)LoadButtonProfile_(image, player, true);
    });
}

void SaveDeviceMap(const std::string& path)
{
    Shown([&] {
        CFileIO image;
        (void)SaveDeviceMap_(image, true);
        (void)image.Save(path);
    });
}

void LoadDeviceMap(const std::string& path)
{
    if (!FileExists(path))
        return;
    Shown([&] {
        CFileIO image;
        (void)image.Load(path);
        (void)LoadDeviceMap_(image, true);
    });
}
} // namespace CInput
