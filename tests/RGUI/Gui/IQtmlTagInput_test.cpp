/*
 * Drives tag input at three depths: child dispatch called directly with a code and flags,
 * single-tag calls to HandleInput and UpdateTooltip, and one whole pass through HandleGuiInput.
 * The Dispatch fixture loads one markup tree, binds "main" to window entry 0 and lays it out. The
 * tests then overwrite tag rectangles by hand and move the scripted mouse, so expected positions
 * follow from the numbers in each test. Child windows and the tooltip become extra window entries,
 * which is why many checks read CountWindows and windowIndex, where -1 means closed.
 */
#include "GuiFixture.h"

#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/QtmlNameTables.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
// A text tag for the tooltip window until the text class lands: the common flags and "text".
class TipText : public QtmlTagImpl<TipText>
{
public:
    TipText(LQtmlTagRef record, IQtmlTag* parentTag, LQtmlTracker tracker)
    {
        // These statics are shared by every TipText, as are the name list and index handed over
        // from Names() and Index(); only the record, parent and tracker differ between instances.
        static QtmlPropertyIndex creation;
        static const QtmlNameList none;
        static U32 counter = 0;
        InitFromMarkup(record, parentTag, tracker, Names(), Index(), none, creation, counter);
        Instantiate(tracker);
    }
    TipText(const TipText&) = default;
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override { return Index(); }
    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl", "text"};
        return names;
    }
    static QtmlPropertyIndex& Index()
    {
        static QtmlPropertyIndex index;
        return index;
    }
    static Sx<IQtmlTag> Make(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker)
    {
        return Sx<IQtmlTag>(new TipText(record, parent, tracker));
    }
};

// The numbers feed the placement table: "drop" has dw=-1 and takes the bar's width, "sub" is 80 x
// 60, and menu.yp shifts a sub-menu by 3 pixels. "quiet" differs from "tip" in having no tooltip
// text.
const std::string Menus = "<theme=Carbon>\n<value=menu.yp is=3/>\n</theme>\n"
                          "<win=$main dw=512 dh=512>\n"
                          "<div=bar>\n<win=$drop dw=-1 dh=50>\n</win>\n<win=$sub dw=80 dh=60 mode=submenu>\n</win>\n"
                          "</div>\n"
                          "<div=two>\n<div=a>\n</div>\n<div=b>\n</div>\n</div>\n"
                          "<div=tip tooltip=\"Hello\">\n</div>\n<div=quiet>\n</div>\n"
                          "</win>\n"
                          "<win=$tooltip dw=16 dh=16>\n<exp>\n<text=text/>\n</exp>\n</win>\n";

class Dispatch : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        // Has to come after Gui::SetUp, which puts 40 back into the third field.
        Screen = {1024, 768, 0, false};
        textRow = U32(FindQtmlTagKind("text"));
        RegisterQtmlTagClasses();
        // The maker must be in its row before the markup loads, because the tooltip window there
        // contains a text tag.
        SetTagClassRow(textRow, &TipText::Make);
        ASSERT_TRUE(LoadWithRows(Menus));
        (void)InitGuiWindowing(0, 0, 1024, 768);
        BindWindowTag(FindTag("main"), 0);
        UpdateWindowFrames(true);
    }
    void TearDown() override
    {
        // The row table is not part of the fixture, so the maker is taken out again or it would
        // stay registered for later tests.
        SetTagClassRow(textRow, nullptr);
        Gui::TearDown();
    }
    // Differs from Gui::Load in not calling RegisterQtmlTagClasses, so the class rows stay as
    // SetUp left them, with TipText in place.
    static BIT LoadWithRows(const std::string& inner)
    {
        const U32 file = AddQtmlFileName("RavenGUI\\\\menus.qtml");
        QtmlFileRun run;
        if (CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run))
            return false;
        return !RunQtmlPass2(run);
    }
    // Returns the tag that answered, or null for none. The clip and flags are fresh for each call,
    // so nothing a dispatch writes to them carries over to the next one.
    static Sx<IQtmlTag> Dispatch_(const std::string& path, S32 code, U32 flags, BIT visible = true)
    {
        const Sx<IQtmlTag> tag = FindTag(path);
        EXPECT_TRUE(tag) << path;
        QtmlRect clip{0, 0, 1024, 768};
        return tag->DispatchChildInput(visible, clip, code, flags);
    }
    U32 textRow = 0;
};
} // namespace

