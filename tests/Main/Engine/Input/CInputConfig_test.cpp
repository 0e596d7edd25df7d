/*
 * Checks how CInput writes device maps and button profiles to bytes and reads them back, including
 * what stays in memory when a read fails. MapBytes builds file images by hand, field by field in
 * file order, and the Config fixture feeds such images, or ones CInput has just saved, to the
 * inner readers and turns a thrown error into a string to compare. A map is a 64-byte header, two
 * counted device lists, eight player blocks of 236 bytes and a 40-byte system key tail, with its
 * integers stored high byte first. Devices join the attached list only when a record from them is
 * pushed and CInput::Update() runs, so tests attach devices before they save or load. The last two
 * tests go through real files instead, one by name and one through Exit and Init.
 */
#include "ManagerFixture.h"

#include "Fwk/CFileIO.h"
#include "Support/HidDescriptors.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

using namespace InputTest;

namespace
{
// Device maps and profiles written byte by byte: the 64-byte header, then the body.
class MapBytes
{
public:
    // The type byte tells the two formats apart: 0xFE marks a device map, as here by default, and
    // 0xFD a button profile.
    explicit MapBytes(U08 type = 0xFE)
    {
        bytes_ = {'Q', 'U', 'I', 'L', 'M', type, 0, 0};
        bytes_.resize(64, 0x11); // a LUCID and a stamp record the readers ignore
    }
    // Returns the builder, as the other appending methods do, so that an image reads as one chain
    // in file order. 0x1234 is appended as 00 00 12 34.
    MapBytes& U32BE(U32 v)
    {
        for (INT s = 24; s >= 0; s -= 8)
            bytes_.push_back(U08(v >> s));
        return *this;
    }
    MapBytes& Byte(U08 b) { return bytes_.push_back(b), *this; }
    // Strings are stored with a closing zero and no length, so "C" takes two bytes and an empty
    // string one. Offsets worked out in the tests depend on this.
    MapBytes& Text(const std::string& t)
    {
        bytes_.insert(bytes_.end(), t.begin(), t.end());
        return Byte(0);
    }
    MapBytes& Raw(const std::vector<U08>& b)
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    // Appends the part that all device records share. For kind 2 the caller must go on with a
    // length, that many bytes of preparsed data and a 64-byte capability record, or the reader
    // takes what follows for them.
    MapBytes& Device(U32 index, U08 kind, const std::string& name, const std::string& desc = "d",
                     const std::string& mfg = "m")
    {
        return U32BE(index).Byte(kind).Text(name).Text(desc).Text(mfg);
    }
    // A player block: both maps unmapped, then three links.
    MapBytes& Player(U32 l0 = 0, U32 l1 = 0, U32 l2 = 0, U08 fill = 0xFF)
    {
        // 224 is 32 bytes of button-to-key map followed by 192 bytes of key-to-button map. A fill
        // of 0xFF leaves them unmapped, while another value, such as 7, makes every button answer
        // with key 7.
        bytes_.insert(bytes_.end(), 224, fill);
        return U32BE(l0).U32BE(l1).U32BE(l2);
    }
    // Closes a map with 40 bytes: the 64-bit modifier word, then the same key code for all eight
    // system keys at 4 bytes each.
    MapBytes& Tail(U64 modifiers = 0, U32 key = 255)
    {
        for (INT s = 56; s >= 0; s -= 8)
            bytes_.push_back(U08(modifiers >> s));
        for (INT i = 0; i < 8; ++i)
            U32BE(key);
        return *this;
    }
    CFileIO Image() const
    {
        CFileIO f;
        f.SetBytes(bytes_);
        return f;
    }
    const std::vector<U08>& Bytes() const { return bytes_; }

private:
    std::vector<U08> bytes_;
};

// Reads a big-endian word out of a saved image; at + 3 must lie inside the buffer. Each byte is
// widened to U32 before its shift, since a byte of 0x80 or more shifted by 24 would not fit the
// int it is promoted to.
U32 BE32(const std::vector<U08>& b, size_t at)
{
    return (U32(b[at]) << 24) | (U32(b[at + 1]) << 16) | (U32(b[at + 2]) << 8) | b[at + 3];
}

// Gives the tests the inner load and save calls in a form they can compare. The loaders take their
// image by value, so one image can serve several calls.
class Config : public Manager
{
protected:
    // The message of an inner reader with the pass-on flag, or "" when it succeeded.
    static std::string LoadMap(CFileIO image)
    {
        try {
            // The scope covers the call made with the pass-on flag, so a failure arrives in the
            // handler below as an exception whose message the tests compare word for word.
            CanThrowScope scope;
            (void)CInput::LoadDeviceMap_(image, true);
        } catch (const exception& e) {
            return e.message;
        }
        return {};
    }
    static std::string LoadProfile(CFileIO image, U32 player)
    {
        try {
            CanThrowScope scope;
            (void)CInput::LoadButtonProfile_(image, player, true);
        } catch (const exception& e) {
            return e.message;
        }
        return {};
    }
    // Nothing is caught here or in SaveProfile: a save that throws ends the calling test as a
    // failure, so a returned image comes from a save that went through.
    static CFileIO SaveMap()
    {
        CFileIO image;
        CanThrowScope scope;
        (void)CInput::SaveDeviceMap_(image, true);
        return image;
    }
    static CFileIO SaveProfile(U32 player)
    {
        CFileIO image;
        CanThrowScope scope;
        (void)CInput::SaveButtonProfile_(image, player, true);
        return image;
    }
    // Makes a device attached: a keyboard by a key press, a mouse by a click, a pad by an idle
    // report.
    U32 Attach(const std::string& name, U32 type = 1)
    {
        const std::vector<U08> blob = PlatHidParser::MakeBlob(HidDescriptors::Pad8, sizeof HidDescriptors::Pad8);
        // Only a pad (type 2) carries a preparsed blob; a mouse (0) and a keyboard (1) are added
        // with an empty one.
        const U32 handle = AddDevice(type, name, type == 2 ? blob : std::vector<U08>{});
        if (type == 2) {
            Push(HidRecord(handle, {0, 128, 128, 128, 128, 8, 0, 0}));
        } else if (type == 0) {
            // The two records are the press and the release, so the click leaves no button held
            // for the rest of the test.
            Push(MouseRecord(handle, 1));
            Push(MouseRecord(handle, 2));
        } else {
            Tap(handle, 'A');
        }
        // Pushed records take effect here. Without this call the device would not yet be in the
        // attached list when the test looks for it.
        CInput::Update();
        return handle;
    }
};
} // namespace

