/*
 * Runs a one-line edit box one tick at a time. HandleInput takes the caller's text in, settles the
 * focus from the last click, and for a focused box goes through mouse, Ctrl shortcuts, Shift
 * selection and editing keys in that order, then caps the length, scrolls and hands the text back.
 * Typed and pasted text goes through FilterText, which applies the mode and its limits. Draw works
 * from the box, font, scroll and caret that the last HandleInput left, so it comes after it.
 */
#include "RGUI/CEditText.h"

#include "Fwk/Clipboard.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Geometry/Geometry.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Main/Engine/Render/CRender.h"

#include <algorithm>
#include <limits>

namespace
{
// A drag selection with the mouse has begun; every click into any box clears it.
BIT DragSelecting = false;

// Key codes of player 0 that the box reads.
constexpr U32 KeyBackspace = 57, KeyDelete = 59, KeyLeft = 9, KeyRight = 10, KeyTab = 13;
constexpr U32 KeyA = 74, KeyC = 76, KeyV = 95, KeyX = 97, KeyY = 98, KeyZ = 99;

constexpr S32 Placeholder = 76; // blanks drawn after a text that is not right-aligned
constexpr U32 CaretLitColour = 0xFFFFFFFF, CaretDarkColour = 0xFF000000;

BIT Down(U32 key) { return CInput::Key(key, 0) != 0; }
BIT Pressed(U32 key) { return CInput::KeyState(key, 0) == 1; }

void Beep() { PlaySystemSound(".Default", ".Default"); }

S32 Saturate(S64 v)
{
    return S32(std::clamp<S64>(v, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

BIT IsDigit(char c) { return c >= '0' && c <= '9'; }
BIT IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// Where trimming at the caret stops taking the character at the caret.
S32 WholeText(const std::string& text) { return S32(text.size()); }
S32 BeforePoint(const std::string& text) { return S32(std::min(text.find('.'), text.size())); }

// Folder part kept; the file name and its extension cleaned.
BIT SanitizeFilePath(std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    const std::size_t nameAt = cut == std::string::npos ? 0 : cut + 1;
    std::string name = path.substr(nameAt);
    if (!SanitizeFileNameAndExtension(name))
        return false;
    path = path.substr(0, nameAt) + name;
    return true;
}
} // namespace

CEditText::CEditText()
{
    font = NoQGEID;
    Reset();
}

void CEditText::Reset()
{
    focused = true;
    text.clear();
    typedText.clear();
    // undoPos counts the states up to the shown one: undoList[undoPos - 1] is the current state,
    // and entries from undoPos on can be redone. The list starts with the empty text as its only
    // state.
    undoList.assign(1, std::string());
    scroll = 0;
    caret = 0;
    selStart = selEnd = -1;
    undoPos = 1;
    maxLength = MaxLength;
    blinkTicks = 0;
    repeatCountdown = 0;
    repeatDelay = 10;
    wasFocused = readOnly = undoPending = caretLit = false;
    boxLeft = boxTop = boxRight = boxBottom = 0;
    font = 0;
}

void CEditText::ClampToText()
{
    const S32 n = Length_();
    caret = std::clamp(caret, 0, n);
    for (S32* end : {&selStart, &selEnd})
        if (*end >= 0)
            *end = std::min(*end, n);
}

// The ends may come in either order, as after a drag to the left. A missing end of -1 becomes 0
// here: selStart 3 with selEnd -1 gives 0..3, and DeleteSelection would erase three characters, so
// callers test HasSelection first.
void CEditText::Ordered_(S32& lo, S32& hi) const
{
    const S32 n = Length_();
    lo = std::clamp(std::min(selStart, selEnd), 0, n);
    hi = std::clamp(std::max(selStart, selEnd), lo, n);
}

void CEditText::DeleteSelection()
{
    S32 lo = 0, hi = 0;
    Ordered_(lo, hi);
    text.erase(std::size_t(lo), std::size_t(hi - lo));
    caret = lo;
    ClearSelection();
}

std::string CEditText::CutSelection()
{
    std::string cut = GetSelectedText();
    DeleteSelection();
    return cut;
}

std::string CEditText::GetSelectedText()
{
    S32 lo = 0, hi = 0;
    Ordered_(lo, hi);
    return text.substr(std::size_t(lo), std::size_t(hi - lo));
}

void CEditText::CopyToClipboard(const std::string& text) { ClipboardPutText(text); }

BIT CEditText::PasteFromClipboard(std::string& out)
{
    std::string got = ClipboardGetText();
    if (got == "[NULL]")
        return false;
    // Another program's text: it ends at a NUL and is never longer than a box keeps.
    got.resize(std::min({got.size(), got.find('\0'), std::size_t(MaxLength)}));
    out = std::move(got);
    return true;
}

void CEditText::PushUndo()
{
    undoPending = false;
    undoPos = std::clamp(undoPos, 0, S32(undoList.size()));
    undoList.resize(std::size_t(undoPos));
    // A text equal to the last kept state is not stored twice. The empty test comes first because
    // undoPos is 0 in that case and there is no state before it to compare with.
    if (undoList.empty() || undoList[std::size_t(undoPos) - 1] != text) {
        undoList.push_back(text);
        ++undoPos;
    }
}

void CEditText::Undo()
{
    // Changes made on top of the newest state are stored first so that Redo can return to them.
    // With the states "" and "ab" and the text "abc", the list grows to three, undoPos goes to 3
    // and back to 2, and "ab" is shown.
    if (undoPos == S32(undoList.size()) && undoList.back() != text) {
        undoList.push_back(text);
        ++undoPos;
    }
    if (undoPos <= 1)
        return;
    --undoPos;
    text = undoList[std::size_t(undoPos) - 1];
    // The flag makes the next edit or the loss of focus call PushUndo, which cuts off the states
    // beyond this one; until then Redo can still reach them.
    undoPending = true;
    caret = Length_();
    ClampToText();
}

void CEditText::Redo()
{
    if (undoPos >= S32(undoList.size()))
        return;
    text = undoList[std::size_t(undoPos)];
    ++undoPos;
    undoPending = true;
    caret = Length_();
    ClampToText();
}

S32 CEditText::PrefixWidth_(S32 count) const { return CRender::EditTextPrefixWidth(font, text, count); }

S32 CEditText::HitTest_(S32 x, S32 y) const
{
    return CRender::EditTextHitTest(font, text, boxLeft, boxTop, boxRight, boxBottom, x, y, scroll);
}

void CEditText::KeepCaretInView(S32 alignment)
{
    const S64 w = CRender::EditTextWidth(font, text);
    const S64 boxWidth = S64(boxRight) - boxLeft;
    // Right-aligned text ends at the box's right edge: a text 40 wide in a box of 100 gives a
    // scroll of -60, and Draw then starts it 60 pixels in.
    if (alignment == 1) {
        scroll = Saturate(w - boxWidth);
        return;
    }
    ClampToText();
    const BIT selection = HasSelection();
    const S64 m = PrefixWidth_(selection ? selEnd : caret);
    S64 s = scroll;
    // No gap may open on the right while text is hidden on the left: a text 300 wide in a box of
    // 100 with scroll 250 goes back to 200.
    if (boxWidth > w - s)
        s = w - boxWidth;
    if (boxWidth > w) {
        scroll = 0;
        return;
    }
    const auto show = [&](S64 x) {
        if (x < s)
            s = x;
        else if (x > s + boxWidth)
            s = x - boxWidth;
    };
    // The scroll moves just far enough to bring a position into view. With a selection selEnd
    // comes first and selStart last, so the start wins when the two are further apart than the box
    // is wide.
    show(m);
    if (selection)
        show(PrefixWidth_(selStart));
    scroll = Saturate(s);
}

void CEditText::Draw(QtmlRect& clip, U32 colour, S32 alignment, BIT gpudl)
{
    // The caller's own clip is narrowed to the box, with one pixel more on the left, and stays
    // narrowed after the call.
    clip.left = std::max(clip.left, Saturate(S64(boxLeft) - 1));
    clip.top = std::max(clip.top, boxTop);
    clip.right = std::min(clip.right, boxRight);
    clip.bottom = std::min(clip.bottom, boxBottom);
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    ClampToText();
    const S32 shownCaret = focused ? caret : -1;
    const U32 caretColour = caretLit ? CaretLitColour : CaretDarkColour;
    std::string shown = text;
    if (alignment == 1)
        CRender::RectFill(clip.left, clip.top, clip.right - 1, clip.bottom - 1, CRender::GetDrawColor(), 1, 0);
    else
        shown.append(std::size_t(Placeholder), ' ');
    CRender::DrawEditText(font, Saturate(S64(boxLeft) - scroll), boxTop, colour, 5, gpudl ? 1 : 0, shown, selStart,
                          selEnd, shownCaret, SelectedGlyphColour, SelectionColour, caretColour);
}

template <class Over>
void CEditText::TrimAtCaret_(Over over, S32 (*end)(const std::string&))
{
    // Each pass removes one character or returns, so the loop comes to an end. With a limit of 3
    // and a 4 typed after "123", the text is "1234" with the caret still at 3, so the new 4 is
    // what goes.
    while (over()) {
        caret = std::clamp(caret, 0, Length_());
        if (caret < end(text))
            text.erase(std::size_t(caret), 1);
        else if (caret > 0)
            text.erase(std::size_t(--caret), 1);
        else
            return;
    }
}

BIT CEditText::RemoveRejected_(S32 index)
{
    if (index < 0)
        return false;
    text.erase(std::size_t(index), 1);
    Beep();
    return true;
}

// In the number modes a call stops at the first correction: one rejected character goes, and the
// limits are then not looked at. The true result also tells HandleEditKeys_ to leave the caret
// where the text was inserted.
BIT CEditText::FilterText(S32 mode, S32 limit1, S32 limit2)
{
    // A limit of 0 or less never trims.
    const auto over = [](S64 count, S32 limit) { return limit > 0 && count > limit; };
    const S32 n = Length_();
    switch (mode) {
    case ModeInt: {
        S32 bad = -1;
        // The scan runs from the end, so the last bad character is the one found. An accepted sign
        // counts towards the limit: "-123" has length 4.
        for (S32 i = n; i-- > 0 && bad < 0;)
            if (!IsDigit(text[std::size_t(i)]) && !(i == 0 && (text[0] == '+' || text[0] == '-')))
                bad = i;
        if (RemoveRejected_(bad))
            return true;
        if (!over(n, limit1))
            return false;
        TrimAtCaret_([&] { return over(Length_(), limit1); }, WholeText);
        Beep();
        return true;
    }
    case ModeHex: {
        for (char& c : text)
            if (c >= 'a' && c <= 'f')
                c = char(c - 'a' + 'A');
        S32 bad = -1;
        for (S32 i = n; i-- > 0 && bad < 0;) {
            const char c = text[std::size_t(i)];
            if (!IsHexDigit(c) && !(i == 1 && c == 'x') && !(i == 0 && c == '$'))
                bad = i;
        }
        if (RemoveRejected_(bad))
            return true;
        // A leading "$x" becomes "0x", so "$x1F" turns into "0x1F"; digits() leaves the prefix out
        // and gives 2.
        if (n >= 2 && text[0] == '$' && text[1] == 'x')
            text[0] = '0';
        const auto digits = [&] {
            const S32 len = Length_();
            if (len >= 2 && text[0] == '0' && text[1] == 'x')
                return len - 2;
            return len >= 1 && text[0] == '$' ? len - 1 : len;
        };
        if (!over(digits(), limit1))
            return false;
        TrimAtCaret_([&] { return over(digits(), limit1); }, WholeText);
        Beep();
        return true;
    }
    case ModeFloat: {
        S32 bad = -1;
        BIT dotSeen = false;
        // This scan runs forwards, unlike the integer one, so the first point is kept and a second
        // one is rejected: "1.2.3" loses the point at index 3.
        for (S32 i = 0; i < n && bad < 0; ++i) {
            const char c = text[std::size_t(i)];
            if (IsDigit(c) || (i == 0 && (c == '+' || c == '-')))
                continue;
            if (c == '.' && !dotSeen)
                dotSeen = true;
            else
                bad = i;
        }
        if (RemoveRejected_(bad))
            return true;
        // The caret's side of the point decides which part is checked. In "1.256" with limit2 at 2
        // and the caret at 5, the 6 goes and the caret ends at 4.
        const std::size_t d = text.find('.');
        const auto fraction = [&] {
            const std::size_t at = text.find('.');
            return at == std::string::npos ? S64(0) : S64(text.size() - at - 1);
        };
        const auto whole = [&] { return S64(std::min(text.find('.'), text.size())); };
        if (d == std::string::npos) {
            if (!over(n, limit1))
                return false;
            TrimAtCaret_([&] { return over(Length_(), limit1); }, WholeText);
        } else if (S64(caret) > S64(d)) {
            if (!over(fraction(), limit2))
                return false;
            TrimAtCaret_([&] { return over(fraction(), limit2); }, WholeText);
        } else {
            // The point itself is never trimmed: at the point the digit before it goes.
            if (!over(whole(), limit1))
                return false;
            TrimAtCaret_([&] { return over(whole(), limit1); }, BeforePoint);
        }
        Beep();
        return true;
    }
    case ModeFile:
    case ModeFolder:
        if (mode == ModeFile ? SanitizeFilePath(text) : SanitizeFileName(text)) {
            caret = std::clamp(caret, 0, Length_());
            Beep();
        }
        // Cleaning a name gives false even after a change, so HandleEditKeys_ still moves the
        // caret by the change in length.
        return false;
    default: return false;
    }
}

void CEditText::HandleMouse_(S32 clickX, S32 clickY, S32 cursorX, S32 cursorY)
{
    switch (CInput::KeyStateEx(Key::LeftClick, 0)) {
    case 1:
        selStart = HitTest_(clickX, clickY);
        if (selStart >= 0)
            caret = selStart;
        DragSelecting = false;
        break;
    case 5:
        if (!text.empty()) {
            selStart = 0;
            selEnd = Length_();
        }
        break;
    case 2:
        // A press alone starts no drag: the cursor has to be more than 2 pixels to the side, such
        // as 103 for a click at 100. After that DragSelecting keeps the end following the cursor,
        // even back near the click.
        if (selEnd != selStart && (std::abs(S64(cursorX) - clickX) > 2 || DragSelecting)) {
            DragSelecting = true;
            selStart = HitTest_(clickX, clickY);
            if (selStart >= 0)
                caret = selStart;
            selEnd = HitTest_(cursorX, cursorY);
            if (selEnd == selStart)
                selEnd = -1;
        }
        break;
    default: break;
    }
}

// At most one shortcut acts per tick, in the order tested. A read-only box skips those that change
// the text, and X only copies there.
void CEditText::HandleShortcuts_(S32 mode, S32 limit1, S32 limit2)
{
    if (Pressed(KeyA)) {
        selStart = 0;
        selEnd = Length_();
        return;
    }
    if (!readOnly && Pressed(KeyZ)) {
        Undo();
        return;
    }
    if (!readOnly && Pressed(KeyY)) {
        Redo();
        return;
    }
    if (!readOnly && Pressed(KeyV)) {
        if (undoPending)
            PushUndo();
        std::string pasted;
        if (PasteFromClipboard(pasted)) {
            if (HasSelection())
                DeleteSelection();
            caret = std::clamp(caret, 0, Length_());
            text.insert(std::size_t(caret), pasted);
            // The caret goes behind the pasted text before the filter runs, because trimming
            // starts at the caret: "12" with "99" pasted in the middle and a limit of 3 is "1992"
            // and loses the 2.
            caret = Saturate(S64(caret) + S64(pasted.size()));
            (void)FilterText(mode, limit1, limit2);
        }
        return;
    }
    if (Pressed(KeyX)) {
        if (!HasSelection())
            return;
        if (readOnly) {
            CopyToClipboard(GetSelectedText());
            return;
        }
        if (undoPending)
            PushUndo();
        CopyToClipboard(CutSelection());
        return;
    }
    if (Pressed(KeyC) && HasSelection())
        CopyToClipboard(GetSelectedText());
}

// The caret stays put as the fixed end and the other end moves. From caret 3, Left selects 2..3,
// another Left 1..3, and Right shrinks it again until the ends meet and the selection is cleared.
// With the caret at neither end nothing happens.
void CEditText::HandleSelectionKeys_()
{
    const S32 n = Length_();
    if (Pressed(KeyLeft)) {
        if (!HasSelection()) {
            if (caret > 0)
                selStart = caret - 1, selEnd = caret;
        } else if (caret == selStart) {
            if (--selEnd == caret)
                ClearSelection();
        } else if (caret == selEnd && selStart > 0) {
            --selStart;
        }
    } else if (Pressed(KeyRight)) {
        if (!HasSelection()) {
            if (caret < n)
                selStart = caret, selEnd = caret + 1;
        } else if (caret == selEnd) {
            if (++selStart == caret)
                ClearSelection();
        } else if (caret == selStart && selEnd < n) {
            ++selEnd;
        }
    }
}

void CEditText::HandleEditKeys_(S32 mode, S32 limit1, S32 limit2)
{
    const BIT backspace = Down(KeyBackspace);
    const BIT del = Down(KeyDelete);
    // A held Backspace acts at once, again ten ticks later, then every tick. The first edit sets
    // the countdown to 10, and each waiting tick lowers both it and repeatDelay, so at the
    // eleventh tick the new countdown is only 1. HandleInput does the counting down and restores
    // the delay of 10 while Backspace is up.
    const auto step = [&](auto&& edit) {
        if (repeatCountdown == 0) {
            edit();
            repeatCountdown = repeatDelay;
            if (undoPending)
                PushUndo();
        } else if (repeatDelay > 0) {
            --repeatDelay;
        }
    };
    if (!typedText.empty()) {
        if (undoPending)
            PushUndo();
        if (HasSelection())
            DeleteSelection();
        // Measured after the selection is gone, so the difference below counts only the new text:
        // "ab" with "xy" typed at 2 grows from 2 to 4, and the caret goes to 4.
        const S64 before = Length_();
        caret = std::clamp(caret, 0, Length_());
        // Never longer than a text can be measured; the cap below cuts it to MaxLength.
        text.insert(std::size_t(caret), typedText);
        const BIT filtered = FilterText(mode, limit1, limit2);
        typedText.clear();
        // After a correction the caret stays: a letter typed into a number at 2 is removed again
        // and the caret is still at 2.
        if (!filtered)
            caret = std::clamp<S32>(Saturate(caret + (S64(Length_()) - before)), 0, Length_());
    } else if (HasSelection()) {
        // With both keys held nothing is deleted. While a selection stands, this branch also keeps
        // Left and Right from moving the caret.
        if (backspace != del)
            step([&] {
                DeleteSelection();
                (void)FilterText(mode, limit1, limit2);
                caret = std::clamp(caret, 0, Length_());
            });
    } else if (backspace) {
        step([&] {
            if (!text.empty() && caret > 0) {
                text.erase(std::size_t(caret) - 1, 1);
                --caret;
                (void)FilterText(mode, limit1, limit2);
                caret = std::clamp(caret, 0, Length_());
            }
        });
    } else if (!Down(Key::Shift)) {
        MoveCaret_();
    }
}

void CEditText::MoveCaret_()
{
    if (Pressed(KeyLeft)) {
        if (caret > 0)
            --caret;
    } else if (Pressed(KeyRight) && caret < Length_()) {
        ++caret;
    }
}

S32 CEditText::HandleInput(std::string& textProperty, QGEID fontId, S32 left, S32 top, S32 right, S32 bottom,
                           const QtmlRect& clip, BIT mayInput, S32 mode, S32 alignment, S32 limit1, S32 limit2)
{
    boxLeft = left, boxTop = top, boxRight = right, boxBottom = bottom;
    font = fontId;
    readOnly = mode == ModeReadOnly;
    text = textProperty;
    ClampToText();
    // An unfocused tick leaves with SetEnabled(false) as its last setting, so input is enabled
    // again before the mouse is read.
    CInput::SetEnabled(true);
    const S32 cursorX = CInput::Key(Key::CursorX, 0);
    const S32 cursorY = CInput::Key(Key::CursorY, 0);
    const S32 clickX = CInput::PositionX(0);
    const S32 clickY = CInput::PositionY(0);
    const SIntRect window{clip.left, clip.top, clip.right, clip.bottom};

    // The last click decides anew in each tick: the box keeps the focus while that click lies
    // inside both it and the clip window and mayInput holds.
    focused = mayInput && PointInRectClipped(clickX, clickY, left, top, right, bottom, window);
    CInput::SetEnabled(focused);
    if (!(readOnly && text.empty()) && mayInput && PointInRectClipped(cursorX, cursorY, left, top, right, bottom, window))
        (void)SetCursorShape(3);

    if (!focused) {
        blinkTicks = 0;
        caret = 0;
        ClearSelection();
        S32 result = ResultNone;
        if (wasFocused) {
            wasFocused = false;
            typedText.clear();
            result = ResultLeave;
            if (undoPending)
                PushUndo();
        }
        // The text can still change from outside, so a right-aligned box follows its width without
        // the focus too.
        if (alignment == 1)
            scroll = Saturate(S64(CRender::EditTextWidth(font, text)) - (S64(boxRight) - boxLeft));
        textProperty = text;
        return result;
    }

    if (!wasFocused) {
        wasFocused = true;
        typedText.clear();
        // What was typed before the click that gave the focus is not the box's; what came after
        // it in the same tick is.
        CInput::DropEarlierKeyText(false, 0);
    }
    // With Ctrl, Alt or Tab held the characters are not taken as text, so a shortcut such as
    // Ctrl+V does not also type its letter.
    if (!readOnly && !Down(Key::Ctrl) && !Down(Key::Alt) && !Down(KeyTab))
        typedText += CInput::KeyText(false, 0);
    // This bit changes every 16 ticks: the caret is dark for ticks 0 to 15 and lit for 16 to 31.
    caretLit = (blinkTicks & 16) != 0;
    ++blinkTicks;
    if (repeatCountdown > 0)
        --repeatCountdown;
    if (!Down(KeyBackspace))
        repeatDelay = 10;

    HandleMouse_(clickX, clickY, cursorX, cursorY);
    if (Down(Key::Ctrl))
        HandleShortcuts_(mode, limit1, limit2);
    ClampToText();
    if (Down(Key::Shift))
        HandleSelectionKeys_();
    if (readOnly) {
        if (!Down(Key::Shift))
            MoveCaret_();
    } else {
        HandleEditKeys_(mode, limit1, limit2);
    }
    // The cap holds in every mode and comes after the filter. It cuts the end of the text,
    // wherever the insertion was, and puts the caret there.
    if (Length_() > maxLength) {
        text.resize(std::size_t(std::max(maxLength, 0)));
        caret = Length_();
    }
    ClampToText();
    KeepCaretInView(alignment);
    textProperty = text;
    return Pressed(Key::Enter) ? ResultEnter : ResultNone;
}
