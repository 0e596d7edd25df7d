// The edit-text model: its selection operations, undo list and scroll on their own, then its
// input as scripted tick sequences through the input manager, the character filters, the
// in-process clipboard and the drawing, read back from the renderer's queue.
#include "EditFixture.h"

#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"

#include <gtest/gtest.h>

using namespace EditTest;

namespace
{
// Checks the edit box in three layers. The model tests fill a CEditText through this helper and
// call its selection, undo and filter methods directly. The Edit tests queue keys, characters and
// pointer moves first and then step a tick, in which HandleInput applies them to the caller's text
// and to the model's caret, selection and undo state. The drawing tests step the same way and then
// count the requests left in the renderer's queue.
CEditText WithText(const std::string& text, S32 caret = 0)
{
    CEditText m;
    m.text = text;
    m.caret = caret;
    return m;
}

TEST(EditTextModel, SelectionsInEitherOrderTakeTheSameCharacters)
{
    // The lower end is included and the higher one is not: 2 and 5 take the characters at 2, 3 and
    // 4, "cde", in either order.
    for (const auto& [a, b] : {std::pair{5, 2}, std::pair{2, 5}}) {
        SCOPED_TRACE(a);
        CEditText m = WithText("abcdefg", 6);
        m.selStart = a, m.selEnd = b;
        EXPECT_EQ(m.GetSelectedText(), "cde");
        EXPECT_EQ(m.CutSelection(), "cde");
        EXPECT_EQ(m.text, "abfg");
        // The caret stood at 6, behind the cut, and lands on the lower end of the selection.
        EXPECT_EQ(m.caret, 2);
        EXPECT_FALSE(m.HasSelection());
    }
    CEditText m = WithText("abc", 0);
    // Both ends at 2 hold no characters. Deleting still moves the caret there and resets both ends
    // to -1, the value for no selection.
    m.selStart = m.selEnd = 2;
    m.DeleteSelection();
    EXPECT_EQ(m.text, "abc");
    EXPECT_EQ(m.caret, 2);
    EXPECT_EQ(m.selStart, -1);
    EXPECT_EQ(m.selEnd, -1);
}

TEST(EditTextModel, ASelectionBeyondAShortenedTextStaysInside)
{
    CEditText m = WithText("ab", 9);
    // Both ends are cut back to the length 2, so nothing lies between them. With 1 and 40 the
    // range becomes 1 to 2, which is "b".
    m.selStart = 7, m.selEnd = 40;
    EXPECT_EQ(m.GetSelectedText(), "");
    m.selStart = 1, m.selEnd = 40;
    EXPECT_EQ(m.CutSelection(), "b");
    EXPECT_EQ(m.text, "a");
    EXPECT_EQ(m.caret, 1);
}

TEST(EditTextModel, UndoAndRedoFromAFreshModel)
{
    CEditText m = WithText("abc");
    // At the only entry with the text equal to it: nothing.
    CEditText fresh;
    // undoPos is one more than the index of the current entry, so 1 stands for entry 0, the empty
    // text a new model starts with.
    fresh.Undo();
    EXPECT_EQ(fresh.undoPos, 1);
    EXPECT_EQ(fresh.undoList.size(), 1u);
    fresh.Redo();
    EXPECT_EQ(fresh.undoPos, 1);

    // "abc" was never pushed. Undo first appends it as entry 1 and then steps back to entry 0,
    // otherwise Redo would have nothing to return to.
    m.Undo();
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.undoList, (std::vector<std::string>{"", "abc"}));
    EXPECT_EQ(m.undoPos, 1);
    EXPECT_TRUE(m.undoPending);
    m.Redo();
    EXPECT_EQ(m.text, "abc");
    EXPECT_EQ(m.caret, 3);
    EXPECT_EQ(m.undoPos, 2);
    // Already at the last entry, so the position stays at 2.
    m.Redo();
    EXPECT_EQ(m.undoPos, 2);

    // A push right after an undo drops the redo state and adds nothing.
    m.Undo();
    // The list is cut to its first undoPos entries, here one, and the pending mark left by the
    // undo is cleared.
    m.PushUndo();
    EXPECT_EQ(m.undoList, (std::vector<std::string>{""}));
    EXPECT_EQ(m.undoPos, 1);
    EXPECT_FALSE(m.undoPending);
}

