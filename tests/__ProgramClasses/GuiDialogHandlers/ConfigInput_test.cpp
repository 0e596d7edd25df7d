// The input configuration window on the headless GUI with the program's own markup, over the
// input's scripted source: its paths and tab strip, the opening's snapshot and check boxes, and
// each tick's events as the router delivers them, with clicks raised as the tags' input raises
// them and keys pressed on scripted keyboards.
#include "ConfigInputFixture.h"

#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace ConfigInputTest;
using namespace DialogTest;

TEST_F(ConfigInput, StartUpBuildsEveryPathAndTagByIndex)
{
    EXPECT_EQ(H::DevicePaths.size(), 24u);
    EXPECT_EQ(H::DeviceTextTags.size(), 24u);
    EXPECT_EQ(H::ButtonPaths.size(), 256u);
    EXPECT_EQ(H::ButtonTextTags.size(), 256u);
    EXPECT_EQ(H::ButtonLabelTags.size(), 256u);
    EXPECT_EQ(H::TabCommandPaths.size(), 48u);
    EXPECT_EQ(H::SysKeyTextTags.size(), 8u);
    EXPECT_EQ(H::DevicePaths[0], "config_input.P1.dev_mouse");
    EXPECT_EQ(H::DevicePaths[23], "config_input.P8.dev_gamepad");
    EXPECT_EQ(H::ButtonPaths[10], "config_input.P1.in0A");
    EXPECT_EQ(H::ButtonPaths[31], "config_input.P1.in1F");
    EXPECT_EQ(H::ButtonPaths[32], "config_input.P2.in00");
    EXPECT_EQ(H::TabCommandPaths[0], "config_input.P1.configall");
    EXPECT_EQ(H::TabCommandPaths[5], "config_input.P1.paste");
    EXPECT_EQ(H::TabCommandPaths[47], "config_input.P8.paste");
    EXPECT_EQ(H::SysKeyPaths, (std::vector<std::string>{"config_input.GL.in00", "config_input.GL.in01",
                                                        "config_input.GL.in02", "config_input.GL.in03",
                                                        "config_input.GL.in04", "config_input.GL.in05",
                                                        "config_input.GL.in06", "config_input.GL.in07"}));
    EXPECT_EQ(H::GlobalCommandPaths, (std::vector<std::string>{"config_input.GL.save", "config_input.GL.load"}));
    EXPECT_EQ(H::ResetPath, "config_input.GL.reset");
    // The built-in markup holds every tag, each a text.
    EXPECT_EQ(H::ButtonLabelTags[255].Get(), CRavenGUI::FindTag("config_input.P8.lb1F.text").Get());
    EXPECT_EQ(H::ButtonTextTags[42].Get(), CRavenGUI::FindTag("config_input.P2.in0A.text").Get());
    for (const auto* tags : {&H::DeviceTextTags, &H::ButtonTextTags, &H::ButtonLabelTags, &H::SysKeyTextTags})
        for (const Sx<IQtmlTag>& tag : *tags)
            ASSERT_TRUE(tag && tag->IsTtext());
    // Every event path the handler polls names a tag of the window.
    for (const auto* paths : {&H::DevicePaths, &H::ButtonPaths, &H::TabCommandPaths, &H::SysKeyPaths,
                              &H::GlobalCommandPaths})
        for (const std::string& path : *paths)
            EXPECT_TRUE(CRavenGUI::FindTag(path)) << path;

    // Nine tabs, the first in the current language, selected.
    ASSERT_TRUE(H::TabsListTag && H::TabsListTag->IsTmulti());
    ASSERT_EQ(H::TabItems->CountEntries(), 9u);
    EXPECT_EQ(Names(H::TabItems), (std::vector<std::string>{"Global", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}));
    EXPECT_EQ(Rows(H::TabsListTag), 9u);
    EXPECT_EQ(H::TabsListTag->GetState(), 0);

    // A second start-up rebuilds: the same sizes, a new model of nine items.
    const UList* first = H::TabItems.Get();
    H::HConfigInput();
    EXPECT_EQ(H::ButtonPaths.size(), 256u);
    EXPECT_EQ(H::GlobalCommandPaths.size(), 2u);
    EXPECT_NE(H::TabItems.Get(), first);
    EXPECT_EQ(H::TabItems->CountEntries(), 9u);
    EXPECT_EQ(Rows(H::TabsListTag), 9u);
}

