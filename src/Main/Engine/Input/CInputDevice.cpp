// Input devices: detection, the latch, typed texts, handles and the device-map record.
#include "Main/Engine/Input/CInputDevice.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Log.h"
#include "Fwk/Registry.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatRawInput.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* DeviceEnumKey = "System\\CurrentControlSet\\Enum\\";

// A registry text as a device keeps it: its first 512 bytes, then ASCII only.
std::string DeviceText(const std::string& key, const char* value)
{
    std::string text = RegistryGetString(RegistryLocalMachine, key, value, "");
    if (text.size() > CInputDevice::TextLimit)
        text.resize(CInputDevice::TextLimit);
    std::erase_if(text, [](char c) { return U08(c) >= 0x80; });
    return text;
}

void LogDevice(const char* what, U32 id, const std::string& manufacturer, const std::string& description)
{
    if (CMain::Switches().inputDevices)
        LogLine(what + IntToHexText(id, 8) + " [ " + LogQuoted(manufacturer) + " | " + LogQuoted(description) + " ]");
}

// The bytes of a device's report description from the raw-input source; empty when it has none.
std::vector<U08> ReadPreparsedData(U32 handle)
{
    U32 size = 0;
    if (PlatRawInput::DeviceInfo(handle, PlatRawInput::InfoKind::PreparsedData, nullptr, size) != 0 || size == 0)
        return {};
    std::vector<U08> bytes(size);
    const U32 got = PlatRawInput::DeviceInfo(handle, PlatRawInput::InfoKind::PreparsedData, bytes.data(), size);
    if (got == PlatRawInput::Failed)
        return {};
    bytes.resize(std::min<U32>(got, U32(bytes.size())));
    return bytes;
}
} // namespace

CInputDevice::CInputDevice(U32 handle, U32 id, U32 kind, const std::string& name)
    : handle_(handle), id_(id), name_(name), kind_(kind)
{
    // A name too short to hold the interface prefix has no instance path and no registry texts.
    if (const std::string path = PlatRawInput::InstancePath(name); !path.empty()) {
        const std::string key = DeviceEnumKey + path;
        description_ = DeviceText(key, "DeviceDesc");
        manufacturer_ = DeviceText(key, "Mfg");
    }
    LogDevice("DETECTED DEVICE $", id_, manufacturer_, description_);
    if (kind_ == PlatRawInput::TypeHid) {
        hid_ = std::make_unique<Hid>();
        hid_->preparsed = ReadPreparsedData(handle);
        hid_->parsed = PlatHidDescription(hid_->preparsed.data(), hid_->preparsed.size());
        (void)hid_->parsed.GetCaps(hid_->caps);
        FillCapTables_();
    }
    MakeKeyStates_();
}

CInputDevice::~CInputDevice() = default;

void CInputDevice::MakeKeyStates_()
{
    for (U32 code = KeyCount; code-- > 0;)
        keys_[code].Init(code, KindOfKey(code), &lastKey_);
}

// The tables hold what our parse of the description found, never more than 14 records each,
// whatever a capability record read from a file claims.
void CInputDevice::FillCapTables_()
{
    Hid& h = *hid_;
    h.buttonCount = h.valueCount = 0;
    PlatHidCaps ours{};
    if (h.parsed.GetCaps(ours) != PlatHidStatus::Success)
        return;
    auto fill = [&](U16 wanted, auto get, PlatHidCap* table) -> U16 {
        U16 count = std::min<U16>(wanted, U16(PlatHidCapTableSize));
        if (count == 0)
            return 0;
        const PlatHidStatus status = (h.parsed.*get)(PlatHidReportType::Input, 0, 0, 0, table, count);
        return status == PlatHidStatus::Success || status == PlatHidStatus::BufferTooSmall
                   ? std::min<U16>(count, U16(PlatHidCapTableSize))
                   : U16(0);
    };
    h.buttonCount = fill(ours.NumberInputButtonCaps, &PlatHidDescription::GetSpecificButtonCaps, h.buttonCaps.data());
    h.valueCount = fill(ours.NumberInputValueCaps, &PlatHidDescription::GetSpecificValueCaps, h.valueCaps.data());
}

