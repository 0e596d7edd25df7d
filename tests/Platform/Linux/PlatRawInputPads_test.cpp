// Pads of the Linux raw-input source, fed with recorded descriptors and reports: through pipes
// (a stream of reports) and through datagram sockets (one report per read, as a hidraw node
// gives them).
#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatWindow.h"
#include "Support/HidDescriptors.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
using namespace PlatRawInput;

// A channel that plays the device. The tests hand the read end to a HidStream, so this struct
// closes just the write end; closing that is how a test unplugs the pad.
struct Pipe
{
    int read = -1, write = -1;
    Pipe(BIT datagram = false)
    {
        int fds[2];
        // SOCK_SEQPACKET keeps message borders, so one Send is one read, whereas a pipe runs the
        // bytes together. Both are non-blocking, so reading an empty channel returns at once
        // instead of hanging the test.
        if (datagram)
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        else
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
        // Forgetting the descriptor keeps the destructor from closing the number again after the
        // system has given it to something else.
        write = -1;
    }
};

// Takes the waiting messages of one id and leaves the others queued, so input and device changes
// can be checked apart.
std::vector<PlatMessage> Messages(PlatMsg id)
{
    std::vector<PlatMessage> found;
    PlatMessage m;
    while (PlatWindow::PeekOnly(id, m))
        found.push_back(m);
    return found;
}

// The HID records the pump announced, as their report bytes.
std::vector<std::vector<U08>> Reports(SystemSource& source, U32 handle)
{
    // Pumping comes first: it reads the pads and queues the messages collected below.
    source.Pump();
    std::vector<std::vector<U08>> reports;
    for (const PlatMessage& m : Messages(PlatMsg::Input)) {
        U32 size = 0;
        // A null buffer asks for the size and returns 0; the second call fills the buffer and
        // returns the bytes written.
        EXPECT_EQ(source.GetData(m.lParam, nullptr, size), 0u);
        std::vector<U08> bytes(size);
        EXPECT_EQ(source.GetData(m.lParam, bytes.data(), size), size);
        HidRecordHeader header{};
        std::memcpy(&header, bytes.data(), sizeof header);
        EXPECT_EQ(header.header.type, TypeHid);
        EXPECT_EQ(header.header.device, handle);
        EXPECT_EQ(header.header.size, size);
        EXPECT_EQ(header.hid.count, 1u);
        // With a single report in the record, the offset plus that report's length must be the
        // whole record.
        EXPECT_EQ(HidDataOffset + header.hid.sizeHid, size);
        reports.emplace_back(bytes.begin() + HidDataOffset, bytes.end());
    }
    return reports;
}

// Wraps a descriptor as a pad. `stream` is true for a pipe, where reports must be cut out of
// running bytes, and false where one read is one report. The two ids and the path return in the
// device name, as VID_046D&PID_C216.
std::unique_ptr<HidStream> Stream(int fd, const std::vector<U08>& descriptor, BIT stream = true)
{
    HidStream::Info info{0x046D, 0xC216, "usb-0000:00:14.0-2/input0", "Dual Action", "Logitech"};
    return std::make_unique<HidStream>(fd, descriptor.data(), descriptor.size(), info, stream);
}

class Pads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatMessage m;
        // The window queue is shared by the tests of this program, so leftovers of an earlier one
        // would be counted here.
        while (PlatWindow::Peek(m)) {
        }
        // In the HID usage tables, page 1 with usage 4 is a joystick and with usage 5 a game pad.
        const Registration pads[] = {{1, 4, 0}, {1, 5, 0}};
        ASSERT_TRUE(source.Register(pads, 2, 0));
        ASSERT_TRUE(source.RegisterNotification(0));
    }

    TempFolder dev{"quilm-dev"};
    // Declared after `dev`, so the folder exists before the source is built on it and outlives it.
    SystemSource source{dev.Path().string()};
};