TEST_F(ConfigInput, WithoutTheWindowsTagsTheVectorsKeepTheirSizesAndNothingIsTouched)
{
    H::Shutdown();
    Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + GuiTest::Caption + GuiTest::Windows));
    testing::internal::CaptureStderr();
    H::HConfigInput();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // no box
    EXPECT_EQ(H::DeviceTextTags.size(), 24u);
    EXPECT_EQ(H::ButtonTextTags.size(), 256u);
    EXPECT_EQ(H::ButtonLabelTags.size(), 256u);
    EXPECT_EQ(H::SysKeyTextTags.size(), 8u);
    EXPECT_FALSE(H::DeviceTextTags[0] || H::ButtonLabelTags[255] || H::SysKeyTextTags[7] || H::TabsListTag);
    EXPECT_EQ(H::TabItems->CountEntries(), 9u);
    EXPECT_EQ(Names(H::TabItems)[0], "LOOKUP_ERROR"); // no language holds the key
    // Opening, ticking and shutting down pass over the missing tags.
    (void)CRavenGUI::SetGuiState(3, 4);
    Open();
    EXPECT_TRUE(H::IsOpen);
    EXPECT_EQ(CRavenGUI::GetGuiState(3), 0);
    Tick(); // a device box without a tag: nothing to write
    H::Shutdown();
}

TEST_F(ConfigInput, ShutDownWhileOpenReleasesOnlyTheTabs)
{
    Open();
    H::Shutdown();
    EXPECT_EQ(Rows(H::TabsListTag), 0u);
    EXPECT_TRUE(WindowOpen("config_input"));
    EXPECT_TRUE(H::IsOpen);
    EXPECT_EQ(H::TabItems->CountEntries(), 9u);
    EXPECT_EQ(H::DevicePaths.size(), 24u);
    H::HConfigInput(); // bound again for the tear-down's release
}

TEST_F(ConfigInput, OpeningPreparesOnceAndShowsTheModifiersOnTheCheckBoxes)
{
    // Alt of system key 1 and Shift of system key 7.
    CInput::SetSysKeyModifiers((1ull << 5) | (1ull << 21));
    Page(3); // closed: nothing happens
    EXPECT_FALSE(H::IsOpen);
    H::TabsListTag->SetState(3);
    (void)CRavenGUI::SetGuiState(3, 3);
    Open();
    EXPECT_TRUE(WindowOpen("config_input"));
    EXPECT_EQ(CRavenGUI::GetGuiState(3), 0);
    EXPECT_EQ(H::TabsListTag->GetState(), 0);
    EXPECT_EQ(H::SavedSysKeyModifiers, (1ull << 5) | (1ull << 21));
    EXPECT_EQ(CRavenGUI::GetGuiBitRegister(3), (std::vector<U32>{(1u << 5) | (1u << 21), 0}));
    std::vector<S32> ticked;
    for (S32 bit = 0; bit < 24; ++bit)
        if (CRavenGUI::GetGuiBit(3, bit))
            ticked.push_back(bit);
    EXPECT_EQ(ticked, (std::vector<S32>{5, 21}));
    const std::vector<U08> snapshot = H::SavedConfig.GetBuffer();
    EXPECT_GT(snapshot.size(), 64u);

    // A second request, of any id, prepares nothing and opens no second window.
    CInput::SetSysKeyModifiers(0);
    Page(2);
    EXPECT_FALSE(H::Show(InputRequest, true));
    EXPECT_FALSE(H::Show(0x12345678, true));
    EXPECT_FALSE(H::Show(InputRequest, false));
    EXPECT_EQ(H::SavedSysKeyModifiers, (1ull << 5) | (1ull << 21));
    EXPECT_EQ(H::SavedConfig.GetBuffer(), snapshot);
    EXPECT_EQ(CRavenGUI::CountWindows(), 2u); // main and this one
    EXPECT_EQ(CRavenGUI::GetGuiState(3), 2);

    // Closed on a player page, it opens again on the Global page.
    Tick("config_input.ok");
    EXPECT_FALSE(WindowOpen("config_input"));
    EXPECT_FALSE(H::Show(InputRequest, true));
    EXPECT_EQ(H::TabsListTag->GetState(), 0);
    EXPECT_EQ(CRavenGUI::GetGuiState(3), 0);
}

