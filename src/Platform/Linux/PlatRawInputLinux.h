#pragma once
// The platform's raw-input source on Linux (private to the platform layer; tests use it to feed
// recorded pads through pipes): keyboards and mice from XInput 2, joysticks and game pads from
// hidraw nodes, arrival of pads by watching /dev.

#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInputBackend.h"

namespace PlatRawInput
{
// One pad: a hidraw node, or any descriptor that gives the same bytes. A node gives one report
// per read; a stream (a pipe) is cut into reports by the lengths its descriptor declares.
class HidStream
{
public:
    struct Info
    {
        U32 vendor = 0;
        U32 product = 0;
        std::string phys;         // physical path, e.g. "usb-0000:00:14.0-2/input0"
        std::string name;         // the product's name
        std::string manufacturer;
    };

    // Takes the descriptor `fd` (closed by the destructor) and the report descriptor.
    HidStream(int fd, const U08* descriptor, std::size_t length, Info info, BIT stream);
    ~HidStream();
    HidStream(const HidStream&) = delete;
    HidStream& operator=(const HidStream&) = delete;

    // The top-level collection is a joystick (page 1, usage 4) or a game pad (1, 5).
    BIT IsPad() const;
    const Info& Details() const { return info_; }
    const std::vector<U08>& Blob() const { return blob_; }
    const PlatHidDescription& Description() const { return description_; }
    U16 ReportLength() const { return reportLength_; }

    // Reads every waiting report, each beginning with its report id (0 when the descriptor
    // declares none) and padded or cut to the input report length, and hands it to `take`.
    // False once the device is gone (end of stream, or the node was removed).
    template <class Take>
    BIT Read(Take&& take)
    {
        budget_ = MaxBytesPerRead;
        std::vector<U08>* report = nullptr;
        while ((report = Next_()))
            take(report->data(), U32(report->size()));
        return !gone_;
    }

    U32 handle = 0;
    std::string path; // the node's path; empty for other descriptors

private:
    std::vector<U08>* Next_();

    int fd_;
    Info info_;
    std::vector<U08> blob_;
    PlatHidDescription description_;
    U16 reportLength_ = 0;
    BIT stream_;
    BIT gone_ = false;
    // Stream bytes taken in one Read at most, so a flood cannot stall the main thread.
    static constexpr std::size_t MaxBytesPerRead = 1 << 20;

    std::vector<U08> pending_; // stream bytes; those before start_ are used
    std::size_t start_ = 0;
    std::size_t budget_ = 0;
    BIT ended_ = false;        // the stream ended; what it sent is still cut
    std::vector<U08> report_;
};

// Opens a hidraw node and reads what describes it; null when it cannot be opened or is no pad.
// `openError` receives the open's errno, 0 when the node opened.
std::unique_ptr<HidStream> OpenHidraw(const std::string& path, int* openError = nullptr);

class LinuxSource final : public Source
{
public:
    // `devFolder` is watched for hidraw nodes that come and go.
    explicit LinuxSource(std::string devFolder = "/dev");
    ~LinuxSource() override;

    BIT Register(const Registration* classes, U32 count, U64 window) override;
    BIT RegisterNotification(U64 window) override;
    void Close() override;
    void Pump() override;
    U32 GetData(S64 record, void* buffer, U32& size) override;
    void VisitWaiting(const std::function<void(const U08*, U32)>& visit) const override { records_.Visit(visit); }
    void ListDevices(std::vector<DeviceEntry>& devices) override;
    U32 DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size) override;
    BIT DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text) override;
    void CursorPos(S32& x, S32& y) override;

    // Serves a pad read from any descriptor (announced as an arrival); its handle, or 0 when
    // the descriptor describes no joystick or game pad.
    U32 AttachPad(std::unique_ptr<HidStream> pad);

    // System reads of the device folder's notification descriptor so far.
    U64 WatchReads() const { return watchReads_; }

private:
    U32 AttachPad_(std::unique_ptr<HidStream> pad, BIT announce);
    void ScanPads_();
    void DrainWatch_();
    void OpenPad_(const std::string& path, BIT announce);

    std::string devFolder_;
    DeviceTable devices_;
    RecordQueue records_;
    XInputSource keysAndMice_;
    std::vector<std::unique_ptr<HidStream>> pads_;
    int watch_ = -1;
    int watchSlot_ = -1; // the background thread's watch of watch_
    U64 watchReads_ = 0;
    BIT wantPads_ = false;
    // Nodes whose failed open has been told, each once a run.
    std::vector<std::string> toldNodes_;
};
} // namespace PlatRawInput