TEST_F(Config, AProfileIs288BytesAndMovesBetweenPlayers)
{
    // The setter takes player, button, key, whereas ButtonKey takes button first and player
    // second. Buttons 0 and 31 and key 191 are the ends of the two maps.
    CInput::SetButtonKey(2, 0, 160);
    CInput::SetButtonKey(2, 6, 74);
    CInput::SetButtonKey(2, 31, 191);
    const CFileIO image = SaveProfile(2);
    const std::vector<U08>& b = image.GetBuffer();
    ASSERT_EQ(b.size(), 288u);
    // The explicit length 8 is needed because the literal holds zero bytes, which would otherwise
    // end the string after the type byte.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), std::string("QUILM\xFD\0\0", 8));
    EXPECT_TRUE(std::all_of(b.begin() + 32, b.begin() + 64, [](U08 v) { return v == 0; }));
    // Both directions are stored: the button map starts at 64, so byte 70 holds key 74 for button
    // 6, and the key map starts at 64 + 32 = 96, so byte 170 holds button 6 for key 74.
    EXPECT_EQ(b[64 + 6], 74);
    EXPECT_EQ(b[96 + 74], 6);
    const std::vector<U08> again = SaveProfile(2).GetBuffer();
    EXPECT_NE(std::vector<U08>(again.begin() + 8, again.begin() + 32), std::vector<U08>(b.begin() + 8, b.begin() + 32))
        << "every write makes a new LUCID";

    // The image was saved from player 2 and loads into player 5, because the player is chosen by
    // the caller and not checked against the file.
    EXPECT_EQ(LoadProfile(image, 5), "");
    for (U32 button = 0; button < 32; ++button)
        EXPECT_EQ(CInput::ButtonKey(button, 5), CInput::ButtonKey(button, 2)) << button;
    for (U32 key = 0; key < 192; ++key)
        EXPECT_EQ(CInput::Player(5)->KeyButton(key), CInput::Player(2)->KeyButton(key)) << key;
}