TEST_F(ConfigInput, TheTabStripPicksThePageInTheSameTick)
{
    Open();
    Page(5);
    EXPECT_EQ(CRavenGUI::GetGuiState(3), 5);
    const Sx<IQtmlTag> p5 = CRavenGUI::FindTag("config_input.P5");
    ASSERT_TRUE(p5 && p5->IsTif());
    EXPECT_TRUE(p5->Visible());
}

TEST_F(ConfigInput, ADeviceCaptureLinksTheKeyboardOrTimesOut)
{
    Open();
    Page(2);
    const Sx<IQtmlTag> box = BoxText(".P2.dev_keyboard");
    EXPECT_EQ(TextOf(box), "(Click Here to Configure)");
    EXPECT_EQ(box->forcedVisualState, 1);
    Tick(Box(".P2.dev_keyboard"));
    EXPECT_EQ(TextOf(box), "(4) Press any key on your Keyboard...");
    EXPECT_EQ(box->forcedVisualState, 3);
    EXPECT_EQ(CInput::CaptureTarget(), 2);
    // While it runs, the other device boxes take no click: the event stays pending.
    Tick(Box(".P2.dev_mouse"));
    EXPECT_EQ(H::DeviceCaptureSlot, 1);
    EXPECT_TRUE(CRavenGUI::IsGuiEvent(Box(".P2.dev_mouse"), "click"));
    // A key on the keyboard links it: the capture ends in that tick, the name shows from the next.
    TapIn(kb, VkA);
    EXPECT_FALSE(H::DeviceCaptureTag);
    EXPECT_EQ(CInput::CaptureTarget(), 0);
    const std::string name = CInput::LinkedDeviceName(2, 1);
    ASSERT_NE(name, "NULL");
    EXPECT_EQ(name.substr(8), ": Test Keyboard");
    EXPECT_EQ(TextOf(box), "(4) Press any key on your Keyboard...");
    Tick();
    EXPECT_EQ(TextOf(box), name);
    EXPECT_EQ(box->forcedVisualState, 0);

    // A right click unlinks, shown in the same tick.
    Tick(Box(".P2.dev_keyboard"), "rclick");
    EXPECT_EQ(CInput::LinkedDeviceName(2, 1), "NULL");
    EXPECT_EQ(TextOf(box), "(Click Here to Configure)");
    EXPECT_EQ(box->forcedVisualState, 1);

    // No device: the prompt counts down a second per number and ends on the 241st tick.
    const Sx<IQtmlTag> mouse = BoxText(".P2.dev_mouse");
    Tick(Box(".P2.dev_mouse"));
    // The number shown on each tick from the click on, as runs of equal numbers.
    std::vector<std::pair<std::string, int>> runs;
    for (int t = 0; t < 240; ++t) {
        if (t > 0)
            Tick();
        const std::string shown = TextOf(mouse).substr(0, 3);
        if (runs.empty() || runs.back().first != shown)
            runs.emplace_back(shown, 0);
        ++runs.back().second;
    }
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, int>>{{"(4)", 60}, {"(3)", 60}, {"(2)", 60}, {"(1)", 60}}));
    EXPECT_TRUE(H::DeviceCaptureTag);
    Tick();
    EXPECT_FALSE(H::DeviceCaptureTag);
    EXPECT_EQ(CInput::CaptureTarget(), 0);
    EXPECT_EQ(TextOf(mouse), "(1) Click your Mouse outside this box...");
    Tick();
    EXPECT_EQ(TextOf(mouse), "(Click Here to Configure)");
    EXPECT_EQ(CInput::LinkedDeviceName(2, 0), "NULL");
}
TEST_F(ConfigInput, AButtonTakesTheNextKeyPressedOnThePlayersDevices)
{
    Open();
    Page(1);
    const Sx<IQtmlTag> a = BoxText(".P1.in06"), label = CRavenGUI::FindTag("config_input.P1.lb06.text");
    EXPECT_EQ(TextOf(a), "(Click to Set)");
    EXPECT_EQ(a->forcedVisualState, 2);
    Tick(Box(".P1.in06"));
    EXPECT_EQ(TextOf(a), "(4) Press...");
    EXPECT_EQ(a->forcedVisualState, 3);
    // While it runs, the button boxes take no click and no right click.
    CInput::SetButtonKey(1, 7, 60);
    Tick(Box(".P1.in07"));
    EXPECT_TRUE(CRavenGUI::IsGuiEvent(Box(".P1.in07"), "click"));
    Tick(Box(".P1.in07"), "rclick");
    EXPECT_TRUE(CRavenGUI::IsGuiEvent(Box(".P1.in07"), "rclick"));
    EXPECT_EQ(H::ButtonCaptureButton, 6);
    EXPECT_EQ(CInput::ButtonKey(7, 1), 60u);
    EXPECT_EQ(TextOf(a), "(4) Press...");

    // The key links the keyboard to the player and goes to the button; the name shows next tick.
    TapIn(kb, VkA);
    EXPECT_FALSE(H::ButtonCaptureTag);
    EXPECT_EQ(CInput::KeyName(CInput::ButtonKey(6, 1)), "A Key");
    EXPECT_EQ(CInput::CaptureTarget(), 0);
    Tick();
    EXPECT_EQ(TextOf(a), "A Key");
    EXPECT_EQ(a->forcedVisualState, 1);

    // Its label is red while the player holds it.
    EXPECT_EQ(label->forcedVisualState, 0);
    Key(kb, VkA, true);
    Tick();
    EXPECT_EQ(label->forcedVisualState, 1);
    Tick(Box(".P1.in08")); // and during a capture
    Tick();
    EXPECT_EQ(label->forcedVisualState, 1);
    Key(kb, VkA, false);
    Tick();
    EXPECT_EQ(label->forcedVisualState, 0);
    // Device boxes still take clicks during a button capture.
    Tick(Box(".P1.dev_mouse"));
    EXPECT_TRUE(H::DeviceCaptureTag);
    // The button capture times out after 240 ticks, leaving the box as it was.
    for (int t = 0; t < 240; ++t)
        Tick();
    EXPECT_FALSE(H::ButtonCaptureTag);
    EXPECT_EQ(TextOf(BoxText(".P1.in08")), "(Click to Set)");

    // A right click clears the key, shown in the same tick.
    Tick(Box(".P1.in06"), "rclick");
    EXPECT_EQ(CInput::ButtonKey(6, 1), 255u);
    EXPECT_EQ(TextOf(a), "(Click to Set)");
    EXPECT_EQ(a->forcedVisualState, 2);
}

