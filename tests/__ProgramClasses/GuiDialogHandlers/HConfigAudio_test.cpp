// The audio configuration dialog on the headless GUI with the program's own markup and the audio
// facade on ALSA's "null" device: the bars the volumes open at, what Apply, OK, Cancel and the
// caption's close button write to the facade and the settings, and the dialog without audio or
// without its bars. Clicks are raised as the tags' input raises them.
#include "__ProgramClasses/GuiDialogHandlers/BuiltInGuiFixture.h"

#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CMain.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigAudio.h"

#include <array>
#include <cmath>
#include <string>

namespace
{
using namespace CRavenGUI;

// Passed to Show as the opener on each tick; the dialog keeps it in OpenerId once it opens.
constexpr U32 MenuId = 0xD1F3A981;
// Equals 268435456, or 2^28, which is volume 1.0 in the stored unit. The bars run the other way:
// position 0 is full volume and Range is silence, so position = Range - volume * Range.
constexpr S32 Range = HConfigAudio::VolumeRange;
constexpr std::array<const char*, 3> Keys = {"Volume", "VolumeMusic", "VolumeSfx"};
// Outside 0..Range, so it cannot be mistaken for a volume. It stands both for "store nothing" in
// StartAudio and for "key absent" in Stored.
constexpr S32 Missing = -12345;

class AudioDialog : public DialogTest::BuiltInGui
{
protected:
    // Setup answers false on success, and the empty box text confirms that no error was reported.
    void SetUp() override
    {
        BuiltInGui::SetUp();
        StartBuiltIn();
        StartAudio(false);
        QtmlBoxes shown;
        EXPECT_FALSE(HConfigAudio::Setup());
        EXPECT_EQ(shown.Take(), "");
    }
    void TearDown() override
    {
        // The dialog's state is static and would carry over into the next test. The bar handles
        // are let go before the base fixture tears the GUI down.
        HConfigAudio::Showing = HConfigAudio::ClosePending = false;
        HConfigAudio::OpenerId = 0;
        for (Sx<IQtmlTag>* bar : {&HConfigAudio::BarGlobal, &HConfigAudio::BarMusic, &HConfigAudio::BarSfx})
            *bar = Sx<IQtmlTag>();
        CAudio::Exit();
        CMain::Settings().Clear();
        BuiltInGui::TearDown();
    }
    // Audio on the null device from a fresh settings store (with the stored volumes given), or
    // switched off.
    static void StartAudio(BIT disabled, S32 storedGlobal = Missing)
    {
        // SetUp has already started audio when a test calls this again, so the facade is closed
        // first. The settings must be in place before Init, which takes the device, the switch and
        // the stored volume from them.
        CAudio::Exit();
        CMain::Settings().Clear();
        CMain::Settings().SetString("Audio", "Device", "null");
        if (disabled)
            CMain::Settings().SetS32("Audio", "Disable", 1, 0);
        if (storedGlobal != Missing)
            CMain::Settings().SetS32("Audio", "Volume", storedGlobal, 0);
        CAudio::Init();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(CAudio::IsAvailable(), !disabled);
    }

    static Sx<IQtmlTag> Bar(U32 i)
    {
        static constexpr std::array<const char*, 3> Paths = {
            "config_audio.volume_global.bar", "config_audio.volume_music.bar", "config_audio.volume_sfx.bar"};
        return FindTag(Paths[i]);
    }
    static std::array<S32, 3> Positions()
    {
        return {Bar(0)->GetIntProperty("pos"), Bar(1)->GetIntProperty("pos"), Bar(2)->GetIntProperty("pos")};
    }
    // Moves the bars without raising an event, so the facade and settings stay as they are until a
    // later Tick delivers Apply or OK.
    static void Drag(const std::array<S32, 3>& positions)
    {
        for (U32 i = 0; i < 3; ++i)
            (void)Bar(i)->SetIntProperty("pos", positions[i]);
    }
    // An argument of -1 reads the volume and leaves it unchanged.
    static std::array<F64, 3> Volumes() { return {CAudio::Volume(-1), CAudio::VolumeMusic(-1), CAudio::VolumeSfx(-1)}; }
    static std::array<S32, 3> Stored()
    {
        std::array<S32, 3> out{};
        for (U32 i = 0; i < 3; ++i)
            out[i] = CMain::Settings().GetS32("Audio", Keys[i], Missing, 0);
        return out;
    }
    static BIT WindowOpen() { return FindTag("config_audio")->windowIndex >= 0; }

