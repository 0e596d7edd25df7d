#pragma once
// The model behind a one-line edit box: the text being edited (bytes, one character each), the
// caret, the selection, the horizontal scroll, the undo list, the characters typed in the
// current tick and the box and font of the last input tick. An edit tag owns one through
// Sx<CEditText>; main thread only.
//
// The caret and the selection ends are clamped to the text before every use, so a text that
// other code or an undo step made shorter is never read or written past its end.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "_FileTypeClasses/QGEID.h"

#include <string>
#include <vector>

class CEditText
{
public:
    // Edit modes as the tag passes them.
    static constexpr S32 ModeNone = 0, ModeString = 1, ModeInt = 2, ModeHex = 3, ModeFloat = 4, ModeFile = 5,
                         ModeFolder = 6, ModeReadOnly = 7;
    // Selected glyphs and the box behind them: white on the theme's highlight blue.
    static constexpr U32 SelectedGlyphColour = 0xFFFFFFFF, SelectionColour = 0xFF3D5A80;
    // What HandleInput reports.
    static constexpr S32 ResultNone = 0, ResultEnter = 1, ResultLeave = 2;
    static constexpr S32 MaxLength = 32767;

    CEditText();
    void Reset();

    BIT HasFocus() const { return focused; }

    // The three selection operations need a selection (both ends 0 or more).
    void DeleteSelection();
    std::string CutSelection();
    std::string GetSelectedText();
    BIT HasSelection() const { return selStart >= 0 && selEnd >= 0; }
    void ClearSelection() { selStart = selEnd = -1; }

    // The system clipboard's text: a copy ends at its first NUL; a paste gives false (and leaves
    // `out` alone) when the clipboard holds no text, and is cut at the first NUL and MaxLength.
    static void CopyToClipboard(const std::string& text);
    static BIT PasteFromClipboard(std::string& out);

    // Records the current text as the newest undo state (dropping the redo states).
    void PushUndo();
    void Undo();
    void Redo();

    // The scroll that keeps the caret (or the selection ends) in the box, for a focused tick.
    void KeepCaretInView(S32 alignment);
    // Draws the box through the renderer: the text, the selection and, while focused, the caret.
    void Draw(QtmlRect& clip, U32 colour, S32 alignment, BIT gpudl);

    // One input tick of the box (player 0): focus by the last click, typing, caret keys,
    // Backspace and Delete with their repetition, mouse selection, Ctrl shortcuts, the length
    // cap and the scroll. The text comes in from and goes back to textProperty. ResultEnter when
    // Enter was pressed in a focused tick, ResultLeave in the tick the box loses focus.
    S32 HandleInput(std::string& textProperty, QGEID fontId, S32 left, S32 top, S32 right, S32 bottom,
                    const QtmlRect& clip, BIT mayInput, S32 mode, S32 alignment, S32 limit1, S32 limit2);
    // The character filter of the typed modes: true after it removed a character the mode does
    // not accept or trimmed to a limit (it has beeped then).
    BIT FilterText(S32 mode, S32 limit1, S32 limit2);

    // Caret and selection ends moved into 0..length (a missing end stays -1).
    void ClampToText();

    BIT focused = true;
    std::string text;
    std::string typedText;
    std::vector<std::string> undoList;
    S32 scroll = 0;
    S32 caret = 0;
    S32 selStart = -1;
    S32 selEnd = -1;
    S32 undoPos = 1;
    S32 maxLength = MaxLength;
    S32 blinkTicks = 0;
    S32 repeatCountdown = 0;
    S32 repeatDelay = 10;
    BIT wasFocused = false;
    BIT readOnly = false;
    BIT undoPending = false;
    BIT caretLit = false;
    S32 boxLeft = 0;
    S32 boxTop = 0;
    S32 boxRight = 0;
    S32 boxBottom = 0;
    QGEID font = 0;

private:
    S32 Length_() const { return S32(text.size()); }
    // The smaller and the larger selection end, both within the text.
    void Ordered_(S32& lo, S32& hi) const;
    S32 PrefixWidth_(S32 count) const;
    S32 HitTest_(S32 x, S32 y) const;
    // Removes characters at the caret (before it once none is left there) while `over` holds.
    // `end` gives the index from which the character at the caret may not go.
    template <class Over>
    void TrimAtCaret_(Over over, S32 (*end)(const std::string&));
    BIT RemoveRejected_(S32 index);
    void HandleMouse_(S32 clickX, S32 clickY, S32 cursorX, S32 cursorY);
    void HandleShortcuts_(S32 mode, S32 limit1, S32 limit2);
    void HandleSelectionKeys_();
    void HandleEditKeys_(S32 mode, S32 limit1, S32 limit2);
    // Left or Right pressed: the caret one character that way.
    void MoveCaret_();
};
