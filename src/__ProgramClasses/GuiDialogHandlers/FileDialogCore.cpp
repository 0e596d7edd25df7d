// What the three file dialogs share, written once over the handler class H, whose S() holds the
// dialog's state (currentFolder, history, fileItems, the tag pointers, ...). H also gives:
//   HasTypeBox    the file-name box, the type box and their state (open and save dialogs);
//   FixedTexts    the drop-downs' entries are fixed English texts (the folder picker);
//   Name          the class name the set-up's error boxes begin with;
//   DoubleClick   the file list's double-click callback, or null.
// Main thread only.

#include "Fwk/CTimeStamp.h"
#include "Fwk/CanThrow.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTree.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/Log.h"
#include "Fwk/PngImages.h"
#include "Fwk/Shell.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Platform/PlatFolders.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"

#include <algorithm>

#include <array>
#include <string>
#include <vector>

// The name is also the prefix of every tag path and event path of the dialog: the code below
// always appends a suffix such as ".caption.text" to it.
FileDialogState::FileDialogState(std::string window) : windowName(std::move(window)) {}

namespace FileDialog
{
// The settings section that keeps the sort order, with one entry for each request id.
inline constexpr const char* SortSection = "$DialogSortMode";
inline constexpr const char* FolderImage = "RavenGUI\\img\\DialogFolder.png";
inline constexpr const char* DriveImage = "RavenGUI\\img\\DialogFolderDiskDrive.png";
// The name box's visual state for a name that is no existing file in the open dialog. BeginRequest
// sets it in the save dialog too, where it lasts until FollowViews picks the state on the next
// pass.
inline constexpr S32 FileNameRed = 3;

// Pairs a tag's path suffix with the address of the state's handle, so that Setup can look up and
// store all of them in one loop.
struct TagSlot
{
    const char* suffix;
    Sx<IQtmlTag>* tag;
};

// The entries of the two drop-downs: language keys, and the picker's fixed texts.
inline constexpr std::array<const char*, 2> ViewKeys = {"app.save.viewmode0", "app.save.viewmode1"};
// Same order as ViewKeys: the row's index is itself the view mode handed to UpdateListView.
inline constexpr std::array<const char*, 2> ViewTexts = {"Details", "Tiles"};
// The row's index is the sort mode that SortFiles switches on and that is stored in the settings,
// so a changed order here would give stored modes another meaning.
inline constexpr std::array<const char*, 4> SortKeys = {"app.save.sortby0", "app.save.sortby1", "app.save.sortby2",
                                                        "app.save.sortby3"};
inline constexpr std::array<const char*, 4> SortTexts = {"Type", "Name", "Modification Date", "Creation Date"};

// Each request id gets its own entry, so two requesters that share one dialog keep separate sort
// orders.
inline std::string SortKey(U32 requestId) { return IntToHexText(requestId, 8); }

// Makes a fresh row that owns the given texts; the lists of folders, volumes and drop-down choices
// are built from it, and so are file rows when no old node can be reused.
inline Sx<UList> NewRow(std::vector<std::string> cells)
{
    Sx<UList> row(new UList());
    row->SetCells(std::move(cells));
    return row;
}

// Has the list view built again from its rows. Changes to rows, their order or their shown flags
// are followed by this call; a null tag is skipped.
inline void Rebuild(const Sx<IQtmlTag>& tag)
{
    if (tag)
        CRavenGUI::RefreshListView(tag);
}

inline void SetEnabled(const Sx<IQtmlTag>& tag, BIT enabled)
{
    if (tag)
        tag->Enabled() = enabled;
}

// The tag pointers with their path suffixes, in lookup order.
template <class H>
std::vector<TagSlot> TagSlots()
{
    auto& s = H::S();
    std::vector<TagSlot> slots = {{".caption.text", &s.captionText},
                                  {".btn_backfwd.back", &s.backButton},
                                  {".btn_backfwd.fwd", &s.fwdButton},
                                  {".viewtypedd.list", &s.viewList}};
    // Setup fails on a single tag that is not found, so these three are asked for only in dialogs
    // that have them.
    if constexpr (H::HasTypeBox)
        slots.insert(slots.end(), {{".filebox.text", &s.fileBox},
                                   {".typebox.list", &s.typeList},
                                   {".typebox.text", &s.typeText}});
    slots.insert(slots.end(), {{".drilldown.list", &s.folderList},
                               {".fileviewer.list", &s.fileList},
                               {".pathbox.text", &s.pathBox},
                               {".foldername.text", &s.folderName},
                               {".sorttypedd.list", &s.sortList}});
    return slots;
}

// Returns true on failure, after an error box, and false on success. A failure leaves ready unset,
// which makes Show refuse requests and the passes return at once.
template <class H>
BIT Setup()
{
    auto& s = H::S();
    BIT missing = false;
    // The loop goes on after a miss, so every handle is written, and one box reports the failure
    // however many tags are absent.
    for (const TagSlot& slot : TagSlots<H>()) {
        *slot.tag = CRavenGUI::FindTag(s.windowName + slot.suffix);
        missing = missing || !*slot.tag;
    }
    if (missing) {
        ErrorMessageBox(std::string(H::Name) + " failed to load tag pointers.", "GUI Handler Error!!");
        return true;
    }
    // Each way out of the block below, the normal one and both handlers, has its own CanThrowLeave
    // to balance this call; a new exit needs one too.
    CanThrowEnter();
    try {
        s.folderIcon = LoadPNG(FolderImage).Value();
        // If this load fails after the first succeeded, the folder icon stays in the state, and
        // Shutdown, which does not look at ready, still hands it to DestroyBitmapRef.
        s.driveIcon = LoadPNG(DriveImage).Value();
    } catch (exception&) {
        CanThrowLeave();
        ErrorMessageBox(std::string(H::Name) + " failed to load graphics.", "GUI Handler Error!!");
        return true;
    } catch (...) {
        // Exceptions of other types are passed on unchanged, but only after the scope is balanced.
        CanThrowLeave();
        throw;
    }
    CanThrowLeave();
    s.fileItems = Sx<UList>(new UList());
    s.folderItems = Sx<UList>(new UList());
    if constexpr (H::HasTypeBox)
        s.typeItems = Sx<UList>(new UList());
    s.viewItems = Sx<UList>(new UList());
    s.sortItems = Sx<UList>(new UList());
    // Set last, once the tags, icons and item lists all exist; the code that runs later relies on
    // this flag and does not test them again.
    s.ready = true;
    return false;
}

// Undoes the registrations of BeginRequest. Show calls it when it hands out the answer, not Answer
// when the window closes, so the lists stay registered while an answer waits.
template <class H>
void ReleaseViews()
{
    auto& s = H::S();
    CRavenGUI::ReleaseListView(s.fileList);
    CRavenGUI::ReleaseListView(s.folderList);
    if constexpr (H::HasTypeBox)
        CRavenGUI::ReleaseListView(s.typeList);
    CRavenGUI::ReleaseListView(s.viewList);
    CRavenGUI::ReleaseListView(s.sortList);
}

template <class H>
void Shutdown()
{
    auto& s = H::S();
    ReleaseViews<H>();
    DestroyBitmapRef(s.folderIcon);
    DestroyBitmapRef(s.driveIcon);
}

// ---- Type filter ---------------------------------------------------------------------------

// The shown flag of every file row by the type at the index; a type index naming no entry (no
// type offered) shows every row.
template <class H>
void FilterRows(S32 index)
{
    auto& s = H::S();
    // For example, with two types offered the indices 0 and 1 filter, while -1 (no row chosen) or
    // 2 shows everything.
    if (index < 0 || std::size_t(index) >= s.fileTypes.size()) {
        for (Sx<UList>& row : s.fileItems->GetChildren())
            row->SetShown(true);
        return;
    }
    // Lowered once, before the loop, because the key is the same for every row.
    const std::string key = ToLower(s.fileTypes[std::size_t(index)]->GetKey());
    for (Sx<UList>& row : s.fileItems->GetChildren()) {
        const std::vector<std::string>& cells = row->GetCells();
        // A row without cells is tested as a file with an empty name, which avoids reading a cell
        // that is not there.
        row->SetShown(TypeShowsFile(key, cells.empty() ? std::string() : cells[0]));
    }
}

// Fills fileTypes and the rows of the type list in the same order, so a row's index in the list is
// also the index into fileTypes that SelectType and FilterRows use.
template <class H>
void FillTypeList(const std::string& filter)
{
    auto& s = H::S();
    s.fileTypes.clear();
    for (const std::string& piece : FilterTypes(filter))
        s.fileTypes.push_back(CFileTypeManager::Get(piece, std::string(), false));
    s.typeItems->Clear();
    for (const Sx<CFileTypeEntry>& type : s.fileTypes) {
        Sx<UList> tab(new UList());
        const U32 colour = U32(type->GetTint());
        tab->SetBitmapSet(&type->GetIcons());
        // Halves each colour channel for a darker fill. The mask drops the bit that the shift
        // carries in from the neighbouring channel: 0xFF8040 shifted is 0x7FC020, masked 0x7F4020,
        // and with full alpha 0xFF7F4020.
        tab->SetFillColor(((colour >> 1) & 0x7F7F7F) | 0xFF000000);
        tab->SetLineColor(colour | 0xFF000000);
        s.typeItems->AddChild(tab);
    }
    Rebuild(s.typeList);
    CRavenGUI::RequestGuiRefresh();
}

// FilterRows only sets the flags of the rows, so the list must be rebuilt to show them. ListFolder
// calls FilterRows directly, since it rebuilds the list itself.
template <class H>
void ApplyTypeFilter(S32 index)
{
    FilterRows<H>(index);
    Rebuild(H::S().fileList);
    CRavenGUI::RequestGuiRefresh();
}

// An empty type list keeps the caption and filters nothing.
template <class H>
void SelectType(S32 index)
{
    auto& s = H::S();
    // FollowViews calls this on every pass; without the test the caption and the whole list would
    // be rebuilt each time.
    if (index == s.appliedTypeIndex)
        return;
    // Stored before the range test, so an index that names no type is remembered as well and does
    // not come back here on the next pass.
    s.appliedTypeIndex = index;
    if (index < 0 || std::size_t(index) >= s.fileTypes.size())
        return;
    const CFileTypeEntry& type = *s.fileTypes[std::size_t(index)];
    (void)s.typeText->SetTextProperty("text", QtmlText(type.GetDescription() + " (*." + type.GetKey() + ")"));
    ApplyTypeFilter<H>(index);
}

// ---- Folder listing and history -------------------------------------------------------------

BIT FolderNameBefore(const std::string& a, const std::string& b)
{
    // Both helpers know only the ASCII ranges, so the order does not depend on the locale; other
    // bytes are compared as they are.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Two positions are needed because equal numbers can have different lengths: after "a007" and
    // "a7" they stand at 4 and 2.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Two numbers: without their leading zeros, the shorter is the smaller, else the first
            // digit that differs decides.
            std::size_t ei = i, ej = j;
            // Find the end of each run of digits. The numbers are compared as text, so a run of
            // any length works without overflowing an integer.
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            std::size_t si = i, sj = j;
            // Stops one digit before the end of the run, so that "000" keeps a single "0" instead
            // of becoming empty.
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            // For "file2" and "file10" the lengths are 1 and 2, so "file2" comes first, although
            // '2' is greater than '1' as a character.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0)
                return order < 0;
            // Equal numbers: both positions jump past their runs, leading zeros included, and the
            // rest decides. "a007b" comes before "a7c" by its last letter.
            i = ei, j = ej;
            continue;
        }
        // The cast makes bytes from 0x80 up sort after ASCII whether char is signed or not.
        const U08 x = U08(lower(a[i])), y = U08(lower(b[j]));
        if (x != y)
            return x < y;
        ++i, ++j;
    }
    // One name ended first and matches the start of the other: the shorter one goes first, as
    // "img" before "img2".
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // The names differ at most in case or leading zeros. The plain byte order gives them a fixed
    // order ("A" before "a", "a007" before "a7"), and identical names answer false, as a sort
    // predicate must.
    return a < b;
}

