// The colour picker on the headless GUI with the program's own markup, on Allegro memory bitmaps:
// the HSV values of Debian's Allegro the bars follow, the strips and the swatch pixel by pixel,
// the polled request's outcome once to its owner, and the event handling's change order with
// bars moved and texts typed as the tags' input does it.
#include "__ProgramClasses/GuiDialogHandlers/BuiltInGuiFixture.h"

#include "Fwk/StringUtils.h"
#include "RGUI/QtmlText.h"
#include "RGUI/TQtmlTags.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"
#include "___Game/EngineFunctions_Gui.h"

#include <allegro.h>

#include <array>
#include <string>

namespace
{
using namespace CRavenGUI;

constexpr U32 Owner = 0xFF690006, Other = 0xFF690003;
constexpr U32 Red = 0xFFFF0000;
using Positions = std::array<INT, PickerBarCount>;
constexpr std::array<const char*, PickerBarCount> BarNames = {"R", "G", "B", "H", "S", "V", "A"};

U32 Pixel(BITMAP* bitmap, S32 x, S32 y) { return reinterpret_cast<const U32*>(bitmap->line[y])[x]; }

// The swatch's checkerboard: 8 x 8 cells, the top-left one dark.
U32 Checker(S32 x, S32 y) { return ((x / 8) ^ (y / 8)) & 1 ? 0xFF202020u : 0xFF101010u; }

class Picker : public DialogTest::BuiltInGui
{
protected:
    void SetUp() override
    {
        BuiltInGui::SetUp();
        ResetPicker();
        StartBuiltIn();
        CreateColorPicker();
    }
    void TearDown() override
    {
        ShutdownColorPicker();
        ResetPicker();
        BuiltInGui::TearDown();
    }
    static void ResetPicker()
    {
        pickerColor = 0xFFFFFFFF;
        pickerResult = -1;
        pickerOpen = false;
        pickerRequestId = 0;
        pickerBarPos = {};
    }

    static Sx<IQtmlTag> At(const std::string& suffix) { return FindTag(ColorPickerTagPath(suffix)); }
    static Sx<IQtmlTag> Bar(PickerBar bar) { return At("." + std::string(BarNames[U32(bar)]) + ".bar"); }
    static Positions Bars()
    {
        Positions out{};
        for (U32 i = 0; i < PickerBarCount; ++i)
            out[i] = Bar(PickerBar(i))->GetIntProperty("pos");
        return out;
    }
    static std::string Hex() { return At(".hex.text")->GetStringProperty("text"); }
    static BIT WindowOpen() { return At("")->windowIndex >= 0; }