TEST_F(Config, AnEmptyDeviceMapIs2000Bytes)
{
    // One known mapping marks where player 1's block starts, which the check of byte 72 relies on.
    CInput::SetButtonKey(1, 0, 5);
    const CFileIO image = SaveMap();
    const std::vector<U08>& b = image.GetBuffer();
    // The sum is header 64, two zero device counts 8, eight players of 224 + 12 bytes each, and
    // the tail of 8 + 8 * 4: 64 + 8 + 1888 + 40 = 2000.
    ASSERT_EQ(b.size(), 64u + 8 + 8 * 236 + 40);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), std::string("QUILM\xFE\0\0", 8));
    EXPECT_EQ(BE32(b, 64), 0u);
    EXPECT_EQ(BE32(b, 68), 0u);
    for (U32 p = 0; p < 8; ++p)
        for (U32 slot = 0; slot < 3; ++slot)
            EXPECT_EQ(BE32(b, 72 + 236 * p + 224 + 4 * slot), 0u);
    EXPECT_EQ(b[72], 5); // player 1, button 0
    const size_t tail = 72 + 8 * 236;
    // The modifier word takes 8 bytes, high half first, so its low half is at tail + 4 and the
    // first system key's code at tail + 8.
    EXPECT_EQ(BE32(b, tail + 4), 4u << 12); // the default modifier word's low half
    EXPECT_EQ(BE32(b, tail + 8), 255u);
    EXPECT_EQ(BE32(b, tail + 12), 26u);
}

TEST_F(Config, MapIndicesCountDownAndComeBackAsRememberedDevices)
{
    // A and B attached, C remembered (from an earlier map), B in player 4's slot 1.
    {
        const CFileIO earlier = MapBytes().U32BE(0).U32BE(1).Device(0x1234, 1, "C").Player().Player().Player()
                                    .Player().Player().Player().Player().Player().Tail().Image();
        ASSERT_EQ(LoadMap(earlier), "");
    }
    // The order matters: A attaches first and so is written first, with index 0xFFFFFFFF, and B
    // gets 0xFFFFFFFE.
    const U32 a = Attach("A"), b = Attach("B");
    CInput::Player(4)->LinkDevice(CInput::FindDevice_(b), SlotKeyboard);
    ASSERT_EQ(CInput::RememberedCount(), 1u);
    const CFileIO image = SaveMap();
    const std::vector<U08>& bytes = image.GetBuffer();
    EXPECT_EQ(BE32(bytes, 64), 2u);
    EXPECT_EQ(BE32(bytes, 68), 0xFFFFFFFFu); // A
    // Steps over the attached count at 64 and A's record: index 4, kind 1, "A" with its zero 2,
    // and one byte each for an empty description and maker. That is 68 + 9 = 77.
    const size_t bAt = 68 + 4 + 1 + 2 + 1 + 1;
    EXPECT_EQ(BE32(bytes, bAt), 0xFFFFFFFEu);
    const size_t mAt = bAt + 4 + 1 + 2 + 1 + 1;
    EXPECT_EQ(BE32(bytes, mAt), 1u);
    // The countdown runs on from the attached list into the remembered one. C was read with index
    // 0x1234 but is written with a new one, so an index has meaning only inside one map.
    EXPECT_EQ(BE32(bytes, mAt + 4), 0xFFFFFFFDu); // C
    // C's record is longer than A's because it was read with the one-letter description "d" and
    // maker "m". The players start at 86 + 4 + 11 = 101.
    const size_t players = mAt + 4 + 4 + 1 + 2 + 2 + 2;
    // Three blocks on is player 4; past its 224 map bytes, the second link is slot 1 and holds B's
    // index.
    EXPECT_EQ(BE32(bytes, players + 3 * 236 + 224 + 4), 0xFFFFFFFEu);
    EXPECT_EQ(bytes.size(), players + 8 * 236 + 40);
    (void)a;

    ASSERT_EQ(LoadMap(image), "");
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    ASSERT_EQ(CInput::RememberedCount(), 3u);
    // The remembered list is ordered by rising index, which turns the writing order A, B, C round.
    EXPECT_EQ(CInput::RememberedDevice(0)->Name(), "C");
    EXPECT_EQ(CInput::RememberedDevice(1)->Name(), "B");
    EXPECT_EQ(CInput::RememberedDevice(2)->Name(), "A");
    EXPECT_EQ(CInput::Player(4)->LinkedDevice(SlotKeyboard), CInput::RememberedDevice(1));
    // A device read from a map takes its index as its handle, and IsAttached() is true for it
    // although it stands in the remembered list.
    EXPECT_TRUE(CInput::RememberedDevice(1)->IsAttached());
    EXPECT_EQ(CInput::RememberedDevice(1)->Handle(), 0xFFFFFFFEu);
}

