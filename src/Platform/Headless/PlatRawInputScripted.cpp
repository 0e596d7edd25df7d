// The scripted raw-input source: devices and records come from its owner.
#include "Platform/PlatRawInputBackend.h"

namespace PlatRawInput
{
// Devices and records are independent: removing a device here does not touch the records already
// queued.
struct ScriptedSource::State
{
    DeviceTable devices;
    RecordQueue records;
};

ScriptedSource::ScriptedSource() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
ScriptedSource::~ScriptedSource() = default;

U32 ScriptedSource::AddDevice(Device device, BIT announce) { return state_->devices.Add(std::move(device), announce); }

void ScriptedSource::RemoveDevice(U32 handle, BIT announce) { state_->devices.Remove(handle, announce); }

S64 ScriptedSource::PushRecord(std::vector<U08> bytes) { return state_->records.Push(bytes); }

// Like PushMouse and PushHid, builds the record's bytes and queues them through PushRecord, whose
// result it returns.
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

std::size_t ScriptedSource::Waiting() const { return state_->records.Size(); }

// The registrations themselves are ignored, so records are not filtered by them; refuse_ alone
// decides. A refused call also clears an earlier registration.
BIT ScriptedSource::Register(const Registration*, U32, U64)
{
    registered_ = !refuse_;
    return registered_;
}

// Follows refuse_ too, but leaves registered_ alone.
BIT ScriptedSource::RegisterNotification(U64) { return !refuse_; }

void ScriptedSource::Close()
{
    // Waiting records are discarded while the device table stays, so devices added before Close
    // are still listed afterwards.
    registered_ = false;
    state_->records.Clear();
}

U32 ScriptedSource::GetData(S64 record, void* buffer, U32& size) { return state_->records.GetData(record, buffer, size); }

void ScriptedSource::VisitWaiting(const std::function<void(const U08*, U32)>& visit) const
{
    state_->records.Visit(visit);
}

void ScriptedSource::ListDevices(std::vector<DeviceEntry>& devices) { state_->devices.List(devices); }

U32 ScriptedSource::DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size)
{
    return state_->devices.Info(handle, kind, buffer, size);
}

BIT ScriptedSource::DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text)
{
    return state_->devices.Text(instancePath, valueName, text);
}
} // namespace PlatRawInput