class EditScroll : public Edit
{
protected:
    // Sets text, caret, font, box and scroll afresh, so one row does not depend on the row before.
    // The selection is left alone, which the last check of the test relies on.
    S32 ScrollFor(const std::string& s, S32 caret, S32 alignment, S32 start = 0)
    {
        model.text = s;
        model.caret = caret;
        model.font = font;
        model.boxLeft = Box.left, model.boxRight = Box.right;
        model.scroll = start;
        model.KeepCaretInView(alignment);
        return model.scroll;
    }
};

TEST_F(EditScroll, CaretStaysInTheBox)
{
    // A character is 5 pixels wide here, so "abc" takes 15.
    const std::string wide(40, 'w'); // 200 pixels in a box of 100
    struct Row
    {
        const char* what;
        std::string text;
        // Scroll is the pixel of the text shown at the left edge of the box. Caret 30 lies at 150,
        // and a scroll of 50 puts it on the right edge. Caret 5 lies at 25, left of a view that
        // starts at 60, so the scroll goes back to 25. A wide text scrolls no further than 200 -
        // 100 = 100, while a short right-aligned one gets a negative scroll, 15 - 100 = -85.
        S32 caret, alignment, start, scroll;
    } rows[] = {
        {"narrow left", "abc", 3, 0, 0, 0},
        {"narrow left, scrolled before", "abc", 0, 0, 40, 0},
        {"narrow right", "abc", 0, 1, 0, 15 - 100},
        {"centre is left", "abc", 2, 2, 0, 0},
        {"past the right edge", wide, 30, 0, 0, 150 - 100},
        {"left of the view", wide, 5, 0, 60, 25},
        {"no room after the end", wide, 39, 0, 150, 100},
        {"wide right", wide, 0, 1, 0, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ScrollFor(r.text, r.caret, r.alignment, r.start), r.scroll);
    }
    // Both selection ends out of view: the end at selStart is shown.
    model.selStart = 2, model.selEnd = 38;
    // The character at selStart begins at 2 * 5 = 10 pixels, and that becomes the scroll although
    // the caret is at 0.
    EXPECT_EQ(ScrollFor(wide, 0, 0), 10);
}

TEST_F(Edit, AClickGivesTheFocusAndOneOutsideTakesItWithResultTwo)
{
    text = "hello world";
    Settle();
    Type("xy"); // typed in a tick before the focus: never inserted
    Tick();
    // In the tick of the click that gives the focus: what was typed before the press is not the
    // box's, what was typed after it is.
    Type("p");
    MoveTo(XOf(3), Box.top + 2);
    Type("k");
    Button(true);
    Type("q");
    EXPECT_EQ(Step(), CEditText::ResultNone);
    EXPECT_TRUE(model.HasFocus());
    // The click puts the caret at 3 and the "q" is then inserted there, which moves it to 4.
    EXPECT_EQ(model.caret, 4);
    EXPECT_EQ(text, "helqlo world");
    Button(false);
    (void)TypeStep("z");
    EXPECT_EQ(text, "helqzlo world");
    // Set directly, to show that losing the focus drops a selection as well as the caret position.
    model.selStart = 1, model.selEnd = 4;

    MoveTo(10, 10);
    Button(true);
    EXPECT_EQ(Step(), CEditText::ResultLeave);
    EXPECT_FALSE(model.HasFocus());
    EXPECT_EQ(model.caret, 0);
    EXPECT_FALSE(model.HasSelection());
    Button(false);
    // Leaving is reported in the tick of the outside click and not again.
    EXPECT_EQ(Step(), CEditText::ResultNone);
    EXPECT_EQ(text, "helqzlo world");

    // Without the permission to take input a click inside does nothing.
    mayInput = false;
    Focus(2);
    EXPECT_FALSE(model.HasFocus());
}