TEST_F(Config, ALoadEmptiesPlayerZerosSlotsButKeepsItsMaps)
{
    // Once a keyboard and a mouse have both reported, player 0 has its links and auto-linking is
    // off, the state that the load has to undo.
    Attach("K");
    Attach("M", 0);
    ASSERT_NE(CInput::Player(0)->LinkedDevice(SlotKeyboard), nullptr);
    ASSERT_FALSE(CInput::IsAutoLinking());
    CInput::SetButtonKey(0, 3, 99);
    CInput::SetSysKey(6, 14, 2);
    // Player 0 has no block in a map, so its button 3 keeps key 99, while player 1's block, filled
    // with 7, sets its button 3 to key 7. The modifier value 5 << 60 uses the top bits, so a
    // reader that kept only 32 bits would return 0.
    const CFileIO image = MapBytes().U32BE(0).U32BE(0).Player(0, 0, 0, 7).Player().Player().Player().Player()
                              .Player().Player().Player().Tail(U64(5) << 60, 40).Image();
    ASSERT_EQ(LoadMap(image), "");
    EXPECT_EQ(CInput::Player(0)->LinkedDevice(SlotKeyboard), nullptr);
    EXPECT_TRUE(CInput::IsAutoLinking());
    EXPECT_EQ(CInput::ButtonKey(3, 0), 99u);
    EXPECT_EQ(CInput::ButtonKey(3, 1), 7u);
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    EXPECT_EQ(CInput::SysKeyModifiers(), U64(5) << 60);
    EXPECT_EQ(CInput::SysKeyCode(6), 40u);
    // The keyboard reports again: it is a new device, linked to player 0 again.
    Attach("K");
    EXPECT_NE(CInput::Player(0)->LinkedDevice(SlotKeyboard), nullptr);
}