TEST_F(ConfigInput, ATickRewritesOnlyTheBoxesWhoseTextOrStateChanged)
{
    Open();
    Page(1);
    const Sx<IQtmlTag> a = BoxText(".P1.in06"), device = BoxText(".P1.dev_keyboard");
    for (const Sx<IQtmlTag>& box : {a, device})
        box->changed = false;
    Tick();
    EXPECT_FALSE(a->changed);
    EXPECT_FALSE(device->changed);
    EXPECT_EQ(TextOf(a), "(Click to Set)");
    // A new key: the next tick writes its name and state.
    CInput::SetButtonKey(1, 6, 60);
    Tick();
    EXPECT_TRUE(a->changed);
    EXPECT_EQ(TextOf(a), CInput::KeyName(60));
    EXPECT_EQ(a->forcedVisualState, 1);
    // A text written by another hand is put back.
    a->changed = false;
    (void)a->SetTextProperty("text", QtmlText(std::string("other")));
    a->changed = false;
    Tick();
    EXPECT_TRUE(a->changed);
    EXPECT_EQ(TextOf(a), CInput::KeyName(60));
}

TEST_F(ConfigInput, ConfigureAllAsksForTheButtonsInOrderAndNeverTimesOut)
{
    Open();
    Page(1);
    Tick(Box(".P1.configall"));
    for (int t = 0; t < 300; ++t)
        Tick();
    EXPECT_EQ(TextOf(BoxText(".P1.in00")), "Press...");
    // 32 keys: A to Z, then 0 to 5.
    std::vector<U16> keys;
    for (U16 vk = 0x41; vk <= 0x5A; ++vk)
        keys.push_back(vk);
    for (U16 vk = 0x30; vk <= 0x35; ++vk)
        keys.push_back(vk);
    for (std::size_t step = 0; step < 32; ++step) {
        SCOPED_TRACE(step);
        const S32 b = H::ConfigureAllOrder[step];
        const Sx<IQtmlTag> box = BoxText(".P1.in" + IntToHexText(U32(b), 2));
        EXPECT_EQ(TextOf(box), "Press...");
        EXPECT_EQ(box->forcedVisualState, 3);
        TapIn(kb, keys[step]);
        EXPECT_EQ(CInput::KeyName(CInput::ButtonKey(U32(b), 1)), std::string(1, char(keys[step])) + " Key");
        Tick();
    }
    EXPECT_EQ(H::ConfigureAllStep, -1);
    EXPECT_FALSE(H::ButtonCaptureTag);
    for (U32 b = 0; b < 32; ++b)
        EXPECT_NE(TextOf(H::ButtonTextTags[b]), "Press...") << b;
}