// Two boxes, the first focused: a character typed in the tick of the click into the second goes
// to the second, whichever of the two takes its step first.
TEST_F(Edit, TextTypedInTheTickOfAClickIntoAnotherBoxGoesToThatBox)
{
    // The same size as the first box and 20 pixels below it, so one pointer position cannot lie in
    // both.
    const QtmlRect other{Box.left, Box.bottom + 20, Box.right, Box.bottom + 20 + (Box.bottom - Box.top)};
    for (const BIT otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "the other box steps first" : "the focused box steps first");
        CEditText second;
        std::string secondText;
        text.clear();
        Focus();
        (void)TypeStep("a");
        ASSERT_EQ(text, "a");
        // One Tick serves both boxes, so both see the same click and character. Only the order of
        // the two HandleInput calls differs between the rounds.
        const auto stepBoth = [&] {
            Tick();
            const auto stepSecond = [&] {
                (void)second.HandleInput(secondText, font, other.left, other.top, other.right, other.bottom, Window,
                                         true, CEditText::ModeString, 0, 0, 0);
            };
            if (otherFirst)
                stepSecond();
            (void)model.HandleInput(text, font, Box.left, Box.top, Box.right, Box.bottom, Window, mayInput, mode,
                                    align, limit1, limit2);
            if (!otherFirst)
                stepSecond();
        };
        Settle();
        MoveTo(other.left + 2, other.top + 2);
        Button(true);
        Type("k");
        stepBoth();
        Button(false);
        stepBoth();
        EXPECT_TRUE(second.HasFocus());
        EXPECT_FALSE(model.HasFocus());
        EXPECT_EQ(text, "a");
        EXPECT_EQ(secondText, "k");
    }
}

TEST_F(Edit, EnterGivesResultOneInAFocusedTick)
{
    // Without the focus the key gives no result.
    EXPECT_EQ(Press(VkEnter), CEditText::ResultNone);
    Focus();
    EXPECT_EQ(Press(VkEnter), CEditText::ResultEnter);
}

TEST_F(Edit, TypedCharactersGoThroughTheFilters)
{
    mode = CEditText::ModeInt;
    Focus();
    U32 bells = Bells();
    (void)TypeStep("12a");
    EXPECT_EQ(text, "12");
    EXPECT_EQ(model.caret, 0); // the filter removed something: the caret stays
    EXPECT_EQ(Bells(), bells + 1);

    // Typing "4" at caret 1 makes "1423", one over the limit of 3. The character at the caret is
    // taken out again, which leaves "123" with the caret still at 1.
    text = "123";
    limit1 = 3;
    model.caret = 1;
    bells = Bells();
    Focus(1);
    (void)TypeStep("4");
    EXPECT_EQ(text, "123");
    EXPECT_EQ(model.caret, 1);
    EXPECT_EQ(Bells(), bells + 1);

    mode = CEditText::ModeHex;
    limit1 = 0;
    text.clear();
    Focus();
    (void)ShiftedTypeStep("$");
    (void)TypeStep("xff");
    // The "$" from the first step stays until an "x" follows, and then the pair becomes "0x". The
    // prefix keeps its length, so the caret needs no correction.
    EXPECT_EQ(text, "0xFF");
    EXPECT_EQ(model.caret, 4);
}