TEST_F(Config, RememberedDevicesReturnByNameWithTheirLinks)
{
    // The pad stands in the attached list of the file and "never" in the remembered one; both end
    // up remembered. After the pad's shared fields come a blob length of 4, the four blob bytes
    // and a zeroed capability record.
    const CFileIO image = MapBytes().U32BE(1).Device(0xFFFFFFFF, 2, "pad", "Pad", "Maker")
                              .Raw({0, 0, 0, 4, 1, 2, 3, 4}).Raw(std::vector<U08>(64, 0))
                              .U32BE(1).Device(0xFFFFFFFE, 1, "never")
                              .Player(0xFFFFFFFE, 0, 0xFFFFFFFF).Player(0, 0, 0x12345678).Player().Player()
                              .Player().Player().Player().Player().Tail().Image();
    SetInputLog(true);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadMap(image), "");
    const std::string log = ::testing::internal::GetCapturedStderr();
    SetInputLog(false);
    // Devices are logged in file order and links in slot order, so slot 0's device comes before
    // slot 2's. Player 2's link, which matches no index, logs nothing.
    EXPECT_EQ(log, "  LOADED DEVICE $FFFFFFFF [ Maker | Pad ]\n  LOADED DEVICE $FFFFFFFE [ m | d ]\n"
                   "    LINK DEVICE $FFFFFFFE to Player #1\n    LINK DEVICE $FFFFFFFF to Player #1\n");
    CInputDevice* pad = CInput::FindRememberedDevice_(0xFFFFFFFF);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->ButtonCapCount() + pad->ValueCapCount(), 0u); // not our parser's blob
    EXPECT_EQ(CInput::Player(1)->LinkedDevice(2), pad);
    EXPECT_EQ(CInput::Player(1)->LinkedDevice(0), CInput::FindRememberedDevice_(0xFFFFFFFE));
    EXPECT_EQ(CInput::Player(2)->LinkedDevice(2), nullptr); // names no device

    // The pad reports under a handle of this run: it joins the attached list with its links.
    const U32 handle = AddDevice(2, "pad", PlatHidParser::MakeBlob(HidDescriptors::Pad8, sizeof HidDescriptors::Pad8));
    Push(HidRecord(handle, {0, 128, 128, 128, 128, 8, 1, 0}));
    CInput::Update();
    EXPECT_EQ(CInput::AttachedCount(), 1u);
    // The new handle leads to the same object as before the report: the device was matched by its
    // name and moved between the lists, which is why player 1's link still holds.
    EXPECT_EQ(CInput::FindDevice_(handle), pad);
    EXPECT_EQ(CInput::RememberedCount(), 1u);
    EXPECT_EQ(CInput::Button(0, 1), 0); // unmapped, and its reports change nothing
    EXPECT_EQ(CInput::Key(160, 1), 0);

    // The device that never reported is written into the next map with its link.
    const CFileIO next = SaveMap();
    // The link is removed after the save, so finding it again after the load proves that it came
    // from the image.
    CInput::Player(1)->UnlinkDevice(0);
    ASSERT_EQ(LoadMap(next), "");
    ASSERT_NE(CInput::Player(1)->LinkedDevice(0), nullptr);
    EXPECT_EQ(CInput::Player(1)->LinkedDevice(0)->Name(), "never");
}

TEST_F(Config, CraftedCapabilityCountsAreNotTrusted)
{
    // Our own pad's blob with a capability record claiming 60000 of each.
    std::vector<U08> caps(64, 0);
    // The record's 16-bit fields are low byte first, unlike the integers of the map around it:
    // 0x60 then 0xEA is 0xEA60, which is 60000.
    caps[46] = caps[48] = 0x60;
    caps[47] = caps[49] = 0xEA;
    const std::vector<U08> blob = PlatHidParser::MakeBlob(HidDescriptors::Pad8, sizeof HidDescriptors::Pad8);
    const CFileIO image = MapBytes().U32BE(1).Device(0xFFFFFFFF, 2, "pad").U32BE(U32(blob.size())).Raw(blob).Raw(caps)
                              .U32BE(0).Player().Player().Player().Player().Player().Player().Player().Player()
                              .Tail().Image();
    ASSERT_EQ(LoadMap(image), "");
    CInputDevice* pad = CInput::RememberedDevice(0);
    // The counts 1 and 5 follow from the preparsed blob, not from the 60000 in the record beside
    // it.
    EXPECT_EQ(pad->ButtonCapCount(), 1u);
    EXPECT_EQ(pad->ValueCapCount(), 5u);
    // It reads its reports once it is attached, and writes its record back as it was read.
    const U32 handle = AddDevice(2, "pad", blob);
    Push(HidRecord(handle, {0, 255, 128, 128, 128, 8, 1, 0}));
    CInput::Update();
    // The axis byte 255 becomes 32767, the top of a signed 16-bit range, and the set button bit
    // shows as key 160.
    EXPECT_EQ(pad->KeyState(132).State(), 32767);
    EXPECT_EQ(pad->KeyState(160).IsDown(), 1);
    CFileIO record;
    pad->SaveTo(record);
    // The capability record is the last 64 bytes of a saved pad, so counting back from the end
    // finds it whatever the lengths of the name and blob.
    EXPECT_TRUE(std::equal(caps.begin(), caps.end(), record.GetBuffer().end() - 64));
}