void SortFolderNames(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), FolderNameBefore);
}

// The numbers handed to Sort are the cells that ListFiles fills: 0 name, 1 type description, 2
// modification time, 3 creation time. A mode outside 0 to 3, which a stored setting could hold,
// leaves the rows in their present order.
void SortFiles(UList& files, S32 mode)
{
    switch (mode) {
    case 0: files.Sort(1, 0, 1); break; // by type, one type by name
    case 1: files.Sort(0, 1); break;
    case 2: files.Sort(2, 1); break;
    case 3: files.Sort(3, 1); break;
    default: break;
    }
}

// Back is possible from index 1 on, forward while an entry follows the current one. With three
// entries and index 2, back is enabled and forward is not. To be called after each change of the
// index or of the history's length.
template <class H>
void UpdateHistoryButtons()
{
    auto& s = H::S();
    SetEnabled(s.backButton, s.historyIndex != 0);
    SetEnabled(s.fwdButton, std::size_t(s.historyIndex) + 1 != s.history.size());
}

// Adds one row and one driveRoots entry for each volume, in step: the row's text also carries the
// label, so FollowViews takes the path from driveRoots by the row's index. The caller has already
// emptied folderItems.
template <class H>
void ListVolumes()
{
    auto& s = H::S();
    s.driveRoots.clear();
    for (const PlatVolume& volume : PlatListVolumes()) {
        // The label is asked for only where the volume's entry allows it; other volumes get the
        // fixed text.
        const std::string label = volume.queryLabel ? GetVolumeLabel(volume.root) : std::string("Local Disk");
        Sx<UList> row = NewRow({volume.root + " (" + label + ")"});
        row->SetImages({s.driveIcon});
        s.folderItems->AddChild(row);
        s.driveRoots.push_back(volume.root);
    }
}