TEST(EditTextFilters, RemoveOneRejectedCharacterOrTrimToTheLimits)
{
    struct Row
    {
        const char* what;
        // For whole numbers limit1 counts digits, and for hex the digits after the prefix: "0xABC"
        // with limit 2 and the caret at 2 loses its "A". For floats limit1 is for the part before
        // the point and limit2 for the fraction. Zero and negative values do not trim.
        S32 mode, limit1, limit2;
        std::string before;
        S32 caret;
        // A folder name loses its leading spaces, dot and colon. A file name keeps the path before
        // the last backslash and gets its extension in lower case.
        std::string after;
        // True where the int, hex or float filter took something out. The folder and file rows
        // return false even when the text changed and the bell rang.
        BIT result;
        // Trimming takes characters after the caret first, and the caret stays. With none there it
        // takes those before it and the caret moves back: "1234" with limit 2 and caret 4 becomes
        // "12" with caret 2.
        S32 caretAfter;
        // One call rings once even when it removes two characters.
        U32 bells;
    } rows[] = {
        {"int: sign first", CEditText::ModeInt, 0, 0, "-12", 0, "-12", false, 0, 0},
        {"int: one rejected per call, from the end", CEditText::ModeInt, 0, 0, "1a2b", 0, "1a2", true, 0, 1},
        {"int: sign inside", CEditText::ModeInt, 0, 0, "1-2", 0, "12", true, 0, 1},
        {"int: trimmed at the caret", CEditText::ModeInt, 3, 0, "1423", 1, "123", true, 1, 1},
        {"int: negative limit never trims", CEditText::ModeInt, -1, 0, "12345", 5, "12345", false, 5, 0},
        {"int: nothing after the caret", CEditText::ModeInt, 2, 0, "1234", 4, "12", true, 2, 1},
        {"hex: upper case and $x", CEditText::ModeHex, 0, 0, "$xff", 4, "0xFF", false, 4, 0},
        {"hex: x second", CEditText::ModeHex, 0, 0, "5x", 2, "5x", false, 2, 0},
        {"hex: capital X", CEditText::ModeHex, 0, 0, "X", 0, "", true, 0, 1},
        {"hex: digits after 0x", CEditText::ModeHex, 2, 0, "0xABC", 2, "0xBC", true, 2, 1},
        {"hex: digits after $", CEditText::ModeHex, 2, 0, "$ABC", 3, "$AB", true, 3, 1},
        {"hex: negative limit", CEditText::ModeHex, -4, 0, "ABCDEF", 6, "ABCDEF", false, 6, 0},
        {"float: fraction over", CEditText::ModeFloat, 2, 1, "12.34", 4, "12.3", true, 4, 1},
        {"float: second point", CEditText::ModeFloat, 2, 1, "12.3.", 4, "12.3", true, 4, 1},
        {"float: whole part over", CEditText::ModeFloat, 2, 1, "125.3", 2, "12.3", true, 2, 1},
        {"float: no limits", CEditText::ModeFloat, 0, 0, "12345.6789", 3, "12345.6789", false, 3, 0},
        {"float: no point", CEditText::ModeFloat, 2, 0, "123", 1, "13", true, 1, 1},
        {"float: the point is never trimmed", CEditText::ModeFloat, 1, 0, "123.4", 3, "1.4", true, 1, 1},
        {"float: fraction, nothing after", CEditText::ModeFloat, 0, 1, "1.234", 5, "1.2", true, 3, 1},
        {"folder", CEditText::ModeFolder, 0, 0, "  a.b:c", 7, "abc", false, 3, 1},
        {"file keeps its folder", CEditText::ModeFile, 0, 0, "dir\\my:file.TXT", 15, "dir\\myfile.txt", false, 14, 1},
        {"file unchanged", CEditText::ModeFile, 0, 0, "a.txt", 1, "a.txt", false, 1, 0},
        {"other modes", 9, 1, 1, "abc", 0, "abc", false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CEditText m = WithText(r.before, r.caret);
        // The bell count runs on across rows, so only the difference means anything.
        const U32 bells = PlatBellCount();
        EXPECT_EQ(m.FilterText(r.mode, r.limit1, r.limit2), r.result);
        EXPECT_EQ(m.text, r.after);
        EXPECT_EQ(m.caret, r.caretAfter);
        EXPECT_EQ(PlatBellCount(), bells + r.bells);
    }
}

TEST_F(Edit, FloatLimitsApplyOnTheCaretsSide)
{
    mode = CEditText::ModeFloat;
    // At most two digits before the point and one after it, which "12.3" already fills on both
    // sides.
    limit1 = 2, limit2 = 1;
    text = "12.3";
    Focus(4);
    (void)TypeStep("5");
    EXPECT_EQ(text, "12.3");
    (void)TypeStep(".");
    EXPECT_EQ(text, "12.3");
    // Now on the whole part: "127.3" is one digit over and the new "7" goes, so the caret is back
    // at 2.
    Focus(2);
    (void)TypeStep("7");
    EXPECT_EQ(text, "12.3");
    EXPECT_EQ(model.caret, 2);
    limit1 = limit2 = 0;
    (void)TypeStep("7");
    EXPECT_EQ(text, "127.3");
    EXPECT_EQ(model.caret, 3);
}

TEST_F(Edit, SelectAllThenACharacterReplacesIt)
{
    Focus();
    Shortcut(Vk('A'));
    // In an empty text the selection is 0 to 0 and not -1. The next character must still be
    // inserted normally.
    EXPECT_EQ(model.selStart, 0);
    EXPECT_EQ(model.selEnd, 0);
    (void)TypeStep("q");
    EXPECT_EQ(text, "q");
    EXPECT_EQ(model.caret, 1);
    text = "hello";
    Shortcut(Vk('A'));
    (void)TypeStep("j");
    EXPECT_EQ(text, "j");
}

TEST_F(Edit, HeldBackspaceRemovesAtTicksZeroTenElevenTwelve)
{
    // Five of the 15 characters go in the loop, so the text cannot run out and hide a removal.
    text = std::string(15, 'b');
    Focus(15);
    Hold(VkBack, true);
    std::vector<S32> removedAt;
    for (S32 tick = 0; tick < 14; ++tick) {
        const std::size_t before = text.size();
        (void)Step();
        if (text.size() < before)
            removedAt.push_back(tick);
    }
    // The press removes one character at once, the next follows ten ticks later, and from then on
    // one goes in each tick.
    EXPECT_EQ(removedAt, (std::vector<S32>{0, 10, 11, 12, 13}));
    Hold(VkBack, false);
    (void)Step();
    // A new press while the countdown still runs waits for it.
    Hold(VkBack, true);
    (void)Step();
    Hold(VkBack, false);
    (void)Step();
    // Measured after the first quick press has been released, so the check covers the second press
    // alone.
    const std::size_t after = text.size();
    Hold(VkBack, true);
    (void)Step();
    EXPECT_EQ(text.size(), after);
    Hold(VkBack, false);
    (void)Step();
}

TEST_F(Edit, BackspaceAndDeleteWithAndWithoutASelection)
{
    text = "abcdef";
    Focus(3);
    // Delete without a selection does nothing.
    (void)Press(VkDelete);
    EXPECT_EQ(text, "abcdef");
    model.selStart = 1, model.selEnd = 3;
    // With a selection the two keys block each other for as long as both are down. Once Delete is
    // released, the Backspace still held removes "bc".
    Hold(VkBack, true);
    Hold(VkDelete, true);
    (void)Step();
    (void)Step();
    EXPECT_EQ(text, "abcdef");
    Hold(VkDelete, false);
    (void)Step();
    EXPECT_EQ(text, "adef");
    Hold(VkBack, false);
    // Twelve ticks outlast the ten-tick wait, otherwise the next Backspace would be ignored.
    for (int i = 0; i < 12; ++i)
        (void)Step(); // the countdown runs out
    // Without a selection Backspace and Delete together act as Backspace.
    model.caret = 2;
    Hold(VkBack, true);
    Hold(VkDelete, true);
    (void)Step();
    // Backspace takes the "d" before caret 2 of "adef". Delete would have taken the "e".
    EXPECT_EQ(text, "aef");
    Hold(VkBack, false);
    Hold(VkDelete, false);
    (void)Step();
}

TEST_F(Edit, ReadOnlyBoxesMoveAndSelectButNeverChange)
{
    mode = CEditText::ModeReadOnly;
    text = "fixed";
    // Something to paste, so that a paste into the read-only box would show up in the text.
    PlatClipboardSet({{std::string(PlatClipText), {'z'}}});
    Focus(2);
    (void)TypeStep("abc");
    (void)Press(VkBack);
    Shortcut(Vk('Z'));
    Shortcut(Vk('Y'));
    Shortcut(Vk('V'));
    EXPECT_EQ(text, "fixed");
    (void)Press(VkRight);
    EXPECT_EQ(model.caret, 3);
    ShiftArrow(VkLeft);
    EXPECT_EQ(model.selStart, 2);
    EXPECT_EQ(model.selEnd, 3);
    Shortcut(Vk('X'));
    EXPECT_EQ(text, "fixed");
    // Cut still copies here: the "z" put earlier has been replaced by the selected "x", while the
    // text stays whole.
    EXPECT_EQ(ClipboardGetText(), "x");
}

TEST_F(Edit, ShiftArrowsMoveTheEndAwayFromTheCaret)
{
    text = "abcdef";
    Focus(3);
    // The caret stays at 3 as the fixed end. Going left moves selStart to 2 and then 1, two steps
    // right bring it back to 3 and end the selection, and one more moves selEnd to 4.
    ShiftArrow(VkLeft);
    EXPECT_EQ(model.selStart, 2);
    EXPECT_EQ(model.selEnd, 3);
    ShiftArrow(VkLeft);
    EXPECT_EQ(model.selStart, 1);
    ShiftArrow(VkRight);
    ShiftArrow(VkRight);
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.caret, 3);
    ShiftArrow(VkRight);
    EXPECT_EQ(model.selStart, 3);
    EXPECT_EQ(model.selEnd, 4);
    // The arrows alone do nothing while a selection exists.
    (void)Press(VkLeft);
    EXPECT_EQ(model.caret, 3);
}

