#pragma once
// The GUI manager: the language and theme tables and their lookups, the open windows with the
// main platform window's shape, the per-tick window and input passes with the one pending event,
// and the ways to reach a tag by path. The markup's declarations fill the tables once, at GUI
// start-up; texts, theme references, windows and dialogs read them by name or index from then
// on. Static state; main thread only.

#include "RGUI/IQtmlTag.h"
#include "RGUI/QtmlThemeEntry.h"

#include <array>
#include <span>

#include <string>
#include <string_view>
#include <vector>

class CDragTracker;
class PlatRegion;
class UList;

// One open window. Right and bottom are exclusive.
struct SGuiWindow
{
    Sx<IQtmlTag> tag; // the window tag, empty until bound
    U32 owner = 0;    // names the saved placement
    S32 left = 0, top = 0, right = 0, bottom = 0;
    BIT maximised = false;
    BIT fullScreen = false; // the main window while the video mode is full screen
    BIT transient = false;  // menus and popups
    BIT tooltip = false;
    U32 anchors = 0; // GuiAnchorRight: a change of width moves the left edge
    S32 restoreLeft = 0, restoreTop = 0, restoreRight = 256, restoreBottom = 256;
    S32 freshFrames = 4; // frames still drawn in full
    S64 Width() const { return S64(right) - left; }
    S64 Height() const { return S64(bottom) - top; }
};
constexpr U32 GuiAnchorRight = 4;

// The rectangle of a closed window, repainted by the windows below for a few frames.
struct SVacatedRect
{
    S32 left = 0, top = 0, right = 0, bottom = 0;
    S32 framesLeft = 4;
};

// The screen the windows are placed on.
struct GuiScreen
{
    S32 width = 800;
    S32 height = 600;
    S32 taskbar = 0; // height of the desktop's panels
    BIT fullScreen = false;
};

struct QtmlRowEntry;