// The file rows of the current folder, appended to FileItems as the folder gives them, in the
// nodes of `spare` that nothing else holds while they last; the names of its sub-folders into
// `folders`.
void ListFiles(const std::string& folder, UList& files, std::vector<std::string>& folders,
               std::vector<Sx<UList>>& spare)
{
    // The unit of the prefetch distances below, in rows: handles are asked for 64 rows ahead,
    // nodes 32, cells 16 and texts 8.
    constexpr std::size_t Ahead = 8;
    // Receives the files that VisitFolderContents finds and turns each into a row. It holds
    // references to the caller's list and spare nodes, so it must not outlive this call.
    class Rows final : public FolderFileSink
    {
    public:
        Rows(UList& files, std::vector<Sx<UList>>& spare) : files_(files), spare_(spare) {}
        // Adds the announced count to the rows already present, so the child array need not grow
        // step by step.
        void Expect(std::size_t count) override { files_.GetChildren().reserve(files_.CountEntries() + count); }
        void Add(std::string& name, U64, U32, const CTimeStamp& created, const CTimeStamp& modified,
                 Sx<CFileTypeEntry>& type) override
        {
            Sx<UList> row = Node_();
            // The texts written into the cells' own storage where they have it.
            std::vector<std::string>& cells = row->GetCells();
            // Brings recycled and new rows alike to four cells, which the assignments below and
            // the column numbers in SortFiles depend on.
            cells.resize(4);
            cells[0].assign(name);
            cells[1] = type->GetDescription();
            modified.ToText(cells[2]);
            created.ToText(cells[3]);
            row->SetBitmapSet(&type->GetIcons());
            files_.AddChild(row);
        }

    private:
        // Takes nodes from the back of the spare list until one has no other holder; those still
        // held elsewhere are dropped from the list and left to their holders.
        Sx<UList> Node_()
        {
            while (!spare_.empty()) {
                // The spare nodes lie apart in memory and each row rewrites one whole: the handles
                // furthest ahead, then the count and node of one far ahead, the cells of a nearer
                // one and their texts of one nearer still are asked for before their use.
                const std::size_t left = spare_.size();
                // With 100 nodes left, this asks for the handle at index 35. The comparison keeps
                // the unsigned index from wrapping when fewer remain.
                if (left > 8 * Ahead)
                    __builtin_prefetch(&spare_[left - 1 - 8 * Ahead]);
                if (left > 4 * Ahead) {
                    const Sx<UList>& far = spare_[left - 1 - 4 * Ahead];
                    far.PrefetchCount();
                    // Steps through the node in units of 64 bytes, asking for each piece with the
                    // intent to write.
                    if (const char* node = reinterpret_cast<const char*>(far.Get()))
                        for (std::size_t at = 0; at < sizeof(UList); at += 64)
                            __builtin_prefetch(node + at, 1);
                }
                // Reading the cells here touches the node itself, which was asked for 16 rows
                // earlier; a shorter distance than the node's own is what makes that pay.
                if (left > 2 * Ahead)
                    if (const Sx<UList>& near = spare_[left - 1 - 2 * Ahead]) {
                        const std::vector<std::string>& cells = near->GetCells();
                        if (!cells.empty()) {
                            const char* first = reinterpret_cast<const char*>(cells.data());
                            __builtin_prefetch(first, 1);
                            // May point past the end of a short cell array: a prefetch is only a
                            // hint and does not fault on such an address.
                            __builtin_prefetch(first + 64, 1);
                        }
                    }
                if (left > Ahead)
                    if (const Sx<UList>& nearer = spare_[left - 1 - Ahead])
                        for (const std::string& cell : nearer->GetCells())
                            __builtin_prefetch(cell.data(), 1);
                // The handle is moved out before the count is read, so the spare list no longer
                // counts as a holder and 1 means that this handle is the last.
                Sx<UList> node = std::move(spare_.back());
                spare_.pop_back();
                if (node && node.Count() == 1) {
                    // Has to come before the node is filled again, as it still carries the state
                    // of the row it was.
                    node->Renew();
                    return node;
                }
            }
            // No spare node is left, as in the first listing or in a folder with more files than
            // the last one; the caller resizes the empty cells.
            return NewRow({});
        }

        UList& files_;
        std::vector<Sx<UList>>& spare_;
    } rows(files, spare);
    VisitFolderContents(folder, rows, folders);
}