    void Open(U32 colour = Red, const std::string& title = "Pick")
    {
        ASSERT_EQ(ShowColorPicker(Owner, true, title, colour), -1);
        ASSERT_TRUE(pickerOpen);
        ASSERT_TRUE(WindowOpen());
    }
    // One tick: the GUI's pass with the tag's event raised (when one is given), then the picker's.
    static void Tick(const std::string& suffix = "", const char* event = "click")
    {
        if (!suffix.empty())
            RaiseOn(ColorPickerTagPath(suffix), event);
        Pass();
        HandleColorPickerEvents();
    }
    static void Move(PickerBar bar, INT pos)
    {
        (void)Bar(bar)->SetIntProperty("pos", pos);
        Tick();
    }
    static void Type(const std::string& text, const char* event = "enter")
    {
        (void)At(".hex.text")->SetStringProperty("text", text);
        Tick(".hex.text", event);
    }
};

// Debian's Allegro 4.4 rounds in single precision: the values the bars and the strips follow.
TEST_F(Picker, AllegroHsvGivesTheValuesTheBarsFollow)
{
    EXPECT_EQ(HsvToColorWord(359.0f, 1.0f, 1.0f), 0xFF0004u);
    EXPECT_EQ(HsvToColorWord(0.0f, 500.0f / 999.0f, 1.0f), 0xFF7F7Fu);
    float h = 0, s = 0, v = 0;
    rgb_to_hsv(255, 127, 127, &h, &s, &v);
    EXPECT_EQ(INT(s * 999.0f), 501);
    rgb_to_hsv(0x80, 0x80, 0x80, &h, &s, &v);
    EXPECT_EQ(INT(v * 999.0f), 501);
}

TEST_F(Picker, StripsShowOpaqueWhiteBeforeAnyRequest)
{
    DrawColorPickerBars();
    for (U32 strip = 0; strip < 6; ++strip) {
        SCOPED_TRACE(BarNames[strip]);
        BITMAP* bitmap = pickerBarBitmaps[strip];
        ASSERT_EQ(bitmap->w, 153);
        ASSERT_EQ(bitmap->h, 11);
        for (S32 x = 0; x < 153; ++x) {
            const U32 n = U32(255 * x / 152);
            U32 expected = Pixel(bitmap, x, 0);
            if (strip < 3)
                expected = (0xFFFFFFFFu & ~(0xFFu << (16 - 8 * strip))) | n << (16 - 8 * strip);
            else if (strip == 3)
                expected = 0xFFFFFFFF; // saturation 0: every hue is white
            for (S32 y = 0; y < 11; ++y)
                ASSERT_EQ(Pixel(bitmap, x, y), expected) << x << "," << y;
        }
    }
    // Saturation from white to red, value from black to white, each a grey or red ramp.
    BITMAP* s = pickerBarBitmaps[U32(PickerBar::S)];
    BITMAP* v = pickerBarBitmaps[U32(PickerBar::V)];
    EXPECT_EQ(Pixel(s, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(s, 152, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(v, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(v, 152, 0), 0xFFFFFFFFu);
    for (S32 x = 1; x < 153; ++x) {
        EXPECT_LE(Pixel(s, x, 0) & 0xFF, Pixel(s, x - 1, 0) & 0xFF) << x;
        EXPECT_EQ(Pixel(s, x, 0) >> 16, 0xFFFFu) << x;
        EXPECT_GE(Pixel(v, x, 0) & 0xFF, Pixel(v, x - 1, 0) & 0xFF) << x;
        EXPECT_EQ(Pixel(v, x, 0) & 0xFF, Pixel(v, x, 0) >> 8 & 0xFF) << x;
    }
}

TEST_F(Picker, ARequestFillsTheWindowFromItsColour)
{
    struct Row
    {
        U32 colour;
        Positions bars;
        const char* hex;
    };
    const Row rows[] = {
        {Red, {255, 0, 0, 0, 999, 999, 255}, "FFFF0000"},
        {0xFF808080, {128, 128, 128, 0, 0, 501, 255}, "FF808080"},
        {0xFF000000, {0, 0, 0, 0, 0, 0, 255}, "FF000000"},
        {0x00000000, {0, 0, 0, 0, 0, 0, 0}, "00000000"},
        {0x80336699, {0x33, 0x66, 0x99, 210, 666, 599, 0x80}, "80336699"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hex);
        Open(row.colour, row.hex);
        EXPECT_EQ(Bars(), row.bars);
        EXPECT_EQ(pickerBarPos, row.bars);
        EXPECT_EQ(Hex(), row.hex);
        EXPECT_EQ(At(".caption.text")->GetTextProperty("text").GetString(), row.hex);
        Tick(".cancel");
        EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), -2);
    }
    const std::array<INT, PickerBarCount> ends = {255, 255, 255, 359, 999, 999, 255};
    for (U32 i = 0; i < PickerBarCount; ++i) {
        EXPECT_EQ(Bar(PickerBar(i))->GetIntProperty("beg"), 0) << BarNames[i];
        EXPECT_EQ(Bar(PickerBar(i))->GetIntProperty("end"), ends[i]) << BarNames[i];
        auto& image = static_cast<Tbmp&>(*At("." + std::string(BarNames[i]) + ".bmp"));
        EXPECT_EQ(image.ChooseBitmap(), pickerBarBitmaps[i]) << BarNames[i];
    }
    EXPECT_EQ(static_cast<Tbmp&>(*At(".bmp")).ChooseBitmap(), swatchBitmap);

    // An empty title leaves the caption's placeholder.
    Open(Red, "");
    EXPECT_EQ(At(".caption.text")->GetTextProperty("text").GetString(), "NOT LOADED 1");
}

TEST_F(Picker, TheSwatchBlendsTheColourOverTheCheckerboardAndIsOpaque)
{
    struct Row
    {
        U32 colour;
        U32 alpha;
    };
    for (const Row row : {Row{Red, 255}, Row{0x00FF0000, 0}, Row{0x80FFFFFF, 0x80}, Row{0x4000FF00, 0x40}}) {
        SCOPED_TRACE(row.colour);
        pickerColor = row.colour;
        RefreshColorSwatch();
        ASSERT_EQ(swatchBitmap->w, 137);
        ASSERT_EQ(swatchBitmap->h, 97);
        for (S32 y = 0; y < 97; ++y)
            for (S32 x = 0; x < 137; ++x) {
                const U32 p = Pixel(swatchBitmap, x, y), under = Checker(x, y);
                ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
                for (U32 shift = 0; shift < 24; shift += 8) {
                    const S32 c = S32(row.colour >> shift & 0xFF), b = S32(under >> shift & 0xFF);
                    const S32 blended = b + (c - b) * S32(row.alpha) / 255;
                    // Alpha 0 leaves the checkerboard exact; the renderer's blend may round
                    // any other alpha either way.
                    const S32 slack = row.alpha == 0 ? 0 : 1;
                    ASSERT_NEAR(S32(p >> shift & 0xFF), blended, slack) << x << "," << y << " shift " << shift;
                }
            }
    }
    EXPECT_EQ(At(".bmp")->redrawCountdown, 3);
}

// The alpha strip's ramp spans its tag's laid-out width, never quite white.
TEST_F(Picker, TheAlphaStripFollowsItsTagsWidth)
{
    BITMAP* strip = pickerBarBitmaps[U32(PickerBar::A)];
    ASSERT_EQ(strip->w, 333);
    const Sx<IQtmlTag> tag = At(".A.bmp");
    tag->rect = {20, 0, 173, 11};
    DrawColorPickerBars();
    for (S32 y = 0; y < 11; ++y) {
        EXPECT_EQ(Pixel(strip, 0, y), 0xFF000000u);
        EXPECT_EQ(Pixel(strip, 152, y), 0xFFFDFDFDu);
        EXPECT_EQ(Pixel(strip, 153, y), 0xFF00FF00u); // as made
    }
    // The window's own layout: the bar spans the window less its frame and margins.
    Open();
    Pass();
    const S64 width = S64(tag->rect.right) - tag->rect.left;
    EXPECT_GT(width, 153);
    EXPECT_LE(width, 333);
    DrawColorPickerBars();
    EXPECT_EQ(Pixel(strip, S32(width) - 1, 5), 0xFF000000u | 0x010101u * U32(255 * (width - 1) / width));
    if (width < 333) {
        EXPECT_EQ(Pixel(strip, S32(width), 5), 0xFF00FF00u);
    }
}

// Frame after frame the strips follow the colour and the alpha tag's width, also back to an
// earlier one, and a second start-up's fresh bitmaps are drawn although neither changed.
TEST_F(Picker, StripsFollowEveryChangeOfColourWidthAndBitmaps)
{
    const Sx<IQtmlTag> tag = At(".A.bmp");
    tag->rect = {0, 0, 100, 11};
    const auto red = [] { return Pixel(pickerBarBitmaps[U32(PickerBar::R)], 0, 5); };
    const auto alphaEnd = [] { return Pixel(pickerBarBitmaps[U32(PickerBar::A)], 99, 5); };
    for (const U32 colour : {0xFF123456u, 0xFF123456u, 0xFF654321u, 0xFF123456u}) {
        pickerColor = colour;
        DrawColorPickerBars();
        EXPECT_EQ(red(), 0xFF000000u | (colour & 0xFFFF)) << std::hex << colour;
    }
    EXPECT_EQ(alphaEnd(), 0xFF000000u | 0x010101u * (255 * 99 / 100));
    tag->rect = {0, 0, 200, 11};
    DrawColorPickerBars();
    EXPECT_EQ(alphaEnd(), 0xFF000000u | 0x010101u * (255 * 99 / 200));
    CreateColorPicker();
    ASSERT_EQ(red(), 0xFF00FF00u); // as made
    DrawColorPickerBars();
    EXPECT_EQ(red(), 0xFF003456u);
    EXPECT_EQ(alphaEnd(), 0xFF000000u | 0x010101u * (255 * 99 / 200));
}

TEST_F(Picker, TheOutcomeGoesOnceToTheRequestThatOpened)
{
    EXPECT_EQ(ShowColorPicker(Owner, false, "T", Red), -1);
    EXPECT_FALSE(pickerOpen);
    Open(Red, "First");
    // Another open request while open changes nothing.
    EXPECT_EQ(ShowColorPicker(Owner, true, "Second", 0xFF00FF00), -1);
    EXPECT_EQ(ShowColorPicker(Other, true, "Second", 0xFF00FF00), -1);
    EXPECT_EQ(pickerColor, Red);
    EXPECT_EQ(At(".caption.text")->GetTextProperty("text").GetString(), "First");

    Tick(".ok");
    EXPECT_FALSE(pickerOpen);
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(pickerResult, 4294901760);
    // An open request of another id while the outcome waits opens nothing and leaves it.
    EXPECT_EQ(ShowColorPicker(Other, true, "Third", 0xFF00FF00), -1);
    EXPECT_FALSE(pickerOpen);
    EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), 4294901760);
    EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), -1);

    // Cancel and the caption's close button hand -2 once; an open request of the owner while it
    // waits collects it at once and opens nothing.
    for (const char* button : {".cancel", ".caption.close"}) {
        SCOPED_TRACE(button);
        Open();
        Tick(button);
        EXPECT_FALSE(WindowOpen());
        EXPECT_EQ(ShowColorPicker(Owner, true, "Again", Red), -2);
        EXPECT_FALSE(pickerOpen);
        EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), -1);
    }
    // A closed picker takes no event.
    RaiseOn("main.caption.close");
    Tick();
    EXPECT_TRUE(IsGuiEvent("main.caption.close", "click"));
}