    // One tick as the router runs the dialog: its opener, then its events.
    static void Tick(const char* clicked = nullptr, BIT menuClicked = false)
    {
        if (clicked)
            RaiseOn(std::string("config_audio.") + clicked);
        Pass();
        EXPECT_FALSE(HConfigAudio::Show(MenuId, menuClicked));
        HConfigAudio::OnEvent();
    }
    static void Open()
    {
        Tick(nullptr, true);
        ASSERT_TRUE(HConfigAudio::Showing);
        ASSERT_TRUE(WindowOpen());
    }
};

TEST_F(AudioDialog, OpeningSetsTheBarsFromTheVolumes)
{
    (void)CAudio::Volume(1.0);
    (void)CAudio::VolumeMusic(0.5);
    (void)CAudio::VolumeSfx(0.0);
    Tick();
    EXPECT_FALSE(HConfigAudio::Showing);
    Open();
    // Volume 0.5 gives 268435456 - 134217728 = 134217728, and volume 0.0 gives the full 268435456.
    EXPECT_EQ(Positions(), (std::array<S32, 3>{0, 134217728, 268435456}));
    for (U32 i = 0; i < 3; ++i) {
        EXPECT_EQ(Bar(i)->GetIntProperty("beg"), 0);
        EXPECT_EQ(Bar(i)->GetIntProperty("end"), Range);
    }
    EXPECT_EQ(HConfigAudio::OpenerId, MenuId);

    // Choosing the item again while open neither refills the bars nor opens a second window.
    Drag({5, 6, 7});
    const U32 windows = CountWindows();
    Tick(nullptr, true);
    EXPECT_EQ(Positions(), (std::array<S32, 3>{5, 6, 7}));
    EXPECT_EQ(CountWindows(), windows);
}

TEST_F(AudioDialog, ApplyingAnUnmovedBarKeepsTheVolumeInTheFacadesUnit)
{
    (void)CAudio::Volume(0.3);
    Open();
    // 0.3 * 268435456 is 80530636.8, which rounds to 80530637; the bar then opens at 187904819.
    const S32 n = S32(0.3 * Range + 0.5);
    EXPECT_EQ(Positions()[0], Range - n);
    Tick("apply");
    EXPECT_TRUE(WindowOpen());
    EXPECT_EQ(CAudio::Volume(-1), std::ldexp(F64(n), -28));
    // Rounding to a whole step moves the volume up by about 7.5e-10. The tolerance is tighter than
    // that, so an untouched 0.3 would fail here.
    EXPECT_NEAR(CAudio::Volume(-1), 0.3000000007, 1e-10);
    EXPECT_EQ(Stored()[0], n);
}

// The facade reads the stored integers as unsigned 4.28 fixed point: a bar at its top applies 1.0.
TEST_F(AudioDialog, AVolumeAboveOneOpensAtTheTopAndAppliesOne)
{
    // 0x30000000 is three times 2^28, hence 3.0. Unclamped, the bar would open at -2 * Range.
    StartAudio(false, 0x30000000);
    EXPECT_EQ(CAudio::Volume(-1), 3.0);
    Open();
    EXPECT_EQ(Positions()[0], 0);
    Tick("ok");
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(CAudio::Volume(-1), 1.0);
    EXPECT_EQ(Stored()[0], Range);
}

TEST_F(AudioDialog, CancelAndCloseWriteNothingApplyStays)
{
    for (const char* close : {"cancel", "caption.close"}) {
        SCOPED_TRACE(close);
        // Compared with a snapshot, so the check holds whether or not the keys exist yet.
        const std::array<S32, 3> stored = Stored();
        Open();
        Drag({Range, Range / 4, 0});
        Tick(close);
        EXPECT_FALSE(WindowOpen());
        EXPECT_FALSE(HConfigAudio::Showing);
        EXPECT_EQ(Volumes(), (std::array<F64, 3>{1.0, 1.0, 1.0}));
        EXPECT_EQ(Stored(), stored);
        // Opening again shows the facade's values.
        Open();
        EXPECT_EQ(Positions(), (std::array<S32, 3>{0, 0, 0}));
        // The dialog must be closed before the next round, because opening it while it shows does
        // not refill the bars.
        Tick("cancel");
    }
    Open();
    Drag({Range / 2, Range, Range / 4});
    Tick("apply");
    Tick("cancel");
    // Positions of a half, all and a quarter of Range give 1 - 0.5, 1 - 1 and 1 - 0.25. The Cancel
    // that follows does not undo the Apply.
    EXPECT_EQ(Volumes(), (std::array<F64, 3>{0.5, 0.0, 0.75}));
    EXPECT_EQ(Stored(), (std::array<S32, 3>{Range / 2, 0, 3 * (Range / 4)}));
}

TEST_F(AudioDialog, OkWritesAllThreeAndCloses)
{
    Open();
    Drag({0, 134217728, 268435456});
    Tick("ok");
    EXPECT_FALSE(WindowOpen());
    EXPECT_FALSE(HConfigAudio::Showing);
    EXPECT_EQ(Stored(), (std::array<S32, 3>{268435456, 134217728, 0}));
    EXPECT_EQ(Volumes(), (std::array<F64, 3>{1.0, 0.5, 0.0}));
    // A closed dialog takes no event.
    RaiseOn("main.caption.close");
    Tick();
    // The click is still there to be read after the tick, so the closed dialog has not consumed
    // it.
    EXPECT_TRUE(IsGuiEvent("main.caption.close", "click"));
}

TEST_F(AudioDialog, WithoutAudioTheBarsOpenAtSilenceAndOkChangesNothing)
{
    StartAudio(true);
    Open();
    EXPECT_EQ(Positions(), (std::array<S32, 3>{Range, Range, Range}));
    Drag({0, 0, 0});
    Tick("ok");
    // The bars were dragged to full volume, yet no key is written while audio is off.
    EXPECT_EQ(Stored(), (std::array<S32, 3>{Missing, Missing, Missing}));
    EXPECT_EQ(Volumes(), (std::array<F64, 3>{0.0, 0.0, 0.0}));
}

TEST_F(AudioDialog, AMissingBarIsReportedAndSkipped)
{
    // Replaces the built-in markup with a dialog that has only the music bar and an OK button, so
    // the global and effects bars cannot be found.
    Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n<win=$config_audio dw=262 dh=360>\n"
                                      "<$volume_music>\n<track=bar mode=y x=0 y=0 w=20 h=256 />\n</$volume_music>\n"
                                      "<state=ok x=0 y=300 w=40 h=20>\n</state>\n</win>\n"));
    (void)InitGuiWindowing(0, 0, 512, 512);
    BindWindowTag(FindTag("main"), 0);
    {
        QtmlBoxes shown;
        // True reports the failure, but the dialog stays usable with the bar it did find.
        EXPECT_TRUE(HConfigAudio::Setup());
        EXPECT_EQ(shown.Take(), "Message box: GUI Handler Error!!\nHConfigAudio failed to load tag pointers.\n");
    }
    EXPECT_FALSE(HConfigAudio::BarGlobal);
    (void)CAudio::VolumeMusic(0.25);
    Open();
    // Set and read directly, since Drag and Positions would dereference the two missing bars.
    // Volume 0.25 opens at three quarters of Range, 201326592.
    EXPECT_EQ(FindTag("config_audio.volume_music.bar")->GetIntProperty("pos"), Range - Range / 4);
    (void)FindTag("config_audio.volume_music.bar")->SetIntProperty("pos", Range / 2);
    Tick("ok");
    // OK still stores all three keys: the missing bars' volumes as Range, the full volume they
    // started with, and the music volume as Range - Range / 2.
    EXPECT_EQ(Stored(), (std::array<S32, 3>{Range, Range / 2, Range}));
}
} // namespace