// Reads currentFolder anew and refreshes all that shows it. It may change currentFolder, so
// callers set the folder first, call this, and only then record it in the history. It does not
// touch the history itself, which lets GoBack and GoForward use it.
template <class H>
void ListFolder()
{
    auto& s = H::S();
    s.currentFolder = DialogFolderText(s.currentFolder);
    // A folder that has vanished is replaced by its nearest existing ancestor. MyComputer is left
    // out of the test because it names the list of volumes and is no folder on disk.
    while (s.currentFolder != MyComputer && !FolderExists(s.currentFolder))
        s.currentFolder = GetParentFolder(s.currentFolder);
    // The old file rows leave the view before the folder is read, so that the new ones are made
    // in their nodes.
    std::vector<Sx<UList>> spare = s.fileItems->TakeChildren();
    s.folderItems->Clear();
    // Shows the list empty for now. A row that the view still held would fail the test for a
    // single holder in ListFiles and could not be reused.
    Rebuild(s.fileList);
    s.driveRoots.clear();
    if (s.currentFolder == MyComputer) {
        ListVolumes<H>();
    } else {
        std::vector<std::string> names;
        // The files go straight into fileItems in the folder's own order and are sorted
        // afterwards, while the folder names are sorted as plain texts before their rows exist.
        ListFiles(s.currentFolder, *s.fileItems, names, spare);
        SortFiles(*s.fileItems, s.sortMode);
        SortFolderNames(names);
        for (std::string& name : names) {
            Sx<UList> row = NewRow({std::move(name)});
            row->SetImages({s.folderIcon});
            s.folderItems->AddChild(row);
        }
    }
    // The new rows need their shown flags before the view is rebuilt below. The chosen type is
    // used here, not one that is merely hovered.
    if constexpr (H::HasTypeBox)
        FilterRows<H>(s.typeIndex);
    // Needed for GoBack and GoForward, which move the index and then rely on this call.
    UpdateHistoryButtons<H>();
    (void)s.pathBox->SetStringProperty("text", s.currentFolder);
    Rebuild(s.fileList);
    Rebuild(s.folderList);
    CRavenGUI::RequestGuiRefresh();
}

// Records currentFolder as the newest entry. It runs after ListFolder, so that the normalised
// text, or the ancestor that stood in for a missing folder, is what gets recorded.
template <class H>
void PushHistory()
{
    auto& s = H::S();
    // Cuts off the entries ahead of the current one. With A, B, C and index 1, visiting D gives A,
    // B, D and index 2, and C can no longer be reached by forward.
    s.history.resize(std::size_t(s.historyIndex) + 1);
    s.history.push_back(s.currentFolder);
    ++s.historyIndex;
    // ListFolder has already set the buttons, but from the history as it was before this entry.
    UpdateHistoryButtons<H>();
}

// Moves the index only; the entries ahead stay, so forward can return to them. If the folder is
// gone, ListFolder shows an ancestor while the history keeps the old path.
template <class H>
void GoBack()
{
    auto& s = H::S();
    if (s.historyIndex <= 0)
        return;
    --s.historyIndex;
    s.currentFolder = s.history[std::size_t(s.historyIndex)];
    ListFolder<H>();
}

template <class H>
void GoForward()
{
    auto& s = H::S();
    // Adding 1 to the index, instead of taking 1 from the size, keeps the unsigned comparison from
    // wrapping.
    if (std::size_t(s.historyIndex) + 1 >= s.history.size())
        return;
    ++s.historyIndex;
    s.currentFolder = s.history[std::size_t(s.historyIndex)];
    ListFolder<H>();
}

// ---- Requests ------------------------------------------------------------------------------

template <class H, std::size_t N>
void FillChoices(const Sx<UList>& list, const Sx<IQtmlTag>& tag, const std::array<const char*, N>& keys,
                 const std::array<const char*, N>& texts)
{
    for (std::size_t k = 0; k < N; ++k)
        list->AddChild(NewRow({H::FixedTexts ? std::string(texts[k]) : CRavenGUI::GetLangStringByKey(keys[k])}));
    Rebuild(tag);
}

// Resets the state for a new request and fills the lists, but does not open the window; Show does
// that next. requestId must already be set, since the stored sort order is looked up by it.
template <class H>
void BeginRequest(const std::string& title, const std::string& filter, BIT multiSelect)
{
    auto& s = H::S();
    if (s.isOpen)
        return;
    s.isOpen = true;
    s.resultReady = false;
    s.history.clear();
    s.currentFolder = DialogFolderText(DialogStartFolder());
    // The first entry is placed directly, not by PushHistory, so the index starts at 0 with one
    // entry and ListFolder finds both buttons disabled.
    s.history.push_back(s.currentFolder);
    s.historyIndex = 0;
    if constexpr (H::HasTypeBox) {
        s.typeIndex = 0;
        // Differs from typeIndex on purpose: the first pass then sees type 0 as a change and
        // writes its caption.
        s.appliedTypeIndex = -1;
        s.selectedFileRow = -1;
    }
    CConfigManager& settings = CMain::Settings();
    const std::string key = SortKey(s.requestId);
    // Reads this requester's stored order, writes it straight back and takes the value SetS32
    // returns. ReactToDropDowns saves later picks under the same key.
    s.sortMode = settings.SetS32(SortSection, key, settings.GetS32(SortSection, key, 0, 0), 0);
    if constexpr (H::HasTypeBox)
        s.multiSelect = multiSelect;
    // The cast is valid only for a tag of this kind, hence the test; another kind of list keeps
    // its own way of selecting.
    if (s.fileList->IsTmulti())
        static_cast<Tmulti&>(*s.fileList).mode = multiSelect ? 1 : 0;

    // All lists are emptied before they are registered, so no view is built from the rows of the
    // last request.
    s.fileItems->Clear();
    s.folderItems->Clear();
    if constexpr (H::HasTypeBox)
        s.typeItems->Clear();
    s.viewItems->Clear();
    s.sortItems->Clear();
    CRavenGUI::QtmlListCallbacks fileCallbacks{};
    // The slot of the double-click callback. It is null in the folder picker, whose file list is
    // only for viewing.
    fileCallbacks[4] = H::DoubleClick;
    CRavenGUI::RegisterListView(s.fileList, s.fileItems, fileCallbacks, -1);
    CRavenGUI::RegisterListView(s.folderList, s.folderItems, {}, -1);
    if constexpr (H::HasTypeBox)
        CRavenGUI::RegisterListView(s.typeList, s.typeItems, {}, -1);
    CRavenGUI::RegisterListView(s.viewList, s.viewItems, {}, -1);
    CRavenGUI::RegisterListView(s.sortList, s.sortItems, {}, -1);

    FillChoices<H>(s.viewItems, s.viewList, ViewKeys, ViewTexts);
    // viewMode is not reset here, so the dialog opens in the view last chosen in it, whoever asks.
    CRavenGUI::UpdateListView(s.fileList, s.viewMode);
    FillChoices<H>(s.sortItems, s.sortList, SortKeys, SortTexts);
    // Comes before ListFolder, because the filter there reads fileTypes.
    if constexpr (H::HasTypeBox)
        FillTypeList<H>(filter);
    ListFolder<H>();

    (void)s.captionText->SetTextProperty("text", QtmlText(title));
    if constexpr (H::HasTypeBox) {
        (void)s.fileBox->SetStringProperty("text", "");
        s.fileBox->forcedVisualState = FileNameRed;
        // Chooses the first type in the list itself; FollowViews reads the choice back from there
        // on every pass.
        s.typeList->SetState(s.typeIndex);
    }
    (void)s.folderName->SetStringProperty("text", "");
}