TEST_F(Config, TheRememberedListSortsWithEqualIdsReversed)
{
    MapBytes map;
    // The values on both sides of 0x80000000 show that the order is unsigned: 0x7FFFFFFF (dev6)
    // comes before 0x80000001 (dev0). A signed comparison would put dev0 first.
    const U32 ids[] = {0x80000001, 7, 0xFFFF0000, 7, 0x00ABCDEF, 0x10, 0x7FFFFFFF, 0xFFFFFFFF};
    map.U32BE(8);
    for (U32 i = 0; i < 8; ++i)
        map.Device(ids[i], 0, "dev" + std::to_string(i));
    map.U32BE(0).Player().Player().Player().Player().Player().Player().Player().Player().Tail();
    ASSERT_EQ(LoadMap(map.Image()), "");
    std::vector<std::string> names;
    for (U32 i = 0; i < CInput::RememberedCount(); ++i)
        names.push_back(CInput::RememberedDevice(i)->Name());
    // dev1 and dev3 share id 7, and the one read later stands in front.
    EXPECT_EQ(names, (std::vector<std::string>{"dev3", "dev1", "dev5", "dev4", "dev6", "dev0", "dev2", "dev7"}));
    for (U32 id : ids)
        EXPECT_EQ(CInput::FindRememberedDevice_(id)->Id(), id);
    // 8 falls between the ids 7 and 0x10, so the search has to end without a match inside the
    // list, not just past its end.
    EXPECT_EQ(CInput::FindRememberedDevice_(8), nullptr);
}

