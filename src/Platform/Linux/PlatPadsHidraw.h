#pragma once
// The pad backend on Linux (private to the platform layer; tests use it to feed recorded pads
// through pipes): joysticks and game pads from hidraw nodes, arrival of pads by watching the
// device folder.

#include "Platform/PlatRawInputBackend.h"

namespace PlatRawInput
{
// Opens a hidraw node and reads what describes it; null when it cannot be opened or is no pad.
// `openError` receives the open's errno, 0 when the node opened.
std::unique_ptr<HidStream> OpenHidraw(const std::string& path, int* openError = nullptr);

class HidrawPads final : public PadSource
{
public:
    // `devFolder` is watched for hidraw nodes that come and go.
    explicit HidrawPads(std::string devFolder) : devFolder_(std::move(devFolder)) {}
    ~HidrawPads() override;

    void Start(DeviceTable& devices) override;
    BIT Watch() override;
    void Pump(DeviceTable& devices, RecordQueue& records) override;
    void Close(DeviceTable& devices) override;
    U32 Attach(std::unique_ptr<HidStream> pad, DeviceTable& devices) override { return Attach_(std::move(pad), devices, true); }
    U64 WatchReads() const override { return watchReads_; }

private:
    U32 Attach_(std::unique_ptr<HidStream> pad, DeviceTable& devices, BIT announce);
    void DrainWatch_(DeviceTable& devices);
    void OpenPad_(const std::string& path, DeviceTable& devices, BIT announce);

    std::string devFolder_;
    std::vector<std::unique_ptr<HidStream>> pads_;
    int watch_ = -1;
    int watchSlot_ = -1; // the background thread's watch of watch_
    U64 watchReads_ = 0;
    // Started: pads that come are opened.
    BIT started_ = false;
    // Nodes whose failed open has been told, each once a run.
    std::vector<std::string> toldNodes_;
};
} // namespace PlatRawInput