// The drop-downs' choices, on every pass of an open dialog. A pick acts once, when it differs
// from the mode in force; the list stays open with its row chosen (its state goes back to -1
// only when its rows are built again), so a pick of the row already in force changes nothing.
template <class H>
void ReactToDropDowns()
{
    auto& s = H::S();
    const S32 view = s.viewList->GetState();
    // The list reports -1 while no row is chosen, so negative values must not reach the view mode.
    if (view >= 0 && view != s.viewMode) {
        s.viewMode = view;
        CRavenGUI::UpdateListView(s.fileList, view);
        CRavenGUI::RequestGuiRefresh();
    }
    const S32 sort = s.sortList->GetState();
    if (sort >= 0 && sort != s.sortMode) {
        s.sortMode = sort;
        // Reorders the rows already in memory instead of reading the folder again; each row keeps
        // its shown flag.
        SortFiles(*s.fileItems, sort);
        Rebuild(s.fileList);
        CRavenGUI::RequestGuiRefresh();
        (void)CMain::Settings().SetS32(SortSection, SortKey(s.requestId), s.sortMode, 0);
    }
}

// The polled request: opens the window for a free dialog, hands a waiting answer to its opener
// once. A dialog whose set-up failed answers every request at once as cancelled; so does one
// whose window did not open.
template <class H>
FileDialogResult Show(U32 requestId, BIT openNow, const std::string& title, const std::string& filter, BIT multiSelect)
{
    auto& s = H::S();
    // Only a call that asks to open gets the cancel. A plain poll gets the empty result, so it is
    // not taken for the end of a request.
    if (!s.ready)
        return openNow ? CancelledAnswer() : FileDialogResult{};
    // A request made while another is open or its answer still waits is not queued: it gets the
    // empty result and has to ask again. A waiting answer therefore blocks the dialog until its
    // opener fetches it.
    if (openNow && !s.isOpen && !s.resultReady) {
        s.requestId = requestId;
        BeginRequest<H>(title, filter, multiSelect);
        CRavenGUI::OpenWindow(s.requestId, s.windowName);
        const Sx<IQtmlTag> window = CRavenGUI::FindTag(s.windowName);
        // Without this test isOpen would stay set with no window to click in, and neither this nor
        // a later request could end.
        if (!window || !window->IsTwin() || window->windowIndex < 0) {
            s.isOpen = false;
            s.resultReady = true;
            s.result = CancelledAnswer();
        }
    }
    // Not an else branch: a failed opening just above is answered in this same call. A poll under
    // another id leaves the answer in place.
    if (s.resultReady && requestId == s.requestId) {
        ReleaseViews<H>();
        s.resultReady = false;
        return s.result;
    }
    return {};
}
} // namespace FileDialog