TEST_F(Dispatch, ThePlacementTableForTheEightOwners)
{
    const Sx<IQtmlTag> bar = FindTag("main.bar");
    bar->rect = {300, 200, 400, 230};
    const Sx<IQtmlTag> drop = FindTag("main.bar.drop"), sub = FindTag("main.bar.sub");
    // The drop-down and the sub-menu both open with code 3; each row: flags, then both windows.
    struct Row
    {
        U32 flags;
        U32 dropOwner;
        QtmlRect dropRect;
        U32 subOwner;
        QtmlRect subRect;
    };
    // Flag 0x100 places leftwards and 0x200 upwards. With 0x300 the drop-down ends at the bar's
    // top, 200 - 50 = 150, and the sub-menu ends at its left edge, 300 - 80 = 220, with its top at
    // 230 + 3 - 60 = 173. Downwards the sub-menu starts at 200 - 3 = 197. A sub-menu's owner is
    // the drop-down's plus 4.
    const Row rows[] = {
        {0x300, 0x798E5D00, {300, 150, 400, 200}, 0x798E5D04, {220, 173, 300, 233}},
        {0x200, 0x798E5D01, {300, 150, 400, 200}, 0x798E5D05, {400, 173, 480, 233}},
        {0x100, 0x798E5D02, {300, 230, 400, 280}, 0x798E5D06, {220, 197, 300, 257}},
        {0x000, 0x798E5D03, {300, 230, 400, 280}, 0x798E5D07, {400, 197, 480, 257}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        EXPECT_FALSE(Dispatch_("main.bar", 3, r.flags));
        ASSERT_EQ(CountWindows(), 3u);
        // The indices are read anew in each round, since closing sets them back to -1.
        const SGuiWindow& d = GetWindow(U32(drop->windowIndex));
        const SGuiWindow& s = GetWindow(U32(sub->windowIndex));
        EXPECT_EQ(d.owner, r.dropOwner);
        EXPECT_EQ(RectOf(U32(drop->windowIndex)), r.dropRect);
        EXPECT_EQ(s.owner, r.subOwner);
        EXPECT_EQ(RectOf(U32(sub->windowIndex)), r.subRect);
        EXPECT_TRUE(d.transient && s.transient);
        EXPECT_EQ(d.anchors, (r.flags & 0x100) ? GuiAnchorRight : 0u);
        // Idle button, another code: both close again.
        EXPECT_FALSE(Dispatch_("main.bar", -1, 0));
        EXPECT_EQ(CountWindows(), 1u);
        EXPECT_EQ(drop->windowIndex, -1);
    }
}

TEST_F(Dispatch, ChildWindowsStayOpenWhileKeptAndAreLeftAloneWithFlag20)
{
    FindTag("main.bar")->rect = {300, 200, 400, 230};
    (void)Dispatch_("main.bar", 3, 0);
    ASSERT_EQ(CountWindows(), 3u);
    // Flag 0x20: open ones do not close, closed ones do not open.
    (void)Dispatch_("main.bar", -1, 0x20);
    EXPECT_EQ(CountWindows(), 3u);
    // 0x80 without 0x40 keeps them; with 0x40 it does not.
    (void)Dispatch_("main.bar", -1, 0x80);
    EXPECT_EQ(CountWindows(), 3u);
    // A held button keeps them, wherever the mouse is.
    Press(900, 700);
    // A tick without button bits leaves the button held; only 0x2 releases it. The flags are 0xC0
    // because 0x80 alone would already keep the windows open, and (900, 700) lies outside the bar
    // and both windows.
    Tick(900, 700, 0);
    (void)Dispatch_("main.bar", -1, 0xC0);
    EXPECT_EQ(CountWindows(), 3u);
    Release();
    // One more tick after the release, so that the button is idle when the dispatch runs.
    Tick(900, 700, 0);
    (void)Dispatch_("main.bar", -1, 0xC0);
    EXPECT_EQ(CountWindows(), 1u);
    (void)Dispatch_("main.bar", 3, 0x20);
    EXPECT_EQ(CountWindows(), 1u);
}

TEST_F(Dispatch, TheLaterChildAndTheInnermostTagWin)
{
    const Sx<IQtmlTag> two = FindTag("main.two"), a = FindTag("main.two.a"), b = FindTag("main.two.b");
    // All three share one rectangle, so position cannot decide which tag wins.
    for (IQtmlTag* t : {two.Get(), a.Get(), b.Get()})
        t->rect = {0, 0, 100, 100};
    a->eventRaised = b->eventRaised = two->eventRaised = 1;
    EXPECT_EQ(Dispatch_("main.two", -1, 0).Get(), b.Get());
    // Each answering tag's flag is taken; the parent's stays for the next tick.
    EXPECT_EQ(a->eventRaised, 0);
    EXPECT_EQ(b->eventRaised, 0);
    EXPECT_EQ(two->eventRaised, 1);
    // The children's flags were used up by the first dispatch, so the parent answers now, and the
    // third dispatch finds nothing left.
    EXPECT_EQ(Dispatch_("main.two", -1, 0).Get(), two.Get());
    EXPECT_FALSE(Dispatch_("main.two", -1, 0));
}

TEST_F(Dispatch, ATagClippedAwayTakesNoInput)
{
    const Sx<IQtmlTag> a = FindTag("main.two.a");
    a->rect = {2000, 2000, 2100, 2100};
    a->eventRaised = 1;
    // A tag with a forced layout takes input even when clipped, as the second half shows, so the
    // flag is cleared first.
    a->layoutForced = false;
    QtmlRect clip{0, 0, 1024, 768};
    U32 flags = 0;
    EXPECT_FALSE(a->HandleInput(true, clip, -1, &flags));
    EXPECT_TRUE(a->passive);
    // Laid out anew in this tick, it takes input even so.
    a->layoutForced = true;
    clip = {0, 0, 1024, 768};
    // The event raised before the first call is still there, because the passive tag did not
    // consume it.
    EXPECT_EQ(a->HandleInput(true, clip, -1, &flags).Get(), a.Get());
    EXPECT_FALSE(a->passive);
}

TEST_F(Dispatch, TheTooltipOpensOnThe44thRestingTick)
{
    const Sx<IQtmlTag> tip = FindTag("main.tip"), window = FindTag("tooltip");
    tip->rect = {100, 100, 200, 150};
    const QtmlRect clip{0, 0, 1024, 768};
    Tick(120, 120, 0);
    for (S32 tick = 1; tick <= 43; ++tick)
        tip->UpdateTooltip(clip, true);
    EXPECT_EQ(window->windowIndex, -1);
    tip->UpdateTooltip(clip, true);
    ASSERT_EQ(window->windowIndex, 1);
    EXPECT_TRUE(GetWindow(1).tooltip);
    // The window opens 16 pixels right of and below the pointer: 120 + 16 = 136, and its 16 x 16
    // size ends it at 152.
    EXPECT_EQ(RectOf(1), (QtmlRect{136, 136, 152, 152}));
    EXPECT_EQ(FindTag("tooltip.text")->Property("text").Access<QtmlText>().GetString(), "Hello");
    // Resting on: not opened again. A one-pixel move closes it and starts the count again.
    tip->UpdateTooltip(clip, true);
    EXPECT_EQ(CountWindows(), 2u);
    Tick(121, 120, 0);
    tip->UpdateTooltip(clip, true);
    EXPECT_EQ(window->windowIndex, -1);
    EXPECT_EQ(tip->tooltipHoverFrames, 0);
    // The call that noticed the move left the count at 0, so it takes 44 further calls: 43 keep
    // the window closed and the next one opens it.
    for (S32 tick = 1; tick <= 43; ++tick)
        tip->UpdateTooltip(clip, true);
    EXPECT_EQ(window->windowIndex, -1);
    tip->UpdateTooltip(clip, true);
    EXPECT_EQ(window->windowIndex, 1);
}

TEST_F(Dispatch, TooltipsThatShowNothing)
{
    const QtmlRect clip{0, 0, 1024, 768};
    // An empty tooltip never counts; outside the tag the count climbs but nothing opens.
    const Sx<IQtmlTag> quiet = FindTag("main.quiet"), tip = FindTag("main.tip");
    // Both tags get the same rectangle, leaving the tooltip text as the difference between them.
    quiet->rect = tip->rect = {100, 100, 200, 150};
    Tick(500, 500, 0);
    for (S32 tick = 0; tick < 50; ++tick) {
        quiet->UpdateTooltip(clip, true);
        tip->UpdateTooltip(clip, true);
    }
    EXPECT_EQ(quiet->tooltipHoverFrames, 0);
    EXPECT_EQ(tip->tooltipHoverFrames, 50);
    EXPECT_EQ(CountWindows(), 1u);
    // Not visible: no count.
    tip->tooltipHoverFrames = 0;
    // The pointer is now inside the tag, so only the visibility argument can hold the count at 0.
    Tick(120, 120, 0);
    for (S32 tick = 0; tick < 50; ++tick)
        tip->UpdateTooltip(clip, false);
    EXPECT_EQ(tip->tooltipHoverFrames, 0);
}

TEST_F(Dispatch, ATextOfAnotherTypeIsATypeErrorCaughtAtTheWindow)
{
    const Sx<IQtmlTag> tip = FindTag("main.tip");
    tip->rect = {100, 100, 200, 150};
    // Puts a number where the tooltip's text belongs, so the later request for a text meets the
    // wrong type.
    FindTag("tooltip.text")->Property("text").Access<S32>() = 5;
    Tick(120, 120, 0);
    QtmlBoxes shown;
    for (S32 tick = 0; tick < 44; ++tick) {
        // The remembered position is kept equal to the pointer's, so no movement restarts the
        // count. The last round only sets the position, leaving the count at 43 for the input pass
        // to complete.
        tip->tooltipMouseX = 120, tip->tooltipMouseY = 120;
        if (tick < 43)
            tip->UpdateTooltip({0, 0, 1024, 768}, true);
    }
    // The tick that would open it raises inside the input pass, which skips the window.
    UpdateWindowFrames(true);
    // The forced layout just before may replace the rectangle, so it is set again to keep the
    // pointer inside the tag.
    tip->rect = {100, 100, 200, 150};
    HandleGuiInput();
    // The error surfaces as a message box collected by "shown", and the tooltip window stays
    // closed.
    EXPECT_NE(shown.Take().find("Message box: Type Manipulation Error!!\nINVALID TYPE REQUESTED.\n"), std::string::npos);
    EXPECT_EQ(FindTag("tooltip")->windowIndex, -1);
}