TEST_F(Pads, StreamOfReportsWithIdsBecomesRecords)
{
    Pipe pipe;
    const U32 handle = source.AttachPad(Stream(pipe.read, HidDescriptors::Bytes(HidDescriptors::Joystick16)));
    ASSERT_NE(handle, 0u);
    const std::vector<PlatMessage> arrived = Messages(PlatMsg::DeviceChange);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].wParam, DeviceArrival);

    std::vector<DeviceEntry> list;
    source.ListDevices(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].handle, handle);
    EXPECT_EQ(list[0].type, TypeHid);
    U32 size = 0;
    source.DeviceInfo(handle, InfoKind::Name, nullptr, size);
    std::string name(size, '\0');
    source.DeviceInfo(handle, InfoKind::Name, name.data(), size);
    // The slash in the path comes back as an underscore.
    EXPECT_EQ(name, "\\\\?\\HID#VID_046D&PID_C216#usb-0000:00:14.0-2_input0#{linux}");
    std::string text;
    EXPECT_TRUE(source.DeviceText(InstancePath(name), "DeviceDesc", text));
    EXPECT_EQ(text, "Dual Action");
    EXPECT_TRUE(source.DeviceText(InstancePath(name), "Mfg", text));
    EXPECT_EQ(text, "Logitech");
    // The preparsed data is our blob of the descriptor.
    source.DeviceInfo(handle, InfoKind::PreparsedData, nullptr, size);
    std::vector<U08> blob(size);
    source.DeviceInfo(handle, InfoKind::PreparsedData, blob.data(), size);
    PlatHidCaps caps{};
    ASSERT_EQ(PlatHidParser::GetCaps(blob.data(), blob.size(), caps), PlatHidStatus::Success);
    EXPECT_EQ(caps.Usage, 4);

    // Two reports in one write, an unknown id skipped, and the start of a third report.
    pipe.Send({1, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x01, 0x00, 7, 2, 0x05, 1, 0x10});
    // Of the 14 bytes, id 1 takes nine, the 7 is dropped, id 2 takes two, and the last two wait
    // for the rest of their report.
    std::vector<std::vector<U08>> reports = Reports(source, handle);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::vector<U08>{1, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x01, 0x00}));
    // Every report is as long as the longest input report.
    EXPECT_EQ(reports[1], (std::vector<U08>{2, 0x05, 0, 0, 0, 0, 0, 0, 0}));
    // These seven bytes complete the waiting 1, 0x10 to nine, so a report may be split across
    // pumps.
    pipe.Send({0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    reports = Reports(source, handle);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::vector<U08>{1, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
    EXPECT_TRUE(Reports(source, handle).empty());
    // Bytes of no report are passed over, however many.
    std::vector<U08> noise(60000, 9);
    noise.push_back(2);
    noise.push_back(0x80);
    // The 60002 bytes fit into a Linux pipe's usual 65536, so the non-blocking write goes through
    // whole. No report has id 9, so the reader must step over the noise to reach id 2.
    pipe.Send(noise);
    reports = Reports(source, handle);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][1], 0x80);

    // The end of the stream removes the pad.
    pipe.CloseWriter();
    // The pump itself notices the closed end, so the removal message is there to collect right
    // after it.
    EXPECT_TRUE(Reports(source, handle).empty());
    const std::vector<PlatMessage> removed = Messages(PlatMsg::DeviceChange);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].wParam, DeviceRemoveComplete);
    source.ListDevices(list);
    EXPECT_TRUE(list.empty());

    // The same pad again: a new handle, the same name.
    Pipe again;
    const U32 second = source.AttachPad(Stream(again.read, HidDescriptors::Bytes(HidDescriptors::Joystick16)));
    // A program still holding the old handle must not reach the new pad by it.
    EXPECT_GT(second, handle);
    source.DeviceInfo(second, InfoKind::Name, nullptr, size);
    std::string secondName(size, '\0');
    source.DeviceInfo(second, InfoKind::Name, secondName.data(), size);
    EXPECT_EQ(secondName, name);
}