namespace FileDialog
{
inline void Beep() { PlaySystemSound(".Default", ".Default"); }

// Builds the full tag path from the window's name, so the same suffix serves all three dialogs.
inline BIT IsEvent(const std::string& window, const char* suffix, const char* event)
{
    return CRavenGUI::IsGuiEvent(window + suffix, event);
}

// Ends the request with the answer: the window closes and the answer waits for the opener.
template <class H>
void Answer(const FileDialogResult& answer)
{
    // Does not hand the answer over itself. With resultReady set, the passes and the double-click
    // do nothing more until Show has delivered it.
    auto& s = H::S();
    s.result = answer;
    s.resultReady = true;
    CRavenGUI::CloseWindow(s.windowName);
    s.isOpen = false;
}

// The steps of a pass before its events: the type box, the name's colour, the drop-downs, the
// folder view and the file view (single selection).
template <class H>
void FollowViews()
{
    auto& s = H::S();
    if constexpr (H::HasTypeBox) {
        const S32 hovered = s.typeList->GetAuxState();
        const S32 selected = s.typeList->GetState();
        // Only the chosen row counts for the answer and for ListFolder; hovering below changes the
        // caption and the filter, not this index.
        s.typeIndex = selected;
        // A preview: with row 0 chosen, hovering row 2 filters by type 2, and once the pointer
        // leaves, the next pass goes back to type 0.
        if (hovered != -1)
            SelectType<H>(hovered);
        else if (selected != -1)
            SelectType<H>(selected);
        const std::string name = s.fileBox->GetStringProperty("text");
        // Folder and name are joined without a separator here and in the accept code, so
        // currentFolder must end in one.
        const BIT exists = s.currentFolder != MyComputer && !name.empty() && FileExists(s.currentFolder + name);
        // Saving shows 2 for a file that exists and 1 for a new name; opening shows 1 for a file
        // that exists and FileNameRed for one that does not.
        s.fileBox->forcedVisualState = H::SaveColours ? (exists ? 2 : 1) : (exists ? 1 : 3);
    }
    ReactToDropDowns<H>();
    const S32 folderRow = s.folderList->GetState();
    if (folderRow >= 0 && U32(folderRow) < s.folderItems->CountEntries()) {
        // In the list of volumes the row text includes the label and is no path, so the root comes
        // from driveRoots; a row without one stays where it is.
        if (s.currentFolder == MyComputer)
            s.currentFolder = std::size_t(folderRow) < s.driveRoots.size() ? s.driveRoots[std::size_t(folderRow)]
                                                                             : std::string(MyComputer);
        else
            s.currentFolder += s.folderItems->GetEntry(U32(folderRow))->GetCells().at(0) + '/';
        ListFolder<H>();
        PushHistory<H>();
    }
    if constexpr (H::HasTypeBox) {
        if (!H::MultiSelection()) {
            const S32 fileRow = s.fileList->GetState();
            // Acts only when the row changes. Writing the name on every pass would overwrite what
            // the user types after a click.
            if (fileRow != -1 && fileRow != s.selectedFileRow && fileRow >= 0 &&
                U32(fileRow) < s.fileItems->CountEntries()) {
                s.selectedFileRow = fileRow;
                (void)s.fileBox->SetStringProperty("text", s.fileItems->GetEntry(U32(fileRow))->GetCells().at(0));
                s.fileBox->forcedVisualState = 1;
            }
        }
    }
}

// Navigation by the up, computer, back and forward buttons.
template <class H>
void Navigate()
{
    auto& s = H::S();
    const std::string& w = s.windowName;
    if (IsEvent(w, ".btn_up", "click")) {
        // The three new-folder routes, up, computer and a clicked row, list first and then record;
        // back and forward below only move within the history.
        s.currentFolder = GetParentFolder(s.currentFolder);
        ListFolder<H>();
        PushHistory<H>();
    }
    if (IsEvent(w, ".btn_computer", "click")) {
        s.currentFolder = MyComputer;
        ListFolder<H>();
        PushHistory<H>();
    }
    if (IsEvent(w, ".btn_backfwd.back", "click"))
        GoBack<H>();
    if (IsEvent(w, ".btn_backfwd.fwd", "click"))
        GoForward<H>();
}

// Cancel and the caption's close box: true when the request ended.
template <class H>
BIT Cancelled()
{
    auto& s = H::S();
    if (!IsEvent(s.windowName, ".cancel", "click") && !IsEvent(s.windowName, ".caption.close", "click"))
        return false;
    // Callers must leave their pass when this returns true, as the window is already closed.
    Answer<H>(CancelledAnswer());
    return true;
}

// The folder typed into the path field, on "enter".
template <class H>
void TypedFolder()
{
    auto& s = H::S();
    if (!IsEvent(s.windowName, ".pathbox.text", "enter"))
        return;
    const std::string typed = s.pathBox->GetStringProperty("text");
    // An empty field is kept empty, so that it is refused below whatever DialogFolderText would
    // make of it.
    const std::string folder = typed.empty() ? std::string() : DialogFolderText(typed);
    // Tested here because ListFolder would quietly show an ancestor of a missing folder; a typing
    // error gets a beep and the dialog stays where it is.
    if (folder.empty() || folder == MyComputer || !FolderExists(folder)) {
        Beep();
        return;
    }
    s.currentFolder = folder;
    ListFolder<H>();
    PushHistory<H>();
}
} // namespace FileDialog