TEST_F(Edit, CutCopyPasteUndoRedoThroughTheClipboard)
{
    text = "hello";
    Focus(5);
    model.selStart = 1, model.selEnd = 3;
    Shortcut(Vk('C'));
    EXPECT_EQ(ClipboardGetText(), "el");
    Shortcut(Vk('X'));
    EXPECT_EQ(text, "hlo");
    EXPECT_EQ(model.caret, 1);
    Shortcut(Vk('V'));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(model.caret, 3);
    // One undo goes back to the empty first entry, past both the cut and the paste. Redo then
    // returns to the text that was left.
    Shortcut(Vk('Z'));
    EXPECT_EQ(text, "");
    Shortcut(Vk('Y'));
    EXPECT_EQ(text, "hello");
    // Cut and Copy need a selection.
    Shortcut(Vk('X'));
    EXPECT_EQ(text, "hello");
}

TEST_F(Edit, PastedTextIsOutsideInput)
{
    text = "ab";
    Focus(1);
    // It ends at its first NUL.
    PlatClipboardSet({{std::string(PlatClipText), {'x', 'y', 0, 'z'}}});
    // The NUL ends the paste after "xy", which goes in at caret 1, between "a" and "b".
    Shortcut(Vk('V'));
    EXPECT_EQ(text, "axyb");
    // No text, or exactly "[NULL]": nothing.
    PlatClipboardSet({{std::string(PlatClipPng), {1, 2, 3}}});
    Shortcut(Vk('V'));
    PlatClipboardSet({{std::string(PlatClipText), {'[', 'N', 'U', 'L', 'L', ']'}}});
    Shortcut(Vk('V'));
    EXPECT_EQ(text, "axyb");
    // Never longer than a box keeps, and the box keeps MaxLength.
    std::vector<U08> big(70000, 'q');
    PlatClipboardSet({{std::string(PlatClipText), big}});
    std::string pasted;
    // The paste function has its own limit, checked here without a box. The box then has to cut
    // again, because its four characters and a full paste together are too long.
    ASSERT_TRUE(CEditText::PasteFromClipboard(pasted));
    EXPECT_EQ(pasted.size(), std::size_t(CEditText::MaxLength));
    Shortcut(Vk('V'));
    EXPECT_EQ(text.size(), std::size_t(CEditText::MaxLength));
    EXPECT_EQ(model.caret, CEditText::MaxLength);
}