TEST_F(ConfigInput, CancelOkApplyAndClearAllStopConfigureAll)
{
    for (const char* stop : {".cancel", ".ok", ".apply", ".P1.clearall"}) {
        SCOPED_TRACE(stop);
        if (!H::IsOpen)
            Open();
        Page(1);
        Tick(Box(".P1.configall"));
        TapIn(kb, VkA);
        Tick(Box(stop));
        Tick();
        EXPECT_EQ(H::ConfigureAllStep, -1);
        EXPECT_FALSE(H::ButtonCaptureTag);
        EXPECT_EQ(CInput::CaptureTarget(), 0);
        if (!H::IsOpen)
            Open();
        Page(1);
        for (U32 b = 0; b < 32; ++b)
            EXPECT_NE(TextOf(H::ButtonTextTags[b]), "Press...") << b;
    }
}

TEST_F(ConfigInput, ClearAllClearsThePageAndEndsAnyButtonCapture)
{
    GiveKeys(2, 100);
    GiveKeys(3, 100);
    Open();
    Page(3);
    Tick(Box(".P3.in04"));
    Page(2);
    Tick(Box(".P2.clearall"));
    EXPECT_FALSE(H::ButtonCaptureTag);
    EXPECT_EQ(CInput::CaptureTarget(), 0);
    ExpectNoKeys(2);
    ExpectKeys(3, 100);
    Tick();
    EXPECT_EQ(TextOf(BoxText(".P2.in1F")), "(Click to Set)");
}