namespace FileDialog
{
// The dialog's texts for the two boxes of a deletion, in the open and save dialogs the current
// language's.
struct DeleteTexts
{
    std::string confirmTitle, confirmText, errorTitle, errorText;
};

// Called on every pass, so a change of language reaches the boxes without reopening the dialog.
template <class H>
DeleteTexts DeleteBoxTexts()
{
    if constexpr (H::FixedTexts)
        return {"Delete this folder?",
                "Deleting a folder CANNOT BE UNDONE.\n\nAre you absolutely SURE you want to delete it?",
                "Error deleting the folder!!",
                "Could not fully delete the folder.\n\nThere are files/folders left over that may still be in use."};
    else
        return {CRavenGUI::GetLangStringByKey("app.save.deletefolder"),
                CRavenGUI::GetLangStringByKey("app.save.deletefoldermsg"),
                CRavenGUI::GetLangStringByKey("app.save.deletefoldererr"),
                CRavenGUI::GetLangStringByKey("app.save.deletefoldererrmsg")};
}

// The confirmation and error boxes of "Delete this folder", polled on every pass; the click
// opens the confirmation unless the folder is protected (a beep then).
template <class H>
void DeleteCommand()
{
    auto& s = H::S();
    BIT open = IsEvent(s.windowName, ".btn_delete", "click");
    if (open && IsProtectedFolder(s.currentFolder)) {
        Beep();
        open = false;
    }
    const DeleteTexts texts = DeleteBoxTexts<H>();
    // Called even without a click, because the box is polled: its answer arrives on some later
    // pass, in which open is false. The answer 2 is the one that deletes.
    const S32 answer = ShowMessageBox(H::ConfirmBox, open, texts.confirmTitle, texts.confirmText, 3, 6);
    // The folder is tested again: it may have changed while the box was open.
    if (answer == 2 && !IsProtectedFolder(s.currentFolder)) {
        if (!DeleteDialogFolder(s.currentFolder))
            s.deleteFailed = 1;
        // The dialog moves to the parent even when the deletion failed, and the error box then
        // reports what was left.
        s.currentFolder = GetParentFolder(s.currentFolder);
        ListFolder<H>();
        PushHistory<H>();
    }
    (void)ShowMessageBox(H::ErrorBox, s.deleteFailed != 0, texts.errorTitle, texts.errorText, 0, 4);
    // Cleared after the call above has seen it, so each failure asks for the error box once; later
    // passes only poll the box.
    s.deleteFailed = 0;
}

// Creates the folder inside the one shown and stays there, so nothing is added to the history.
// CreateFolder's result is not used: the new listing shows whether the folder exists.
template <class H>
void NewFolderCommand()
{
    auto& s = H::S();
    if (!IsEvent(s.windowName, ".btn_new", "click"))
        return;
    const std::string name = s.folderName->GetStringProperty("text");
    if (s.currentFolder == MyComputer || !IsPlainName(name)) {
        Beep();
        return;
    }
    (void)CreateFolder(s.currentFolder + name);
    ListFolder<H>();
    (void)s.folderName->SetStringProperty("text", "");
}

// Renames the folder now shown, not a row of the list; the new name comes from the same field that
// NewFolderCommand uses.
template <class H>
void RenameCommand()
{
    auto& s = H::S();
    if (!IsEvent(s.windowName, ".btn_rename", "click"))
        return;
    const std::string name = s.folderName->GetStringProperty("text");
    if (!IsPlainName(name) || IsProtectedFolder(s.currentFolder)) {
        Beep();
        return;
    }
    std::string renamed;
    // RenameFile answers true on failure; the dialog then keeps its folder, its history and the
    // typed name.
    if (RenameFile(s.currentFolder, name, &renamed))
        return;
    s.currentFolder = DialogFolderText(renamed);
    ListFolder<H>();
    // Replaces the current entry instead of adding one, because the old path no longer exists. It
    // follows ListFolder so that the path is the one actually shown.
    s.history[std::size_t(s.historyIndex)] = s.currentFolder;
    (void)s.folderName->SetStringProperty("text", "");
}

// Every folder command, in the pass's order.
template <class H>
void FolderCommands()
{
    // These run last in a pass, after accept and cancel, and one after another: a folder entered
    // by the first is the one the later commands work on.
    TypedFolder<H>();
    DeleteCommand<H>();
    NewFolderCommand<H>();
    RenameCommand<H>();
}

// Builds a successful answer. TypeIndex is filled only where there is a type box; in the picker it
// keeps its default.
template <class H>
FileDialogResult Accepted(std::string path)
{
    FileDialogResult answer;
    answer.Status = 0;
    if constexpr (H::HasTypeBox)
        answer.TypeIndex = H::S().typeIndex;
    answer.Path = std::move(path);
    return answer;
}

template <class H>
BIT AcceptFile(const std::string& name)
{
    auto& s = H::S();
    // Saving needs just a non-empty name and takes an existing file like a new one; opening needs
    // a file that exists. False means that nothing was answered, and the caller beeps.
    if constexpr (H::SaveColours) {
        if (s.currentFolder == MyComputer || name.empty())
            return false;
    } else {
        if (s.currentFolder == MyComputer || !FileExists(s.currentFolder + name))
            return false;
    }
    Answer<H>(Accepted<H>(s.currentFolder + name));
    return true;
}

// The rows chosen in the file list, as the selection bits of its rows.
template <class H>
std::vector<U32>& SelectionBits()
{
    auto& s = H::S();
    // Resized to the current row count on each use, since the folder may have changed since the
    // last pass.
    return s.fileList->ResizeSelBits(S32(s.fileItems->CountEntries()));
}

// Row 37 is bit 5 of word 1. A row beyond the stored words counts as not selected.
inline BIT BitSet(const std::vector<U32>& bits, U32 row)
{
    return row / 32 < bits.size() && (bits[row / 32] >> (row % 32) & 1);
}

// The summary of a multiple selection in the name box, after Ctrl+A.
template <class H>
void SummariseSelection()
{
    auto& s = H::S();
    // A reference to the list's own bits, so that the fill below really changes the selection.
    std::vector<U32>& bits = SelectionBits<H>();
    if (CInput::KeyState(74, 0) == 1 && CInput::KeyState(46, 0) != 0)
        std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
    const U32 rows = s.fileItems->CountEntries();
    U32 count = 0, first = 0;
    // The increment inside the condition makes only the first selected row land in first, whose
    // name is shown when it is the single one.
    for (U32 row = 0; row < rows; ++row)
        if (BitSet(bits, row) && count++ == 0)
            first = row;
    if (count == 0) {
        (void)s.fileBox->SetStringProperty("text", CRavenGUI::GetLangStringByKey("app.save.none_selected"));
        // Replaces the state that FollowViews chose earlier in this pass by looking up the summary
        // text as a file name, so this function must run after it.
        s.fileBox->forcedVisualState = 2;
        return;
    }
    const std::string summary = count == 1 ? s.fileItems->GetEntry(first)->GetCells().at(0)
                                           : CRavenGUI::GetLangStringByKey("app.save.multiple_selected");
    (void)s.fileBox->SetStringProperty("text", summary);
    s.fileBox->forcedVisualState = 1;
}

template <class H>
BIT AcceptSelection()
{
    auto& s = H::S();
    const std::vector<U32>& bits = SelectionBits<H>();
    FileDialogResult answer = Accepted<H>(std::string());
    const U32 rows = s.fileItems->CountEntries();
    for (U32 row = 0; row < rows; ++row) {
        const Sx<UList> entry = s.fileItems->GetEntry(row);
        // Rows hidden by the type filter can still have their bit set, for instance after all were
        // selected at once; they are left out here.
        if (BitSet(bits, row) && entry->IsShown())
            answer.SelectedPaths.push_back(s.currentFolder + entry->GetCells().at(0));
    }
    if (answer.SelectedPaths.empty())
        return false;
    answer.Multiple = true;
    // Path repeats the first file, so it is filled in a multiple answer as well.
    answer.Path = answer.SelectedPaths.front();
    Answer<H>(answer);
    return true;
}

// The accept of the open and save dialogs: true when it answered; a refusal beeps.
template <class H>
BIT AcceptPass()
{
    auto& s = H::S();
    if (!IsEvent(s.windowName, H::AcceptSuffix, "click") && !IsEvent(s.windowName, ".filebox.text", "enter"))
        return false;
    // With multiple selection the name box holds only a summary, so the files come from the
    // selection bits and not from its text.
    const BIT done = H::MultiSelection() ? AcceptSelection<H>() : AcceptFile<H>(s.fileBox->GetStringProperty("text"));
    if (!done)
        Beep();
    return done;
}

// Runs from the list view's callback, outside the pass, so it repeats the tests for an open dialog
// without a waiting answer. It takes the name from the clicked row and not from the name box.
template <class H>
void DoubleClick(Sx<UList>& row)
{
    auto& s = H::S();
    if (!s.isOpen || s.resultReady || H::MultiSelection() || !row || row->GetCells().empty())
        return;
    if (!AcceptFile<H>(row->GetCells()[0]))
        Beep();
}

// One pass of the open or save dialog.
template <class H>
void FilePass()
{
    auto& s = H::S();
    if (!s.ready || !s.isOpen || s.resultReady)
        return;
    // Comes first, so that the accept below sees the type and the file name chosen since the last
    // pass.
    FollowViews<H>();
    if (H::MultiSelection())
        SummariseSelection<H>();
    Navigate<H>();
    // Either one ends the request; the folder commands must not run on a dialog that has just
    // closed.
    if (AcceptPass<H>() || Cancelled<H>())
        return;
    FolderCommands<H>();
}

// One pass of the folder picker: its answer is the folder shown.
template <class H>
void PickerPass()
{
    auto& s = H::S();
    if (!s.ready || !s.isOpen || s.resultReady)
        return;
    FollowViews<H>();
    Navigate<H>();
    if (IsEvent(s.windowName, ".pick", "click") || IsEvent(s.windowName, ".filebox.text", "enter")) {
        // The list of volumes is no folder that could be returned. After the beep the pass goes
        // on, so cancel and the folder commands still work.
        if (s.currentFolder == MyComputer) {
            Beep();
        } else {
            Answer<H>(Accepted<H>(s.currentFolder));
            return;
        }
    }
    if (Cancelled<H>())
        return;
    FolderCommands<H>();
}
} // namespace FileDialog