TEST_F(Edit, PastesOverALimitTrimBeforeTheCaretAtTheEnd)
{
    mode = CEditText::ModeInt;
    limit1 = 4;
    text = "12";
    Focus(2);
    PlatClipboardSet({{std::string(PlatClipText), {'3', '4', '5', '6'}}});
    // The paste makes "123456" with the caret at 6. Nothing follows the caret, so the last two
    // digits go and the caret moves back to 4.
    Shortcut(Vk('V'));
    EXPECT_EQ(text, "1234");
    EXPECT_EQ(model.caret, 4);
}

TEST_F(Edit, ALongerTextIsCutInTheFirstFocusedTick)
{
    // Without the focus the caller's string is left at its full length.
    text = std::string(40000, 'k');
    (void)Step();
    EXPECT_EQ(text.size(), 40000u);
    Focus(1);
    EXPECT_EQ(text.size(), std::size_t(CEditText::MaxLength));
    // The cut leaves the caret at the new end, although the focus was asked for at position 1.
    EXPECT_EQ(model.caret, CEditText::MaxLength);
}

TEST_F(Edit, DoubleClickSelectsAllWithoutMovingTheCaret)
{
    // In an empty box a double click selects nothing.
    Focus(0);
    MoveTo(Box.left, Box.top + 2);
    Button(true);
    (void)Step();
    Button(false);
    (void)Step();
    EXPECT_FALSE(model.HasSelection());
    text = "double";
    // The click that gives the focus counts as the first press of the double click below.
    Focus(3);
    EXPECT_EQ(model.caret, 3);
    // The second press within 30 ticks.
    MoveTo(XOf(3), Box.top + 2);
    Button(true);
    (void)Step();
    EXPECT_EQ(model.selStart, 0);
    EXPECT_EQ(model.selEnd, 6);
    EXPECT_EQ(model.caret, 3);
    Button(false);
    (void)Step();
}