TEST_F(Config, FailuresMessageByMessage)
{
    const std::string corrupt = "The file is either corrupt, or is empty.";
    const std::string pastEnd = "Trying to read past end of file!!";
    struct Row
    {
        const char* what;
        std::vector<U08> bytes;
        std::string map, profile;
    };
    // Both images are saved before any row is loaded, so no earlier load can change them. The
    // damaged variants are copies with a single byte altered.
    const std::vector<U08> profile = SaveProfile(1).GetBuffer();
    const std::vector<U08> map = SaveMap().GetBuffer();
    std::vector<U08> bundle = map;
    bundle[7] = 1;
    std::vector<U08> magic = map;
    magic[0] = 'X';
    // The rows fix the order of the checks. Up to 8 bytes the image counts as corrupt; with more,
    // the first eight bytes are compared before the rest of the header is read. So 9 bytes with
    // type 0xFE run past the end as a map but are refused as a profile.
    const Row rows[] = {
        {"empty", {}, corrupt, corrupt},
        {"8 bytes", {'Q', 'U', 'I', 'L', 'M', 0xFE, 0, 0}, corrupt, corrupt},
        {"9 bytes", {'Q', 'U', 'I', 'L', 'M', 0xFE, 0, 0, 0}, pastEnd, "Data is not a QUILM Button Profile (*.xbp) file."},
        {"63 bytes of a profile", std::vector<U08>(profile.begin(), profile.begin() + 63),
         "Data is not a QUILM Device Map (*.xdq) file.", pastEnd},
        {"a profile", profile, "Data is not a QUILM Device Map (*.xdq) file.", ""},
        {"a map", map, "", "Data is not a QUILM Button Profile (*.xbp) file."},
        {"a bundle header", bundle, "Data is not a QUILM Device Map (*.xdq) file.",
         "Data is not a QUILM Button Profile (*.xbp) file."},
        {"another magic", magic, "Data is not a QUILM Device Map (*.xdq) file.",
         "Data is not a QUILM Button Profile (*.xbp) file."},
        {"a map cut in its players", std::vector<U08>(map.begin(), map.begin() + 500), pastEnd, "Data is not a QUILM Button Profile (*.xbp) file."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CFileIO image;
        image.SetBytes(r.bytes);
        EXPECT_EQ(LoadMap(image), r.map);
        EXPECT_EQ(LoadProfile(image, 3), r.profile);
    }

    // Without the pass-on flag the failure is dropped.
    CFileIO image;
    image.SetBytes(profile);
    {
        // No expectation is needed, because an exception that left this call would fail the test.
        CanThrowScope scope;
        (void)CInput::LoadDeviceMap_(image, false);
    }
}

TEST_F(Config, WhatAFailedReadLeavesBehind)
{
    // A refused header changes nothing.
    Attach("K");
    CInput::SetSysKey(0, 14, 1);
    CFileIO profile = SaveProfile(1);
    EXPECT_NE(LoadMap(profile), "");
    EXPECT_EQ(CInput::AttachedCount(), 1u);
    EXPECT_NE(CInput::Player(0)->LinkedDevice(SlotKeyboard), nullptr);

    // Failing in the second device record: links gone, devices gone, the first one remembered.
    const std::vector<U08> cut = MapBytes().U32BE(2).Device(5, 1, "first").U32BE(6).Byte(1).Text("sec").Bytes();
    CFileIO image;
    image.SetBytes(cut);
    // The second record ends after its name, so the read stops at the missing description and that
    // device is not kept. The system keys come last in the file and so still hold their earlier
    // values.
    EXPECT_EQ(LoadMap(image), "Trying to read past end of file!!");
    EXPECT_EQ(CInput::Player(0)->LinkedDevice(SlotKeyboard), nullptr);
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    ASSERT_EQ(CInput::RememberedCount(), 1u);
    EXPECT_EQ(CInput::RememberedDevice(0)->Name(), "first");
    EXPECT_EQ(CInput::SysKeyCode(0), 14u);

    // Failing in player 3's block: players 1 and 2 read, player 3 partly, the rest unlinked.
    CInput::SetButtonKey(3, 31, 50);
    CInput::SetButtonKey(5, 0, 60);
    std::vector<U08> players = MapBytes().U32BE(1).Device(9, 0, "m").U32BE(0).Player(9).Player(0, 0, 9).Bytes();
    // Ten bytes of 1 fill only buttons 0 to 9 of player 3. Button 0 therefore reads 1, while
    // button 31 keeps the key 50 set above: values are stored as they are read, not after a whole
    // block.
    players.insert(players.end(), 10, 1);
    image.SetBytes(players);
    EXPECT_EQ(LoadMap(image), "Trying to read past end of file!!");
    EXPECT_NE(CInput::Player(1)->LinkedDevice(0), nullptr);
    EXPECT_NE(CInput::Player(2)->LinkedDevice(2), nullptr);
    EXPECT_EQ(CInput::ButtonKey(0, 3), 1u);
    EXPECT_EQ(CInput::ButtonKey(31, 3), 50u);
    EXPECT_EQ(CInput::ButtonKey(0, 5), 60u);
    EXPECT_EQ(CInput::SysKeyCode(0), 14u);

    // Failing in the system keys: the modifier word and the keys read before it are kept.
    std::vector<U08> keys = MapBytes().U32BE(0).U32BE(0).Player().Player().Player().Player().Player().Player()
                                .Player().Player().Tail(99, 20).Bytes();
    // Cutting 28 of the tail's 40 bytes leaves 12: the modifier word and one key code. System key
    // 0 becomes 20 and system key 1 keeps its 26.
    keys.resize(keys.size() - 28);
    image.SetBytes(keys);
    EXPECT_EQ(LoadMap(image), "Trying to read past end of file!!");
    EXPECT_EQ(CInput::SysKeyModifiers(), 99u);
    EXPECT_EQ(CInput::SysKeyCode(0), 20u);
    EXPECT_EQ(CInput::SysKeyCode(1), 26u);

    // A preparsed block longer than the image fails before it is made; a negative count reads
    // no records.
    image.SetBytes(MapBytes().U32BE(1).Device(1, 2, "pad").U32BE(0x7FFFFFF0).Bytes());
    EXPECT_EQ(LoadMap(image), "Trying to read past end of file!!");
    // As signed numbers, 0x80000000 and 0xFFFFFFFF are below zero, so both lists are read as empty
    // and the players follow directly after the two counts.
    image.SetBytes(MapBytes().U32BE(0x80000000).U32BE(0xFFFFFFFF).Player().Player().Player().Player().Player()
                       .Player().Player().Player().Tail().Bytes());
    EXPECT_EQ(LoadMap(image), "");
    EXPECT_EQ(CInput::RememberedCount(), 0u);

    // A description of 600 bytes comes back cut to 512; a long name stays whole.
    image.SetBytes(MapBytes().U32BE(1).Device(1, 7, std::string(900, 'n'), std::string(600, 'd')).U32BE(0).Player()
                       .Player().Player().Player().Player().Player().Player().Player().Tail().Bytes());
    // Success shows that all 600 bytes were consumed although 512 are kept, as the fields behind
    // them would otherwise be misread. Kind 7 is accepted and, unlike kind 2, has no preparsed
    // data after its strings.
    EXPECT_EQ(LoadMap(image), "");
    EXPECT_EQ(CInput::RememberedDevice(0)->Description(), std::string(512, 'd'));
    EXPECT_EQ(CInput::RememberedDevice(0)->Name(), std::string(900, 'n'));
}

TEST_F(Config, FileOperationsShowTheirFailuresAndIgnoreMissingFiles)
{
    TempFolder folder;
    CInput::SetSysKey(0, 14, 0);
    ::testing::internal::CaptureStderr();
    CInput::LoadDeviceMap(folder.File("missing.xdq"));
    CInput::LoadButtonProfileFile(folder.File("missing.xbp"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CInput::SysKeyCode(0), 14u);

    ::testing::internal::CaptureStderr();
    // An empty name, a folder that does not exist and a file of only five bytes each fail in their
    // own way. These calls print the error instead of throwing, so the test goes on and looks for
    // all the messages in one capture.
    CInput::SaveDeviceMap("");
    CInput::SaveButtonProfile(folder.File("no/such/folder.xbp"), 1);
    folder.Put("bad.xdq", "QUILM");
    CInput::LoadDeviceMap(folder.File("bad.xdq"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Input Configuration Error"), std::string::npos);
    EXPECT_NE(log.find("Empty Filename"), std::string::npos);
    EXPECT_NE(log.find("Could not create \"" + folder.File("no/such/folder.xbp") + "\"."), std::string::npos);
    EXPECT_NE(log.find("The file is either corrupt, or is empty."), std::string::npos);

    CInput::SetButtonKey(1, 4, 44);
    CInput::SaveButtonProfile(folder.File("p.xbp"), 1);
    EXPECT_EQ(folder.Contents("p.xbp").size(), 288u);
    // Player 8 is the last one a map has a block for; the mapping of button 4 to key 44 reaches it
    // from player 1's file.
    CInput::LoadButtonProfileFile(folder.File("p.xbp"), 8);
    EXPECT_EQ(CInput::ButtonKey(4, 8), 44u);
}

TEST_F(Config, TheMapSavedAtExitIsReadAtTheNextStart)
{
    const U32 pad = Attach("pad", 2);
    const U32 mouse = Attach("mouse", 0);
    // The capture target is set before the press is pushed, so the pad's next report links it to
    // player 6 in slot 2 and the capture becomes idle again.
    CInput::SetCaptureTarget(6, 2);
    Push(HidRecord(pad, {0, 128, 128, 128, 128, 8, 1, 0}));
    CInput::Update();
    ASSERT_TRUE(CInput::IsCaptureIdle());
    CInput::SetButtonKey(6, 0, 160);
    CInput::SetSysKey(7, 100, 2);
    // Exit writes the map, so links and keys must be set before this call to be found after Init.
    CInput::Exit();
    ASSERT_TRUE(FileExists(CInput::DeviceMapFileName()));

    ASSERT_EQ(CInput::Init(1), 0);
    EXPECT_EQ(CInput::RememberedCount(), 2u);
    EXPECT_EQ(CInput::ButtonKey(0, 6), 160u);
    EXPECT_EQ(CInput::SysKeyCode(7), 100u);
    // The pad's first report brings it back, HID description, links and all.
    Push(HidRecord(pad, {0, 128, 128, 128, 128, 8, 1, 0}));
    // The report arrives under the same handle, but the restarted CInput knows the pad only from
    // the map. Button 0 reads 1 only if the link to player 6, the mapping to key 160 and the pad's
    // report description all came back. The mouse sends nothing and stays remembered, which leaves
    // one attached device.
    CInput::Update();
    EXPECT_EQ(CInput::AttachedCount(), 1u);
    EXPECT_EQ(CInput::Button(0, 6), 1);
    EXPECT_EQ(CInput::ButtonState(0, 6), CKeyState::Pressed);
    (void)mouse;
}