namespace
{
// The handlers as the shared dialog code sees them.
struct OpenFileDialog : HOpenFile
{
    static constexpr BIT HasTypeBox = true;
    static constexpr BIT FixedTexts = false;
    static constexpr const char* Name = "HOpenFile";
    static constexpr BIT SaveColours = false;
    static constexpr UListCallback DoubleClick = &HOpenFile::OnFileDoubleClick;
    // A function, because the choice comes with each request, unlike the constants around it.
    static BIT MultiSelection() { return S().multiSelect; }
    // The ids differ from those of the other two dialogs, so no dialog receives the answer to
    // another's box.
    static constexpr U32 ConfirmBox = 0xE62BF800, ErrorBox = 0xE62BF801;
    static constexpr const char* AcceptSuffix = ".open";
};

struct SaveFileDialog : HSaveFile
{
    static constexpr BIT HasTypeBox = true;
    static constexpr BIT FixedTexts = false;
    static constexpr const char* Name = "HSaveFile";
    static constexpr BIT SaveColours = true;
    static constexpr UListCallback DoubleClick = &HSaveFile::OnFileDoubleClick;
    // One name is saved at a time, so the code for multiple selection never runs here.
    static BIT MultiSelection() { return false; }
    static constexpr U32 ConfirmBox = 0x55DFFE00, ErrorBox = 0x55DFFE01;
    static constexpr const char* AcceptSuffix = ".save";
};

// Has no SaveColours, MultiSelection or AcceptSuffix: the code that reads them is either inside a
// HasTypeBox branch or in templates the picker does not use.
struct PickFolderDialog : HPickFolder
{
    static constexpr BIT HasTypeBox = false;
    static constexpr BIT FixedTexts = true;
    static constexpr const char* Name = "HPickFolder";
    static constexpr UListCallback DoubleClick = nullptr;
    static constexpr U32 ConfirmBox = 0x330B1A00, ErrorBox = 0x330B1A01;
};
} // namespace

// The operations each dialog class hands to the code above, over its own `Dialog` view.
#define QUILM_FILE_DIALOG_OPERATIONS(Class, Dialog)                                                  \
    BIT Class::Setup() { return FileDialog::Setup<Dialog>(); }                                       \
    void Class::Shutdown() { FileDialog::Shutdown<Dialog>(); }                                       \
    void Class::ListFolder() { FileDialog::ListFolder<Dialog>(); }                                   \
    void Class::SortFiles(S32 mode) { FileDialog::SortFiles(*Dialog::S().fileItems, mode); }             \
    void Class::PushHistory() { FileDialog::PushHistory<Dialog>(); }                                 \
    void Class::GoBack() { FileDialog::GoBack<Dialog>(); }                                           \
    void Class::GoForward() { FileDialog::GoForward<Dialog>(); }

// And those of the two dialogs with a type box.
#define QUILM_FILE_DIALOG_TYPE_OPERATIONS(Class, Dialog)                                             \
    void Class::FillTypeList(const std::string& filter) { FileDialog::FillTypeList<Dialog>(filter); }\
    void Class::SelectType(S32 index) { FileDialog::SelectType<Dialog>(index); }                     \
    void Class::ApplyTypeFilter(S32 index) { FileDialog::ApplyTypeFilter<Dialog>(index); }           \
    void Class::OnFileDoubleClick(Sx<UList>& row, U32) { FileDialog::DoubleClick<Dialog>(row); }     \
    void Class::OnEvent() { FileDialog::FilePass<Dialog>(); }

FileDialogResult HOpenFile::Show(U32 requestId, BIT openNow, std::string title, std::string filter, BIT multiSelect)
{
    return FileDialog::Show<OpenFileDialog>(requestId, openNow, title, filter, multiSelect);
}
void HOpenFile::BeginRequest(const std::string& title, const std::string& filter, BIT multiSelect)
{
    FileDialog::BeginRequest<OpenFileDialog>(title, filter, multiSelect);
}

QUILM_FILE_DIALOG_OPERATIONS(HOpenFile, OpenFileDialog)
QUILM_FILE_DIALOG_TYPE_OPERATIONS(HOpenFile, OpenFileDialog)

FileDialogResult HSaveFile::Show(U32 requestId, BIT openNow, std::string title, std::string filter)
{
    // The false here keeps the file list in single selection.
    return FileDialog::Show<SaveFileDialog>(requestId, openNow, title, filter, false);
}
void HSaveFile::BeginRequest(const std::string& title, const std::string& filter)
{
    FileDialog::BeginRequest<SaveFileDialog>(title, filter, false);
}

QUILM_FILE_DIALOG_OPERATIONS(HSaveFile, SaveFileDialog)
QUILM_FILE_DIALOG_TYPE_OPERATIONS(HSaveFile, SaveFileDialog)

FileDialogResult HPickFolder::Show(U32 requestId, BIT openNow, std::string title)
{
    // The filter is empty because the picker has no type box and never reads it.
    return FileDialog::Show<PickFolderDialog>(requestId, openNow, title, std::string(), false);
}
void HPickFolder::BeginRequest(const std::string& title)
{
    FileDialog::BeginRequest<PickFolderDialog>(title, std::string(), false);
}

// Defined apart from the macros, because the picker has a pass of its own in place of FilePass.
void HPickFolder::OnEvent() { FileDialog::PickerPass<PickFolderDialog>(); }

QUILM_FILE_DIALOG_OPERATIONS(HPickFolder, PickFolderDialog)
