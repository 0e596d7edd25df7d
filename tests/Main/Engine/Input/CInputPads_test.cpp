// A pad of the platform's own Linux source, fed a recorded descriptor and reports through a
// pipe: it becomes a device with its capabilities and key states, leaves when its stream ends,
// and after a restart comes back from the device map with its links on its first report.
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"

#include "Fwk/FilePaths.h"
#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatWindow.h"
#include "Support/HidDescriptors.h"
#include "Support/TempConfigHome.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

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
        source = std::make_unique<SystemSource>(dev.Path().string());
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
    std::unique_ptr<SystemSource> source;
};

// While it lives, the calling thread's opens are checked as a plain user's even when the test
// runs as root: it drops the two capabilities that pass over file modes from its effective set
// (capabilities belong to each thread) and raises them again at the end.
class PlainUserOpens
{
public:
    PlainUserOpens()
    {
        held_ = syscall(SYS_capget, &header_, saved_) == 0;
        if (!held_)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(syscall(SYS_capset, &header_, lowered), 0);
    }
    ~PlainUserOpens()
    {
        if (held_) {
            EXPECT_EQ(syscall(SYS_capset, &header_, saved_), 0);
        }
    }
    PlainUserOpens(const PlainUserOpens&) = delete;
    PlainUserOpens& operator=(const PlainUserOpens&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    BIT held_ = false;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

// A hidraw node that exists but may not be read gets one log line naming it and the reason, at
// start-up and for a node that appears later, and no more when the node changes again; a node
// that is no HID device at all (it opens, but answers no descriptor) says nothing.
TEST_F(PipedPad, ANodeThatCannotBeOpenedIsToldOnceInTheLog)
{
    const std::string locked = dev.File("hidraw3"), later = dev.File("hidraw4");
    dev.Put("hidraw3", "");
    dev.Put("hidraw9", "");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    PlainUserOpens plain;
    {
        int fd = ::open(locked.c_str(), O_RDONLY);
        ASSERT_LT(fd, 0) << "the node opened: the test cannot take rights away here";
        EXPECT_EQ(errno, EACCES);
    }
    ::testing::internal::CaptureStderr();
    Restart();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "Pad node \"" + locked + "\" cannot be opened: Permission denied"), 1u) << log;
    EXPECT_NE(log.find("udev rule"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "hidraw9"), 0u) << log;
    EXPECT_EQ(CInput::AttachedCount(), 0u);

    // Another node appears locked; both change their rights again.
    ::testing::internal::CaptureStderr();
    dev.Put("hidraw4", "");
    ASSERT_EQ(chmod(later.c_str(), 0), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // Pumped until the folder's notifications have been read, then a little more.
    const U64 reads = source->WatchReads();
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         source->WatchReads() == reads && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(2)))
        CInput::Update();
    for (int pump = 0; pump < 3; ++pump)
        CInput::Update();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "Pad node \"" + later + "\" cannot be opened: Permission denied"), 1u) << log;
    EXPECT_EQ(Count(log, locked), 0u) << log;
}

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