U32 CInputDevice::ButtonCapCount() const { return hid_ ? hid_->buttonCount : 0; }
U32 CInputDevice::ValueCapCount() const { return hid_ ? hid_->valueCount : 0; }

void CInputDevice::Update()
{
    for (U32 code = KeyCount; code-- > 0;)
        keys_[code].Latch();
    // A wheel step reads as a press on the tick it is latched and as a release on the next.
    (void)keys_[Key::WheelMinus].Set(0);
    (void)keys_[Key::WheelPlus].Set(0);
}

void CInputDevice::ResetStates()
{
    for (U32 code = KeyCount; code-- > 0;)
        keys_[code].Reset();
    // The held modifiers stay: they are the keys' physical state, which their releases clear.
    typedLines_.clear();
    typedText_.clear();
    earlierText_ = earlierLines_ = 0;
}

std::string CInputDevice::TakeText(BIT lines)
{
    std::string text;
    text.swap(lines ? typedLines_ : typedText_);
    (lines ? earlierLines_ : earlierText_) = 0;
    return text;
}

void CInputDevice::MarkEarlierText()
{
    earlierText_ = typedText_.size();
    earlierLines_ = typedLines_.size();
}

void CInputDevice::DropEarlierText(BIT lines)
{
    std::string& text = lines ? typedLines_ : typedText_;
    std::size_t& earlier = lines ? earlierLines_ : earlierText_;
    text.erase(0, std::min(earlier, text.size()));
    earlier = 0;
}

void CInputDevice::Mirror(U32 handle, U32 id)
{
    if (CMain::Switches().inputDevices)
        LogLine("  MIRROR DEVICE $" + IntToHexText(id, 8) + " FROM $" + IntToHexText(id_, 8));
    handle_ = handle;
    id_ = id;
}

void CInputDevice::SetAttached(BIT value)
{
    wasAttached_ = attached_;
    attached_ = value;
}

void CInputDevice::SaveTo(CFileIO& file) const
{
    file.WriteUBE(U32(mapIndex_), 4);
    file.WriteUBE(kind_ & 0xFF, 1);
    file.WriteString(name_);
    file.WriteString(description_);
    file.WriteString(manufacturer_);
    if (kind_ != PlatRawInput::TypeHid)
        return;
    const std::vector<U08> none;
    const std::vector<U08>& blob = hid_ ? hid_->preparsed : none;
    file.WriteUBE(blob.size(), 4);
    file.WriteChars(std::string(blob.begin(), blob.end()));
    const PlatHidCaps caps = hid_ ? hid_->caps : PlatHidCaps{};
    file.WriteChars(std::string(reinterpret_cast<const char*>(&caps), sizeof caps));
}

can_throw_tt<std::unique_ptr<CInputDevice>> CInputDevice::LoadFrom(CFileIO& file)
{
    std::unique_ptr<CInputDevice> device(new CInputDevice());
    CInputDevice& d = *device;
    const U32 index = U32(file.ReadUBE(4).Value());
    d.handle_ = d.id_ = index;
    d.mapIndex_ = S32(index);
    d.kind_ = U32(file.ReadUBE(1).Value());
    d.name_ = file.ReadString().Value();
    d.description_ = file.ReadString().Value();
    d.manufacturer_ = file.ReadString().Value();
    if (d.description_.size() > TextLimit)
        d.description_.resize(TextLimit);
    if (d.manufacturer_.size() > TextLimit)
        d.manufacturer_.resize(TextLimit);
    if (d.kind_ == PlatRawInput::TypeHid) {
        // The block is checked against the image before it is allocated. A block that is not
        // our parser's (a map written on another platform, a damaged one) gives a device
        // without capabilities, whose reports change nothing.
        d.hid_ = std::make_unique<Hid>();
        d.hid_->preparsed = file.ReadBlob().Value();
        U08 caps[sizeof(PlatHidCaps)];
        for (U08& byte : caps)
            byte = U08(file.ReadUBE(1).Value());
        std::memcpy(&d.hid_->caps, caps, sizeof caps);
        d.hid_->parsed = PlatHidDescription(d.hid_->preparsed.data(), d.hid_->preparsed.size());
        d.FillCapTables_();
    }
    LogDevice("  LOADED DEVICE $", d.id_, d.manufacturer_, d.description_);
    d.MakeKeyStates_();
    return device;
}
