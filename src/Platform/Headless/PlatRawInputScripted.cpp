// The scripted raw-input source: devices and records come from its owner.
#include "Platform/PlatRawInput.h"
#include "Platform/PlatWindow.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace PlatRawInput
{
namespace
{
template <class T>
void Put(std::vector<U08>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::vector<U08> Record(U32 type, U32 device, std::size_t size)
{
    std::vector<U08> bytes(size);
    Put(bytes, offsetof(RecordHeader, type), type);
    Put(bytes, offsetof(RecordHeader, size), U32(size));
    Put(bytes, offsetof(RecordHeader, device), device);
    return bytes;
}

// The two-step copy of GetData and DeviceInfo.
U32 Answer(const void* data, U32 length, void* buffer, U32& size)
{
    if (!buffer) {
        size = length;
        return 0;
    }
    if (size < length)
        return Failed;
    if (length)
        std::memcpy(buffer, data, length);
    return length;
}
} // namespace

std::vector<U08> MakeKeyRecord(U32 device, U16 virtualKey, U16 makeCode, BIT extended, BIT down)
{
    std::vector<U08> bytes = Record(TypeKeyboard, device, sizeof(KeyboardRecord));
    constexpr std::size_t body = offsetof(KeyboardRecord, keyboard);
    Put(bytes, body + offsetof(KeyboardBody, makeCode), makeCode);
    Put(bytes, body + offsetof(KeyboardBody, flags), U16((extended ? KeyE0 : 0) | (down ? 0 : KeyBreak)));
    Put(bytes, body + offsetof(KeyboardBody, virtualKey), virtualKey);
    Put(bytes, body + offsetof(KeyboardBody, message), down ? KeyDownMessage : KeyUpMessage);
    return bytes;
}

std::vector<U08> MakeMouseRecord(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute)
{
    std::vector<U08> bytes = Record(TypeMouse, device, sizeof(MouseRecord));
    constexpr std::size_t body = offsetof(MouseRecord, mouse);
    Put(bytes, body + offsetof(MouseBody, flags), U16(absolute ? MouseAbsolute : 0));
    Put(bytes, body + offsetof(MouseBody, buttonFlags), buttonFlags);
    Put(bytes, body + offsetof(MouseBody, buttonData), U16(buttonData));
    Put(bytes, body + offsetof(MouseBody, lastX), lastX);
    Put(bytes, body + offsetof(MouseBody, lastY), lastY);
    return bytes;
}

std::vector<U08> MakeHidRecord(U32 device, const U08* report, U32 size)
{
    std::vector<U08> bytes = Record(TypeHid, device, HidDataOffset + std::size_t(size));
    Put(bytes, offsetof(HidRecordHeader, hid) + offsetof(HidBody, sizeHid), size);
    Put(bytes, offsetof(HidRecordHeader, hid) + offsetof(HidBody, count), U32(1));
    if (size)
        std::memcpy(bytes.data() + HidDataOffset, report, size);
    return bytes;
}

U32 ScriptedSource::AddDevice(Device device, BIT announce)
{
    device.handle = nextHandle_++;
    const U32 handle = device.handle;
    devices_.push_back(std::move(device));
    if (announce)
        PlatWindow::Post(PlatMsg::DeviceChange, DeviceArrival);
    return handle;
}

void ScriptedSource::RemoveDevice(U32 handle, BIT announce)
{
    std::erase_if(devices_, [&](const Device& d) { return d.handle == handle; });
    if (announce)
        PlatWindow::Post(PlatMsg::DeviceChange, DeviceRemoveComplete);
}

S64 ScriptedSource::PushRecord(std::vector<U08> bytes)
{
    const S64 number = nextRecord_++;
    records_.push_back({number, std::move(bytes)});
    PlatWindow::Post(PlatMsg::Input, 0, number);
    return number;
}

S64 ScriptedSource::PushKey(U32 device, U16 virtualKey, U16 makeCode, BIT extended, BIT down)
{
    return PushRecord(MakeKeyRecord(device, virtualKey, makeCode, extended, down));
}

S64 ScriptedSource::PushMouse(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute)
{
    return PushRecord(MakeMouseRecord(device, buttonFlags, buttonData, lastX, lastY, absolute));
}

S64 ScriptedSource::PushHid(U32 device, const std::vector<U08>& report)
{
    return PushRecord(MakeHidRecord(device, report.data(), U32(report.size())));
}

BIT ScriptedSource::Register(const Registration*, U32, U64)
{
    registered_ = !refuse_;
    return registered_;
}

BIT ScriptedSource::RegisterNotification(U64) { return !refuse_; }

void ScriptedSource::Close()
{
    registered_ = false;
    records_.clear();
}

U32 ScriptedSource::GetData(S64 record, void* buffer, U32& size)
{
    const auto found = std::find_if(records_.begin(), records_.end(), [&](const Record& r) { return r.number == record; });
    if (found == records_.end())
        return Failed;
    const U32 result = Answer(found->bytes.data(), U32(found->bytes.size()), buffer, size);
    // Once a record has been read, it and every older one are done with.
    if (buffer && result != Failed)
        records_.erase(records_.begin(), found + 1);
    return result;
}

void ScriptedSource::ListDevices(std::vector<DeviceEntry>& devices)
{
    devices.clear();
    for (const Device& d : devices_)
        devices.push_back({d.handle, d.type});
}

const ScriptedSource::Device* ScriptedSource::Find_(U32 handle) const
{
    const auto found = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.handle == handle; });
    return found == devices_.end() ? nullptr : &*found;
}

U32 ScriptedSource::DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size)
{
    const Device* device = Find_(handle);
    if (!device)
        return Failed;
    if (kind == InfoKind::Name)
        return Answer(device->name.data(), U32(device->name.size()), buffer, size);
    return Answer(device->preparsed.data(), U32(device->preparsed.size()), buffer, size);
}

BIT ScriptedSource::DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text)
{
    for (const Device& d : devices_) {
        if (InstancePath(d.name) != instancePath)
            continue;
        if (strcasecmp(valueName.c_str(), "DeviceDesc") == 0)
            text = d.description;
        else if (strcasecmp(valueName.c_str(), "Mfg") == 0)
            text = d.manufacturer;
        else
            return false;
        return true;
    }
    return false;
}
} // namespace PlatRawInput