namespace CRavenGUI
{
// Which default index a declaration may write.
enum class QtmlDefault
{
    None,
    Font,
    Colour,
    Image,
};

// The language or theme of that name; a new one starts as a copy of the first.
U32 AddLanguage(const std::string& name);
U32 AddTheme(const std::string& name);

// Enter a named item for one language or theme (a new name in all of them). Always false.
BIT InsertLangString(const std::string& key, U32 language, const std::string& text);
BIT InsertThemeEntry(const std::string& name, U32 theme, const QtmlThemeEntry& entry, BIT isDefault,
                     QtmlDefault defaultIndex);
// A write declaration's text under its key. Always false.
BIT DefineLangString(const std::string& key, INT language, const std::string& text);

// Hands a bitmap made for an image entry to the tables, which destroy it once at release.
BITMAP* AdoptThemeBitmap(BITMAP* bitmap);
// Destroys an adopted bitmap before the release (an image that a stretch mode replaced).
void DestroyThemeBitmap(BITMAP* bitmap);
// Empties every table and destroys the bitmaps they own, the built-in default entry's too.
void ReleaseThemeTables();

// Selection by name; an unknown name leaves the selection as it was. Always false.
BIT SelectLanguage(const std::string& name);
BIT SelectTheme(const std::string& name);
S32 GetLanguageIndex();
S32 GetThemeIndex();
// "ERROR" for an index that names none.
std::string GetLanguageName(U32 index);
std::string GetThemeName(U32 index);
std::vector<std::string> GetLanguageNames();

// Key lookups: -1 for an undeclared key or name.
S32 FindLangKey(const std::string& key);
S32 GetNamedValue(const std::string& name);
// The current language's text, or "LOOKUP_ERROR".
std::string GetLangString(U32 index);
std::string GetLangStringByKey(const std::string& key);
// The current theme's entry, or the built-in default entry for an index that names none.
const QtmlThemeEntry& GetThemeEntry(U32 index);
// The current theme's entries (none when no theme is current), each the one GetThemeEntry gives
// for its index; valid until a theme is added, changed or released. Makes the default entry.
std::span<const QtmlThemeEntry> CurrentThemeEntries();
// A named theme value: the number of its entry (0 for an undeclared name, as the default entry's).
S32 GetNamedNumber(const std::string& name);

S32 GetDefaultFontIndex();
S32 GetDefaultColourIndex();
S32 GetDefaultImageIndex();

// Frames still updated with force: 3 at program start, after a selection changed what the GUI
// shows and after RequestGuiRefresh.
S32 GetRefreshCountdown();
void SetRefreshCountdown(S32 frames);

// Logs every language's name, each followed by its strings in order (for debugging).
void DumpGuiLanguages();
// Logs "START CONTROL DEBUG." and then the tree of every window's live copy (for debugging).
void DumpGuiControls();

// Start-up with the markup: 0, or 11 (the GUI failed to load) when a state file of the program's
// name with ".xni" stands beside it, when the markup fails to load, or when it has no window
// "main"; the theme and language named in [Interface] are selected (and written back) and
// "main" is bound to entry 0.
S32 LoadGui();
// Loads the root markup file with its includes and runs pass 2 on it; true on failure (after its
// box).
BIT LoadRootMarkup(const std::string& path);
// Shut-down: releases the window trees, the default theme entry's bitmap and the registers.
void ExitGui();
// Destroys the built-in default theme entry's bitmap; the entry shows none from then on.
void ReleaseDefaultEntryBitmap();

// Start-up: the drag tracker and the main window's entry 0 (x or y -1 centres it). Always 0.
S32 InitGuiWindowing(S32 x, S32 y, S32 width, S32 height);
CDragTracker& GetDragTracker();

// Window registry --------------------------------------------------------------------------------

// The screen size, the task bar and the video mode's full-screen state; tests install their own
// (null returns to the video mode's).
using GuiScreenQuery = GuiScreen (*)();
void SetGuiScreenQuery(GuiScreenQuery query);
GuiScreen GetGuiScreen();

// Appends an entry without a tag (x or y -1 centres it) and answers its index. Normal windows
// take their saved placement.
U32 AddWindowEntry(U32 owner, S32 x, S32 y, S32 width, S32 height, BIT transient, U32 anchors, BIT tooltip);
// Opens the window tag of that path centred at its design size; nothing for a name that leads to
// no window or to one already open.
void OpenWindow(U32 owner, std::string_view name);
// Opens the window "tooltip" beside the screen point.
void OpenTooltipWindow(U32 owner, S32 x, S32 y);
// Closes the entry (nothing for an index that names none); later entries move down.
void CloseWindowAt(U32 index);
// Closes the window tag of that path; nothing when it is not open.
void CloseWindow(std::string_view name);
void CloseTooltipWindow();
// Closes every transient window and starts the close cooldown (two input passes).
void CloseTransientWindows();
BIT IsCloseCooldown();
// Centres the window at the size (-1 keeps a side); nothing for an index that names none.
void CentreWindow(U32 index, S32 width, S32 height);
// A new size, kept on the screen; nothing for an index that names none.
void ResizeWindow(U32 index, S32 width, S32 height);
void ToggleMaximizeWindow(U32 index);
// Follows a change of the video mode with the main window.
void OnScreenModeChanged(BIT fullScreen);
// Writes a normal window's placement under its owner in "$Windows".
void SaveWindowPlacement(U32 index);
// Places the main platform window over the screen and gives it the shape of the open windows.
void UpdateMainWindowRegion();
// That shape: the union of the windows on the screen, normal windows with rounded top and
// notched bottom corners.
PlatRegion GetMainWindowRegion();

U32 CountWindows();
// The entry at an index below CountWindows.
SGuiWindow& GetWindow(U32 index);
// The index of the entry, -1 when it is not open.
S32 FindWindowIndex(const SGuiWindow* entry);
const std::vector<SVacatedRect>& GetVacatedRects();
void DropVacatedRects();

// Window frames and the tag registry --------------------------------------------------------------

// Lays every open window's tree out against its rectangle, lets refreshed windows, popups and the
// tooltip grow to their content, then lays out the registered tags of open windows.
void UpdateWindowFrames(BIT force);
// Gives the tag a slot of the tag registry.
void RegisterTag(const Sx<IQtmlTag>& tag);

// Per-frame passes ---------------------------------------------------------------------------------

// Every open window's tags detect their changes (with force while the refresh countdown runs).
void UpdateGuiWindows();
// Tells the renderer how many window layers the frame has and where the windows above the main
// window lie.
void RegisterWindowRects();
// Every open window draws what changed, everything inside recently vacated rectangles and, while
// fresh, all of itself; then the windows above the main window are kept out of the game's picture.
void DrawGui(F64 fraction);
// Set while a window repaints regardless of its tags' own redraw countdowns.
BIT IsForcedRedraw();
// The end of the GUI's frame; does nothing.
void GuiFrameEnd(F64 fraction);

// Input pass and the pending event ---------------------------------------------------------------

// Once per logic tick: drags windows, then lets every open window handle the input; the event of
// the topmost answering window becomes the pending event.
void HandleGuiInput();
void HandleWindowInput();
// True, consuming the pending event, when its tag has exactly this path and last event name.
BIT IsGuiEvent(std::string_view path, std::string_view event);
BIT IsGuiEvent(std::string_view path, std::string_view event, Sx<IQtmlTag>& tag);
Sx<IQtmlTag> GetPendingEvent();
// Whether an event waits to be taken: while none does, every IsGuiEvent answers false, and only
// the next input pass can make one.
BIT IsGuiEventWaiting();
void RequestGuiRefresh();
// The live copy of the tag registered under the path, or an empty handle.
Sx<IQtmlTag> FindTag(std::string_view path);
Sx<IQtmlTag> FindTag(const std::string& path);
Sx<IQtmlTag> FindTag(const char* path);
// FindTag of the window's path, ".", and the relative path.
Sx<IQtmlTag> FindTagInWindow(S32 index, std::string_view path);
void BindWindowTag(const Sx<IQtmlTag>& tag, U32 index);
Sx<IQtmlTag> GetWindowTag(S32 index);
// The window whose edges the drag tracker moves, -1 for none.
S32 GetDragWindowIndex();

// List views -------------------------------------------------------------------------------------

// The seven callbacks of a list view, in order (null for none): change, paste, -, delete, and
// three for the rows.
using QtmlListCallbacks = std::array<UListCallback, 7>;

// Binds the list to a multi or tree tag with its callbacks and builds the rows; a state other
// than -1 becomes the tag's state. Another tag: a box, nothing changed.
void RegisterListView(const Sx<IQtmlTag>& tag, const Sx<UList>& list, const QtmlListCallbacks& callbacks,
                      S32 state);
// The rows again: from a live list into the tag's shared-row store, else from the bound list
// (nothing while none is live). The tag must be a multi or tree tag.
void RebuildListView(const Sx<IQtmlTag>& tag, const Sx<UList>& list);
void RefreshListView(const Sx<IQtmlTag>& tag);
// A multi tag's template index, a tree tag's view value; then the rows again.
void UpdateListView(const Sx<IQtmlTag>& tag, S32 view);
// That value; 0 (after a box) for another tag.
S32 GetListViewIndex(const Sx<IQtmlTag>& tag);
// Drops the binding and the rows; the callbacks, the shared-row store and the selection stay.
void ReleaseListView(Sx<IQtmlTag>& tag);
// One row per shown entry of the list under the list tag T, into P's children (the bound list)
// or P's shared-row store (a list given); the selection is reset and T laid out again.
void FillListView(Sx<IQtmlTag> list, Sx<IQtmlTag> parent, Sx<UList> entries);
// The rows of the entries below the node, in pre-order; the row index and number run on.
void MakeListRows(const Sx<IQtmlTag>& list, const Sx<IQtmlTag>& parent, const Sx<UList>& node, S32 depth,
                  S32& rowIndex, S32& rowNumber, BIT shared);
// One row for the entry of the node under the list tag, from the template its kind takes; empty
// when there is none. `parent` is the tag whose rows will hold it.
Sx<IQtmlTag> MakeListRow(const Sx<IQtmlTag>& list, const Sx<IQtmlTag>& parent, const Sx<UList>& node,
                         const Sx<UList>& entry, S32 depth, S32 itemIndex, S32 rowNumber);
// The shown entries below the root that get a row, in row order; each entry's row number is its
// position there.
void CollectShownEntries(IQtmlTag& list, const Sx<UList>& root, S32 depth, std::vector<QtmlRowEntry>& into);
// Fills the cells of a row made by MakeListRows from its entry, once its template's children are
// cloned into it. The parent is passed on only.
void FillListRowCells(Sx<IQtmlTag> row, Sx<IQtmlTag> list, Sx<IQtmlTag> parent, Sx<UList> node, Sx<UList> entry,
                      S32 rowNumber);

// State and bit registers ------------------------------------------------------------------------

// Registers 0 to 255, bits 0 to 8191; every register reads 0 until written, and a number out of
// range (negative too) reads 0 and stores nothing. The setters answer the value replaced; a bit is
// set to the lowest bit of the value.
S32 GetGuiState(S32 reg);
S32 SetGuiState(S32 reg, S32 value);
S32 GetGuiBit(S32 reg, S32 bit);
S32 SetGuiBit(S32 reg, S32 bit, S32 value);
// Word 0 to 255 of a bit register.
U32 GetGuiBitWord(S32 reg, S32 word);
// The register's words; a number out of range answers an empty scratch register, and setting one
// stores nothing.
std::vector<U32>& GetGuiBitRegister(S32 reg);
void SetGuiBitRegister(S32 reg, const std::vector<U32>& words);
// Empties both tables (GUI shut-down).
void ReleaseGuiRegisters();
std::size_t CountGuiStateRegisters();
std::size_t CountGuiBitRegisters();

// Empties the windows, the vacated rectangles and the pending event and ends a drag (tests and
// the fuzzer; the program never does).
void ResetGuiWindows();
} // namespace CRavenGUI