TEST_F(Edit, DraggingSelectsFromThePressToThePointer)
{
    text = "abcdefghij";
    // Forty ticks outlast the 30 within which a second press selects all.
    for (int i = 0; i < 40; ++i)
        (void)Step(); // no double press with the setup's click
    MoveTo(XOf(2), Box.top + 2);
    Button(true);
    (void)Step();
    EXPECT_EQ(model.caret, 2);
    // Within 2 pixels nothing is selected yet.
    MoveTo(XOf(2) + 2, Box.top + 2);
    (void)Step();
    EXPECT_FALSE(model.HasSelection());
    MoveTo(XOf(6), Box.top + 2);
    (void)Step();
    // The start stays where the button went down and the end follows the pointer.
    EXPECT_EQ(model.selStart, 2);
    EXPECT_EQ(model.selEnd, 6);
    MoveTo(XOf(2), Box.top + 2);
    (void)Step();
    // Back at the press position there is no selection, but the press position is kept for the
    // next move.
    EXPECT_EQ(model.selEnd, -1);
    MoveTo(XOf(1), Box.top + 2);
    (void)Step();
    // Left of the press the end is lower than the start. The two are not swapped, and the order
    // stays after the release.
    EXPECT_EQ(model.selEnd, 1);
    Button(false);
    (void)Step();
    EXPECT_EQ(model.selStart, 2);
    EXPECT_EQ(model.selEnd, 1);
}

TEST_F(Edit, ATextReplacedFromOutsideNeverLeavesTheCaretPastItsEnd)
{
    text = "abcdefgh";
    Focus(8);
    model.selStart = 6, model.selEnd = 8;
    text = "ab";
    (void)Step();
    // The caret and both selection ends pointed past the two characters left. Once they are pulled
    // in, the selection covers nothing, so the "z" is added without removing a character.
    EXPECT_LE(model.caret, 2);
    EXPECT_LE(model.selStart, 2);
    EXPECT_LE(model.selEnd, 2);
    (void)TypeStep("z");
    EXPECT_EQ(text, "abz");
}

class EditDraw : public Edit
{
protected:
    // The caret lines and the glyph count of one draw.
    struct Drawn
    {
        std::vector<U32> caretColours;
        U64 glyphs = 0;
        U64 fills = 0;
    };
    // Starts a new frame, draws the model once and sorts the queued requests by kind. Lines stand
    // for the caret, sprite frames for glyphs. Draw also changes the clip passed in: it must end
    // as the box widened by one pixel on the left.
    Drawn DrawOnce(S32 alignment)
    {
        CRender::BeginFrame();
        QtmlRect clip = Window;
        model.Draw(clip, 0xFF112233, alignment, false);
        Drawn d;
        const RenderRequest* r = CRender::Requests();
        for (U64 i = 0; i < CRender::RequestCount(); ++i) {
            if (r[i].kind == CRender::KindLine)
                d.caretColours.push_back(r[i].colour);
            if (r[i].kind == CRender::KindSpriteFrame)
                ++d.glyphs;
            if (r[i].kind == CRender::KindRectFill)
                ++d.fills;
        }
        EXPECT_EQ(clip, (QtmlRect{Box.left - 1, Box.top, Box.right, Box.bottom}));
        return d;
    }
};

TEST_F(EditDraw, TheCaretBlinksOnlyInAFocusedBoxWithoutSelection)
{
    text = "abc";
    (void)Step();
    Drawn d = DrawOnce(0);
    EXPECT_TRUE(d.caretColours.empty());
    // With alignment 0 the draw queues 76 sprite frames besides the three letters. With alignment
    // 1 it queues the letters alone.
    EXPECT_EQ(d.glyphs, 3u + 76u);
    EXPECT_EQ(DrawOnce(1).glyphs, 3u);
    EXPECT_EQ(DrawOnce(1).fills, 1u);

    Focus(1);
    std::vector<U32> seen;
    for (int i = 0; i < 34; ++i) {
        (void)Step();
        d = DrawOnce(0);
        ASSERT_EQ(d.caretColours.size(), 1u);
        // A colour is noted only when it differs from the one before, so three entries after 34
        // ticks mean that it changed twice.
        if (seen.empty() || seen.back() != d.caretColours[0])
            seen.push_back(d.caretColours[0]);
    }
    EXPECT_EQ(seen.size(), 3u);
    // A selection hides the caret line even though the box keeps the focus.
    model.selStart = 0, model.selEnd = 2;
    (void)Step();
    EXPECT_TRUE(DrawOnce(0).caretColours.empty());
}
} // namespace