TEST_F(Picker, WithoutItsBitmapsOrItsWindowARequestIsCancelledAtOnce)
{
    ShutdownColorPicker();
    EXPECT_EQ(pickerBarBitmaps[0], nullptr);
    DrawColorPickerBars();
    EXPECT_EQ(ShowColorPicker(Owner, true, "T", Red), -2);
    EXPECT_FALSE(pickerOpen);
    EXPECT_EQ(ShowColorPicker(Owner, true, "T", Red), -2);
    CreateColorPicker();

    // Markup with the window and only its red bar: the missing tags are skipped.
    Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n<win=$color_picker dw=333 dh=188>\n<$R>\n"
                                      "<track=bar mode=x x=0 y=0 w=100 h=10 />\n</$R>\n</win>\n"));
    (void)InitGuiWindowing(0, 0, 512, 512);
    BindWindowTag(FindTag("main"), 0);
    Open(Red);
    EXPECT_EQ(At(".R.bar")->GetIntProperty("pos"), 255);
    Move(PickerBar::R, 16);
    EXPECT_EQ(pickerColor, 0xFF100000u);
    DrawColorPickerBars();
    CloseWindow(pickerWindowName);
    pickerOpen = false;

    // Markup without the window.
    Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n"));
    EXPECT_EQ(ShowColorPicker(Owner, true, "T", Red), -2);
    EXPECT_FALSE(pickerOpen);
}

