// A pad of the platform's own Linux source, fed a recorded descriptor and reports through a
// pipe: it becomes a device with its capabilities and key states, leaves when its stream ends,
// and after a restart comes back from the device map with its links on its first report.
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"

#include "Fwk/FilePaths.h"
#include "Platform/Linux/PlatRawInputLinux.h"
#include "Platform/PlatWindow.h"
#include "Support/HidDescriptors.h"
#include "Support/TempConfigHome.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace PlatRawInput;

struct Pipe
{
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() { CloseWriter(); }
    void Send(const std::vector<U08>& bytes) { EXPECT_EQ(::write(write, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void CloseWriter()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

class PipedPad : public TempConfigHomeTest
{
protected:
    void SetUp() override
    {
        TempConfigHomeTest::SetUp();
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        Start();
    }
    void TearDown() override
    {
        CInput::Exit();
        SetSource(nullptr);
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        PlatMessage m;
        while (PlatWindow::Peek(m)) {
        }
        TempConfigHomeTest::TearDown();
    }
    // Without a window the source serves pads only.
    void Start()
    {
        source = std::make_unique<LinuxSource>(dev.Path().string());
        SetSource(source.get());
        ASSERT_EQ(CInput::Init(0), 0);
    }
    void Restart()
    {
        CInput::Exit();
        SetSource(nullptr);
        source.reset();
        Start();
    }
    U32 Attach(Pipe& pipe)
    {
        const std::vector<U08> d = HidDescriptors::Bytes(HidDescriptors::Pad8);
        HidStream::Info info{0x046D, 0xC216, "usb-0000:00:14.0-2/input0", "Dual Action", "Logitech"};
        return source->AttachPad(std::make_unique<HidStream>(pipe.read, d.data(), d.size(), info, true));
    }
    // The window procedure's part: device changes go to the manager.
    static void DeliverDeviceChanges()
    {
        PlatMessage m;
        while (PlatWindow::PeekOnly(PlatMsg::DeviceChange, m))
            CInput::OnDeviceChange(m.wParam);
    }

    TempFolder dev{"quilm-dev"}; // watched for pad nodes: none come
    std::unique_ptr<LinuxSource> source;
};
} // namespace

TEST_F(PipedPad, ReportsBecomeKeyStatesAndTheDeviceComesBackAfterARestart)
{
    Pipe first;
    const U32 handle = Attach(first);
    ASSERT_NE(handle, 0u);
    DeliverDeviceChanges();
    CInput::SetCaptureTarget(2, 2);
    CInput::SetButtonKey(2, 0, 160);
    // X 255, Y 0, Z and Rz centred, hat up-right, button 1: the hidraw report without its id.
    first.Send({255, 0, 128, 128, 1, 0x01, 0x00});
    CInput::Update();
    ASSERT_EQ(CInput::AttachedCount(), 1u);
    CInputDevice* pad = CInput::FindDevice_(handle);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->ButtonCapCount(), 1u);
    EXPECT_EQ(pad->ValueCapCount(), 5u);
    EXPECT_EQ(pad->Manufacturer(), "Logitech");
    EXPECT_TRUE(CInput::IsCaptureIdle());
    EXPECT_EQ(CInput::ButtonState(0, 2), 1);
    EXPECT_EQ(CInput::Key(132, 2), 32767);
    EXPECT_EQ(CInput::Key(133, 2), -32768);
    EXPECT_EQ(CInput::Key(158, 2) + CInput::Key(157, 2), 2);

    // The stream ends: the device is gone, keeps its links and its place.
    first.CloseWriter();
    CInput::Update();
    DeliverDeviceChanges();
    EXPECT_FALSE(pad->IsAttached());
    EXPECT_EQ(CInput::Player(2)->LinkedDevice(2), pad);
    const std::string name = pad->Name();

    // Saved at exit, read at the next start: remembered, linked, and back on its first report.
    Restart();
    ASSERT_EQ(CInput::RememberedCount(), 1u);
    EXPECT_EQ(CInput::RememberedDevice(0)->Name(), name);
    EXPECT_EQ(CInput::Player(2)->LinkedDevice(2), CInput::RememberedDevice(0));
    Pipe second;
    const U32 again = Attach(second);
    second.Send({128, 128, 128, 128, 8, 0x01, 0x00});
    CInput::Update();
    EXPECT_EQ(CInput::AttachedCount(), 1u);
    EXPECT_EQ(CInput::RememberedCount(), 0u);
    ASSERT_NE(CInput::FindDevice_(again), nullptr);
    EXPECT_EQ(CInput::Player(2)->LinkedDevice(2), CInput::FindDevice_(again));
    EXPECT_EQ(CInput::ButtonState(0, 2), 1);
    EXPECT_EQ(CInput::Key(132, 2), 128);
}