TEST_F(ConfigInput, CopyOnePlayerAndPasteOntoAnotherThroughTheClipboard)
{
    GiveKeys(1, 60);
    Open();
    Page(1);
    Tick(Box(".P1.copy"));
    std::vector<U08> block;
    ASSERT_TRUE(PlatClipboardGet(ClipboardBlobFormat, block));
    ASSERT_EQ(block.size(), 288u + 4);
    EXPECT_EQ(std::vector<U08>(block.end() - 4, block.end()), (std::vector<U08>{0xD2, 0x04, 0, 0}));
    EXPECT_TRUE(H::ClipboardFile.GetBuffer().empty());
    Page(3);
    Tick(Box(".P3.paste"));
    ExpectKeys(3, 60);
    EXPECT_TRUE(H::ClipboardFile.GetBuffer().empty());

    // Text, another kind, or a block too short for its tag: nothing changes, nothing is shown.
    std::vector<std::vector<U08>> withTag = {block, {1, 2, 3}};
    withTag[0][block.size() - 4] = 0xD3;
    const std::vector<std::pair<std::string, std::vector<U08>>> foreign = {
        {std::string(PlatClipText), {'h', 'i'}},
        {std::string(ClipboardBlobFormat), withTag[0]},
        {std::string(ClipboardBlobFormat), withTag[1]}};
    for (const auto& [format, bytes] : foreign) {
        SCOPED_TRACE(bytes.size());
        CInput::ClearButtonKey(4, 0);
        PlatClipboardSet({{format, bytes}});
        testing::internal::CaptureStderr();
        Page(4);
        Tick(Box(".P4.paste"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ExpectNoKeys(4);
    }
}

TEST_F(ConfigInput, ASystemKeyTakesTheModifiersOfItsRowsCheckBoxes)
{
    Open();
    (void)CRavenGUI::SetGuiBit(3, 3 * 2 + 1, 1); // "C" of row 2 only
    const Sx<IQtmlTag> box = BoxText(".GL.in02");
    EXPECT_EQ(TextOf(box), "(Click to Set)");
    Tick(Box(".GL.in02"));
    EXPECT_EQ(TextOf(box), "(4) Press...");
    EXPECT_EQ(box->forcedVisualState, 3);
    // F4 on a keyboard of player 0, to which the first active keyboard is linked by itself.
    Key(kb, VkF4, true);
    Tick();
    EXPECT_FALSE(H::SysKeyCaptureTag);
    EXPECT_EQ(CInput::KeyName(CInput::SysKeyCode(2)), "F4 Key");
    EXPECT_EQ((CInput::SysKeyModifiers() >> 6) & 7, 2u);
    EXPECT_EQ(CInput::KeyState(CInput::SysKeyCode(2), 0), 0); // every key state reset
    Key(kb, VkF4, false);
    Tick();
    EXPECT_EQ(TextOf(box), "F4 Key");
    EXPECT_EQ(box->forcedVisualState, 1);
    // A right click unassigns the key; its modifiers stay.
    Tick(Box(".GL.in02"), "rclick");
    EXPECT_EQ(CInput::SysKeyCode(2), 255u);
    EXPECT_EQ((CInput::SysKeyModifiers() >> 6) & 7, 2u);
    EXPECT_EQ(TextOf(box), "(Click to Set)");
    EXPECT_EQ(box->forcedVisualState, 2);
}

TEST_F(ConfigInput, CancelRestoresTheOpeningsMapAndModifiersApplyMovesThem)
{
    CInput::SetButtonKey(2, 0, 30);
    CInput::SetSysKeyModifiers(0);
    Open();
    Page(2);
    Tick(Box(".P2.dev_keyboard"));
    TapIn(kb, VkA);
    ASSERT_NE(CInput::LinkedDeviceName(2, 1), "NULL");
    CInput::SetButtonKey(2, 0, 40);
    (void)CRavenGUI::SetGuiBit(3, 4, 1);
    Tick(Box(".cancel"));
    EXPECT_EQ(CInput::LinkedDeviceName(2, 1), "NULL");
    EXPECT_EQ(CInput::ButtonKey(0, 2), 30u);
    EXPECT_EQ(CInput::SysKeyModifiers(), 0u);
    EXPECT_FALSE(H::IsOpen);
    EXPECT_FALSE(WindowOpen("config_input"));
    EXPECT_TRUE(H::SavedConfig.GetBuffer().empty());
    // Closed, the handler does nothing.
    (void)H::ButtonTextTags[32]->SetTextProperty("text", QtmlText(std::string("x")));
    Tick();
    EXPECT_EQ(TextOf(H::ButtonTextTags[32]), "x");

    // Apply takes the check boxes at once and a new snapshot; a later Cancel returns to it.
    Open();
    (void)CRavenGUI::SetGuiBit(3, 4, 1);
    Tick(Box(".apply"));
    EXPECT_EQ(CInput::SysKeyModifiers(), 1u << 4);
    EXPECT_TRUE(H::IsOpen);
    CInput::SetButtonKey(2, 0, 50);
    (void)CRavenGUI::SetGuiBit(3, 5, 1);
    Tick(Box(".caption.close"));
    EXPECT_EQ(CInput::SysKeyModifiers(), 1u << 4);
    EXPECT_EQ(CInput::ButtonKey(0, 2), 30u);
    EXPECT_FALSE(H::IsOpen);
}

TEST_F(ConfigInput, ResetToDefaultsLeavesTheCheckBoxesWhichOkThenWrites)
{
    CInput::SetSysKeyModifiers(0);
    Open();
    (void)CRavenGUI::SetGuiBit(3, 0, 1);
    Tick(Box(".GL.reset"));
    EXPECT_EQ(CInput::SysKeyCode(1), 26u);
    EXPECT_EQ(CInput::SysKeyCode(4), 56u);
    EXPECT_EQ(CInput::SysKeyCode(5), 56u);
    EXPECT_EQ(CInput::SysKeyModifiers(), 1u << 14);
    EXPECT_EQ(CRavenGUI::GetGuiBitRegister(3), (std::vector<U32>{1, 0}));
    Tick();
    EXPECT_EQ(TextOf(BoxText(".GL.in01")), "F11 Key");
    Tick(Box(".ok"));
    EXPECT_EQ(CInput::SysKeyModifiers(), 1u);
    EXPECT_EQ(H::SavedSysKeyModifiers, 1u);
}

TEST_F(ConfigInput, SaveProfileWritesThePagesPlayerThroughTheSaveDialog)
{
    GiveKeys(4, 100);
    Open();
    Page(4);
    Tick(Box(".P4.save"));
    ASSERT_TRUE(WindowOpen("savefiledialog"));
    EXPECT_EQ(Caption(HSaveFile::S().captionText), "Save Button Profile");
    Tick("savefiledialog.cancel");
    Tick();
    EXPECT_FALSE(WindowOpen("savefiledialog"));
    EXPECT_FALSE(fs::exists(root + "/p4.xbp"));

    Tick(Box(".P4.save"));
    (void)HSaveFile::S().fileBox->SetStringProperty("text", "p4.xbp");
    Tick("savefiledialog.save");
    ASSERT_TRUE(fs::exists(root + "/p4.xbp"));
    EXPECT_EQ(fs::file_size(root + "/p4.xbp"), 288u);
    CInput::LoadButtonProfileFile(root + "/p4.xbp", 5);
    ExpectKeys(5, 100);
}

// Writes the whole map, then fails with half of it in the image.
void FailPartWay(CFileIO& image)
{
    {
        CanThrowScope scope;
        (void)CInput::SaveDeviceMap_(image, true);
    }
    image.GetBuffer().resize(image.GetBuffer().size() / 2);
    throw exception("The disk is full.");
}

TEST_F(ConfigInput, ASnapshotThatFailedPartWayLeavesCancelNothingToUndoButTheModifiers)
{
    Open();
    Page(1);
    Tick(Box(".P1.dev_keyboard"));
    TapIn(kb, VkA);
    Tick(Box(".ok"));
    const std::string linked = CInput::LinkedDeviceName(1, 1);
    ASSERT_NE(linked, "NULL");

    H::SetSnapshotWriter_(&FailPartWay);
    CInput::SetSysKeyModifiers(6);
    testing::internal::CaptureStderr();
    Open();
    EXPECT_TRUE(H::SavedConfig.GetBuffer().empty());
    CInput::SetSysKeyModifiers(1);
    Tick(Box(".cancel"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CInput::LinkedDeviceName(1, 1), linked);
    EXPECT_EQ(CInput::SysKeyModifiers(), 6u);
}
} // namespace

namespace
{
using namespace ConfigInputTest;

// A system key set in the window acts at once, and Cancel takes it back. A key that a capture
// takes acts as no system key, in the tick it is pressed (before and after the window's handling)
// as in the next. Exiting with the window open puts the configuration of the last Apply back, so
// the device map written at exit holds nothing unapplied.
TEST_F(ConfigInput, SystemKeysActAtOnceButNotAsCapturedKeysAndAreNotKeptUnappliedAtExit)
{
    constexpr U32 ExitKey = 0;
    CInput::ClearSysKey(ExitKey);
    CInput::SetButtonKey(1, 6, 30);
    Open();
    Tick(Box(".GL.in00"));
    TapIn(kb, VkA);
    const U32 a = CInput::SysKeyCode(ExitKey);
    ASSERT_EQ(CInput::KeyName(a), "A Key");
    Tick();
    TapIn(kb, VkA);
    EXPECT_EQ(CInput::KeyState(a, 0), 1);
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 1);
    Tick(Box(".cancel"));
    EXPECT_EQ(CInput::SysKeyCode(ExitKey), 255u);
    TapIn(kb, VkA);
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 0);

    Open();
    Tick(Box(".GL.in00"));
    TapIn(kb, VkA);
    ASSERT_EQ(CInput::SysKeyCode(ExitKey), a);
    Tick(Box(".apply"));
    TapIn(kb, VkA);
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 1);

    // Captured for a button, the exit key quits nothing.
    Page(1);
    Tick(Box(".P1.in06"));
    Tap(kb, VkA);
    CInput::Update();
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 0);
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
    CInput::SetEnabled(true);
    H::OnEvent();
    EXPECT_EQ(CInput::ButtonKey(6, 1), a);
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 0);
    Tick();
    TapIn(kb, VkA);
    EXPECT_EQ(CInput::SysKeyState(ExitKey), 1);

    // Unapplied at exit: the last Apply's configuration comes back.
    Page(0);
    Tick(Box(".GL.in01"));
    TapIn(kb, VkF4);
    ASSERT_EQ(CInput::KeyName(CInput::SysKeyCode(1)), "F4 Key");
    CInput::SetButtonKey(1, 6, 40);
    H::Shutdown();
    EXPECT_EQ(CInput::SysKeyCode(ExitKey), a);
    EXPECT_NE(CInput::KeyName(CInput::SysKeyCode(1)), "F4 Key");
    EXPECT_EQ(CInput::ButtonKey(6, 1), 30u);
    H::HConfigInput(); // bound again for the tear-down's release
}
} // namespace