TEST_F(Picker, MovingABarSetsItsPartOfTheColour)
{
    struct Row
    {
        U32 start;
        PickerBar bar;
        INT pos;
        U32 colour;
        Positions after;
    };
    const Row rows[] = {
        {Red, PickerBar::H, 359, 0xFFFF0004, {255, 0, 4, 359, 999, 999, 255}},
        {Red, PickerBar::S, 500, 0xFFFF7F7F, {255, 127, 127, 0, 501, 999, 255}},
        {Red, PickerBar::V, 0, 0xFF000000, {0, 0, 0, 0, 0, 0, 255}},
        {Red, PickerBar::G, 0x40, 0xFFFF4000, {255, 64, 0, 15, 999, 999, 255}},
        {Red, PickerBar::A, 0x12, 0x12FF0000, {255, 0, 0, 0, 999, 999, 0x12}},
        // Hue on a grey, hue and saturation on black: the colour stays, the bar jumps back.
        {0xFF808080, PickerBar::H, 120, 0xFF808080, {128, 128, 128, 0, 0, 501, 255}},
        {0xFF000000, PickerBar::H, 200, 0xFF000000, {0, 0, 0, 0, 0, 0, 255}},
        {0xFF000000, PickerBar::S, 700, 0xFF000000, {0, 0, 0, 0, 0, 0, 255}},
        // Positions outside a bar's range are clamped to it: nothing spills into the other bytes.
        {0x80102030, PickerBar::R, 300, 0x80FF2030, {255, 0x20, 0x30, 355, 873, 999, 0x80}},
        {0x80102030, PickerBar::B, -5, 0x80102000, {0x10, 0x20, 0, 90, 999, 125, 0x80}},
        {0x80102030, PickerBar::A, 256, 0xFF102030, {0x10, 0x20, 0x30, 210, 666, 188, 255}},
        {Red, PickerBar::H, 400, 0xFFFF0004, {255, 0, 4, 359, 999, 999, 255}},
        {Red, PickerBar::S, 5000, 0xFFFF0000, {255, 0, 0, 0, 999, 999, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(BarNames[U32(row.bar)]) + " " + std::to_string(row.pos));
        Open(row.start);
        Move(row.bar, row.pos);
        EXPECT_EQ(pickerColor, row.colour);
        EXPECT_EQ(Bars(), row.after);
        EXPECT_EQ(pickerBarPos, row.after);
        EXPECT_EQ(Hex(), IntToHexText(row.colour, 8));
        // The next tick finds nothing moved.
        Tick();
        EXPECT_EQ(pickerColor, row.colour);
        Tick(".cancel");
        (void)ShowColorPicker(Owner, false, "", 0);
    }
}

TEST_F(Picker, TwoBarsMovedInOneTickApplyTheFirstInOrder)
{
    Open(Red);
    (void)Bar(PickerBar::V)->SetIntProperty("pos", 10);
    (void)Bar(PickerBar::G)->SetIntProperty("pos", 100);
    Tick();
    EXPECT_EQ(pickerColor, 0xFFFF6400u);
    EXPECT_EQ(Bar(PickerBar::V)->GetIntProperty("pos"), 999);
    EXPECT_EQ(Bar(PickerBar::G)->GetIntProperty("pos"), 100);
}

TEST_F(Picker, ATypedValueCountsOnceConfirmed)
{
    struct Row
    {
        const char* text;
        const char* event;
        U32 colour;
    };
    const Row rows[] = {
        {"ff", "enter", 0x000000FF}, {"$ff", "enter", 0x000000FF}, {"0xff", "enter", 0x000000FF},
        {"80aBcDeF", "leave", 0x80ABCDEF}, {"123456789", "enter", 0x23456789}, {"", "enter", 0},
        // Not a hexadecimal number: each character counts as a digit of its own value.
        {"zz", "enter", U32(HexTextToU64("zz"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Open(Red);
        Type(row.text, row.event);
        EXPECT_EQ(pickerColor, row.colour);
        EXPECT_EQ(Hex(), IntToHexText(row.colour, 8));
        EXPECT_EQ(pickerBarPos[U32(PickerBar::A)], INT(row.colour >> 24));
        EXPECT_FALSE(GetPendingEvent());
        Tick(".ok");
        EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), S64(row.colour));
    }

    // Enter on the colour's own text changes nothing and leaves the event.
    Open(Red);
    Type("FFFF0000");
    EXPECT_EQ(pickerColor, Red);
    EXPECT_TRUE(IsGuiEvent(ColorPickerTagPath(".hex.text"), "enter"));
    // A text neither confirmed nor left changes nothing: OK gives the colour the bars show.
    (void)At(".hex.text")->SetStringProperty("text", "12345678");
    Tick();
    Tick();
    EXPECT_EQ(pickerColor, Red);
    Tick(".ok");
    EXPECT_EQ(ShowColorPicker(Owner, false, "", 0), S64(Red));
}
} // namespace

namespace
{
// A game's colour request through the runtime's servicing, which the dialog set-up points at the
// real picker: the window opens on the next servicing with the request's title and opaque red,
// and the script's call after OK gets the colour once.
TEST_F(Picker, AGamesRequestOpensThePickerAndGetsTheColourOnce)
{
    GameDialogOpeners& openers = GameDialogOpenerTable();
    const GameDialogOpeners kept = openers;
    openers = GameDialogOpeners{};
    openers.showColorPicker = &ShowColorPicker;
    GameDialogs() = GameDialogState{};
    const U32 colour = GameDialogRequestId(GameDialog::Colour);

    EXPECT_EQ(gui_show_color_picker("Pick a colour"), -1);
    EXPECT_FALSE(pickerOpen);
    ServiceGameDialogs();
    ASSERT_TRUE(WindowOpen());
    EXPECT_EQ(pickerRequestId, colour);
    EXPECT_EQ(At(".caption.text")->GetTextProperty("text").GetString(), "Pick a colour");
    EXPECT_EQ(Hex(), "FFFF0000");
    EXPECT_EQ(gui_show_color_picker("Other"), -1);
    Type("FF3366CC");
    ServiceGameDialogs();
    Tick(".ok");
    ServiceGameDialogs();
    EXPECT_EQ(gui_show_color_picker("Again"), 0xFF3366CC);
    // The next call is a new request, which starts from opaque red again.
    EXPECT_EQ(gui_show_color_picker("Again"), -1);
    ServiceGameDialogs();
    ASSERT_TRUE(WindowOpen());
    EXPECT_EQ(At(".caption.text")->GetTextProperty("text").GetString(), "Again");
    EXPECT_EQ(pickerColor, Red);
    Tick(".cancel");
    ServiceGameDialogs();
    EXPECT_EQ(gui_show_color_picker("Again"), -2);

    openers = kept;
    GameDialogs() = GameDialogState{};
}
} // namespace