TEST_F(Pads, ReportsWithoutIdsGetIdZero)
{
    Pipe pipe;
    const U32 handle = source.AttachPad(Stream(pipe.read, HidDescriptors::Bytes(HidDescriptors::Pad8)));
    ASSERT_NE(handle, 0u);
    pipe.Send({0x80, 0x7F, 0x00, 0xFF, 0x08, 0x05, 0x00});
    const std::vector<std::vector<U08>> reports = Reports(source, handle);
    ASSERT_EQ(reports.size(), 1u);
    // Seven bytes came in and eight go out: the descriptor has no report ids, so a 0 takes the
    // id's place in front.
    EXPECT_EQ(reports[0], (std::vector<U08>{0, 0x80, 0x7F, 0x00, 0xFF, 0x08, 0x05, 0x00}));
}

TEST_F(Pads, NodeReportsArePaddedOrCut)
{
    Pipe node(true);
    const U32 handle = source.AttachPad(Stream(node.read, HidDescriptors::Bytes(HidDescriptors::Pad8), false));
    ASSERT_NE(handle, 0u);
    node.Send({0x11, 0x22});                                     // short: padded
    node.Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});                  // long: cut
    const std::vector<std::vector<U08>> reports = Reports(source, handle);
    // The records stay at eight bytes, the 0 and seven of data: two bytes gain five zeros, and ten
    // lose their last three.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::vector<U08>{0, 0x11, 0x22, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reports[1], (std::vector<U08>{0, 1, 2, 3, 4, 5, 6, 7}));
    node.CloseWriter();
    // Called for its pump alone, which finds the closed end and drops the pad.
    Reports(source, handle);
    std::vector<DeviceEntry> list;
    source.ListDevices(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Pads, OnlyJoysticksAndGamePads)
{
    // A keyboard descriptor, and bytes that are no descriptor.
    const std::vector<U08> keyboard = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                                       0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
    Pipe a, b;
    // A refused pad gets handle 0, and no arrival may be announced for it.
    EXPECT_EQ(source.AttachPad(Stream(a.read, keyboard)), 0u);
    EXPECT_EQ(source.AttachPad(Stream(b.read, {0x05, 0x01, 0x09})), 0u);
    EXPECT_TRUE(Messages(PlatMsg::DeviceChange).empty());
    std::vector<DeviceEntry> list;
    source.ListDevices(list);
    EXPECT_TRUE(list.empty());

    // A node that appears in the watched folder but is no hidraw device is passed over.
    dev.Put("hidraw7", "not a device");
    source.Pump();
    source.ListDevices(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Messages(PlatMsg::DeviceChange).empty());
}

TEST_F(Pads, ReadingAFloodIsBounded)
{
    Pipe pipe;
    const U32 handle = source.AttachPad(Stream(pipe.read, HidDescriptors::Bytes(HidDescriptors::Signed)));
    ASSERT_NE(handle, 0u);
    // More reports than may wait: the oldest records go.
    const std::vector<U08> report = {1, 2, 3};
    std::vector<U08> many;
    for (std::size_t i = 0; i < RecordQueue::MaxWaiting + 100; ++i)
        many.insert(many.end(), report.begin(), report.end());
    // Sent in pieces of 3000 bytes, which is a thousand whole reports of three bytes.
    for (std::size_t at = 0; at < many.size(); at += 3000)
        pipe.Send({many.begin() + std::ptrdiff_t(at), many.begin() + std::ptrdiff_t(std::min(many.size(), at + 3000))});
    source.Pump();
    const std::vector<PlatMessage> messages = Messages(PlatMsg::Input);
    // The messages are not dropped along with the records, so they outnumber the kept records by
    // 100. The oldest message then names a record that is gone, while the newest still answers the
    // size query.
    EXPECT_EQ(messages.size(), RecordQueue::MaxWaiting + 100);
    U32 size = 0;
    EXPECT_EQ(source.GetData(messages.front().lParam, nullptr, size), Failed);   // dropped
    EXPECT_EQ(source.GetData(messages.back().lParam, nullptr, size), 0u);
}
} // namespace
