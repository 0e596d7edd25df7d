// What the three file dialogs share, written once over the handler class H, whose static members
// carry the names the dialogs use (CurrentFolder, History, FileItems, the tag pointers, ...).
// H also gives:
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

namespace FileDialog
{
inline constexpr const char* SortSection = "$DialogSortMode";
inline constexpr const char* FolderImage = "RavenGUI\\img\\DialogFolder.png";
inline constexpr const char* DriveImage = "RavenGUI\\img\\DialogFolderDiskDrive.png";
inline constexpr S32 FileNameRed = 3;

struct TagSlot
{
    const char* suffix;
    Sx<IQtmlTag>* tag;
};

// The entries of the two drop-downs: language keys, and the picker's fixed texts.
inline constexpr std::array<const char*, 2> ViewKeys = {"app.save.viewmode0", "app.save.viewmode1"};
inline constexpr std::array<const char*, 2> ViewTexts = {"Details", "Tiles"};
inline constexpr std::array<const char*, 4> SortKeys = {"app.save.sortby0", "app.save.sortby1", "app.save.sortby2",
                                                        "app.save.sortby3"};
inline constexpr std::array<const char*, 4> SortTexts = {"Type", "Name", "Modification Date", "Creation Date"};

inline std::string SortKey(U32 requestId) { return IntToHexText(requestId, 8); }

inline Sx<UList> NewRow(std::vector<std::string> cells)
{
    Sx<UList> row(new UList());
    row->SetCells(std::move(cells));
    return row;
}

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
    std::vector<TagSlot> slots = {{".caption.text", &H::CaptionText},
                                  {".btn_backfwd.back", &H::BackButton},
                                  {".btn_backfwd.fwd", &H::FwdButton},
                                  {".viewtypedd.list", &H::ViewList}};
    if constexpr (H::HasTypeBox)
        slots.insert(slots.end(), {{".filebox.text", &H::FileBox},
                                   {".typebox.list", &H::TypeList},
                                   {".typebox.text", &H::TypeText}});
    slots.insert(slots.end(), {{".drilldown.list", &H::FolderList},
                               {".fileviewer.list", &H::FileList},
                               {".pathbox.text", &H::PathBox},
                               {".foldername.text", &H::FolderName},
                               {".sorttypedd.list", &H::SortList}});
    return slots;
}

template <class H>
BIT Setup()
{
    BIT missing = false;
    for (const TagSlot& slot : TagSlots<H>()) {
        *slot.tag = CRavenGUI::FindTag(H::WindowName + slot.suffix);
        missing = missing || !*slot.tag;
    }
    if (missing) {
        ErrorMessageBox(std::string(H::Name) + " failed to load tag pointers.", "GUI Handler Error!!");
        return true;
    }
    CanThrowEnter();
    try {
        H::FolderIcon = LoadPNG(FolderImage).Value();
        H::DriveIcon = LoadPNG(DriveImage).Value();
    } catch (exception&) {
        CanThrowLeave();
        ErrorMessageBox(std::string(H::Name) + " failed to load graphics.", "GUI Handler Error!!");
        return true;
    } catch (...) {
        CanThrowLeave();
        throw;
    }
    CanThrowLeave();
    H::FileItems = Sx<UList>(new UList());
    H::FolderItems = Sx<UList>(new UList());
    if constexpr (H::HasTypeBox)
        H::TypeItems = Sx<UList>(new UList());
    H::ViewItems = Sx<UList>(new UList());
    H::SortItems = Sx<UList>(new UList());
    H::Ready = true;
    return false;
}

template <class H>
void ReleaseViews()
{
    CRavenGUI::ReleaseListView(H::FileList);
    CRavenGUI::ReleaseListView(H::FolderList);
    if constexpr (H::HasTypeBox)
        CRavenGUI::ReleaseListView(H::TypeList);
    CRavenGUI::ReleaseListView(H::ViewList);
    CRavenGUI::ReleaseListView(H::SortList);
}

template <class H>
void Shutdown()
{
    ReleaseViews<H>();
    DestroyBitmapRef(H::FolderIcon);
    DestroyBitmapRef(H::DriveIcon);
}

// ---- Type filter ---------------------------------------------------------------------------

// The shown flag of every file row by the type at the index; a type index naming no entry (no
// type offered) shows every row.
template <class H>
void FilterRows(S32 index)
{
    if (index < 0 || std::size_t(index) >= H::FileTypes.size()) {
        for (Sx<UList>& row : H::FileItems->GetChildren())
            row->SetShown(true);
        return;
    }
    const std::string key = ToLower(H::FileTypes[std::size_t(index)]->GetKey());
    for (Sx<UList>& row : H::FileItems->GetChildren()) {
        const std::vector<std::string>& cells = row->GetCells();
        row->SetShown(TypeShowsFile(key, cells.empty() ? std::string() : cells[0]));
    }
}

template <class H>
void FillTypeList(const std::string& filter)
{
    H::FileTypes.clear();
    for (const std::string& piece : FilterTypes(filter))
        H::FileTypes.push_back(CFileTypeManager::Get(piece, std::string(), false));
    H::TypeItems->Clear();
    for (const Sx<CFileTypeEntry>& type : H::FileTypes) {
        Sx<UList> tab(new UList());
        const U32 colour = U32(type->GetTint());
        tab->SetBitmapSet(&type->GetIcons());
        tab->SetFillColor(((colour >> 1) & 0x7F7F7F) | 0xFF000000);
        tab->SetLineColor(colour | 0xFF000000);
        H::TypeItems->AddChild(tab);
    }
    Rebuild(H::TypeList);
    CRavenGUI::RequestGuiRefresh();
}

template <class H>
void ApplyTypeFilter(S32 index)
{
    FilterRows<H>(index);
    Rebuild(H::FileList);
    CRavenGUI::RequestGuiRefresh();
}

// An empty type list keeps the caption and filters nothing.
template <class H>
void SelectType(S32 index)
{
    if (index == H::AppliedTypeIndex)
        return;
    H::AppliedTypeIndex = index;
    if (index < 0 || std::size_t(index) >= H::FileTypes.size())
        return;
    const CFileTypeEntry& type = *H::FileTypes[std::size_t(index)];
    (void)H::TypeText->SetTextProperty("text", QtmlText(type.GetDescription() + " (*." + type.GetKey() + ")"));
    ApplyTypeFilter<H>(index);
}

// ---- Folder listing and history -------------------------------------------------------------

BIT FolderNameBefore(const std::string& a, const std::string& b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Two numbers: without their leading zeros, the shorter is the smaller, else the first
            // digit that differs decides.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0)
                return order < 0;
            i = ei, j = ej;
            continue;
        }
        const U08 x = U08(lower(a[i])), y = U08(lower(b[j]));
        if (x != y)
            return x < y;
        ++i, ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

void SortFolderNames(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), FolderNameBefore);
}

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

template <class H>
void UpdateHistoryButtons()
{
    SetEnabled(H::BackButton, H::HistoryIndex != 0);
    SetEnabled(H::FwdButton, std::size_t(H::HistoryIndex) + 1 != H::History.size());
}

template <class H>
void ListVolumes()
{
    H::DriveRoots.clear();
    for (const PlatVolume& volume : PlatListVolumes()) {
        const std::string label = volume.queryLabel ? GetVolumeLabel(volume.root) : std::string("Local Disk");
        Sx<UList> row = NewRow({volume.root + " (" + label + ")"});
        row->SetImages({H::DriveIcon});
        H::FolderItems->AddChild(row);
        H::DriveRoots.push_back(volume.root);
    }
}

// The file rows of the current folder, appended to FileItems as the folder gives them, in the
// nodes of `spare` that nothing else holds while they last; the names of its sub-folders into
// `folders`.
void ListFiles(const std::string& folder, UList& files, std::vector<std::string>& folders,
               std::vector<Sx<UList>>& spare)
{
    constexpr std::size_t Ahead = 8;
    class Rows final : public FolderFileSink
    {
    public:
        Rows(UList& files, std::vector<Sx<UList>>& spare) : files_(files), spare_(spare) {}
        void Expect(std::size_t count) override { files_.GetChildren().reserve(files_.CountEntries() + count); }
        void Add(std::string& name, U64, U32, const CTimeStamp& created, const CTimeStamp& modified,
                 Sx<CFileTypeEntry>& type) override
        {
            Sx<UList> row = Node_();
            // The texts written into the cells' own storage where they have it.
            std::vector<std::string>& cells = row->GetCells();
            cells.resize(4);
            cells[0].assign(name);
            cells[1] = type->GetDescription();
            modified.ToText(cells[2]);
            created.ToText(cells[3]);
            row->SetBitmapSet(&type->GetIcons());
            files_.AddChild(row);
        }

    private:
        Sx<UList> Node_()
        {
            while (!spare_.empty()) {
                // The spare nodes lie apart in memory and each row rewrites one whole: the handles
                // furthest ahead, then the count and node of one far ahead, the cells of a nearer
                // one and their texts of one nearer still are asked for before their use.
                const std::size_t left = spare_.size();
                if (left > 8 * Ahead)
                    __builtin_prefetch(&spare_[left - 1 - 8 * Ahead]);
                if (left > 4 * Ahead) {
                    const Sx<UList>& far = spare_[left - 1 - 4 * Ahead];
                    far.PrefetchCount();
                    if (const char* node = reinterpret_cast<const char*>(far.Get()))
                        for (std::size_t at = 0; at < sizeof(UList); at += 64)
                            __builtin_prefetch(node + at, 1);
                }
                if (left > 2 * Ahead)
                    if (const Sx<UList>& near = spare_[left - 1 - 2 * Ahead]) {
                        const std::vector<std::string>& cells = near->GetCells();
                        if (!cells.empty()) {
                            const char* first = reinterpret_cast<const char*>(cells.data());
                            __builtin_prefetch(first, 1);
                            __builtin_prefetch(first + 64, 1);
                        }
                    }
                if (left > Ahead)
                    if (const Sx<UList>& nearer = spare_[left - 1 - Ahead])
                        for (const std::string& cell : nearer->GetCells())
                            __builtin_prefetch(cell.data(), 1);
                Sx<UList> node = std::move(spare_.back());
                spare_.pop_back();
                if (node && node.Count() == 1) {
                    node->Renew();
                    return node;
                }
            }
            return NewRow({});
        }

        UList& files_;
        std::vector<Sx<UList>>& spare_;
    } rows(files, spare);
    VisitFolderContents(folder, rows, folders);
}

template <class H>
void ListFolder()
{
    H::CurrentFolder = DialogFolderText(H::CurrentFolder);
    while (H::CurrentFolder != MyComputer && !FolderExists(H::CurrentFolder))
        H::CurrentFolder = GetParentFolder(H::CurrentFolder);
    // The old file rows leave the view before the folder is read, so that the new ones are made
    // in their nodes.
    std::vector<Sx<UList>> spare = H::FileItems->TakeChildren();
    H::FolderItems->Clear();
    Rebuild(H::FileList);
    H::DriveRoots.clear();
    if (H::CurrentFolder == MyComputer) {
        ListVolumes<H>();
    } else {
        std::vector<std::string> names;
        ListFiles(H::CurrentFolder, *H::FileItems, names, spare);
        SortFiles(*H::FileItems, H::SortMode);
        SortFolderNames(names);
        for (std::string& name : names) {
            Sx<UList> row = NewRow({std::move(name)});
            row->SetImages({H::FolderIcon});
            H::FolderItems->AddChild(row);
        }
    }
    if constexpr (H::HasTypeBox)
        FilterRows<H>(H::TypeIndex);
    UpdateHistoryButtons<H>();
    (void)H::PathBox->SetStringProperty("text", H::CurrentFolder);
    Rebuild(H::FileList);
    Rebuild(H::FolderList);
    CRavenGUI::RequestGuiRefresh();
}

template <class H>
void PushHistory()
{
    H::History.resize(std::size_t(H::HistoryIndex) + 1);
    H::History.push_back(H::CurrentFolder);
    ++H::HistoryIndex;
    UpdateHistoryButtons<H>();
}

template <class H>
void GoBack()
{
    if (H::HistoryIndex <= 0)
        return;
    --H::HistoryIndex;
    H::CurrentFolder = H::History[std::size_t(H::HistoryIndex)];
    ListFolder<H>();
}

template <class H>
void GoForward()
{
    if (std::size_t(H::HistoryIndex) + 1 >= H::History.size())
        return;
    ++H::HistoryIndex;
    H::CurrentFolder = H::History[std::size_t(H::HistoryIndex)];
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

template <class H>
void BeginRequest(const std::string& title, const std::string& filter, BIT multiSelect)
{
    if (H::IsOpen)
        return;
    H::IsOpen = true;
    H::ResultReady = false;
    H::History.clear();
    H::CurrentFolder = DialogFolderText(DialogStartFolder());
    H::History.push_back(H::CurrentFolder);
    H::HistoryIndex = 0;
    if constexpr (H::HasTypeBox) {
        H::TypeIndex = 0;
        H::AppliedTypeIndex = -1;
        H::SelectedFileRow = -1;
    }
    CConfigManager& settings = CMain::Settings();
    const std::string key = SortKey(H::RequestId);
    H::SortMode = settings.SetS32(SortSection, key, settings.GetS32(SortSection, key, 0, 0), 0);
    if constexpr (requires { H::MultiSelect; })
        H::MultiSelect = multiSelect;
    if (H::FileList->IsTmulti())
        static_cast<Tmulti&>(*H::FileList).mode = multiSelect ? 1 : 0;

    H::FileItems->Clear();
    H::FolderItems->Clear();
    if constexpr (H::HasTypeBox)
        H::TypeItems->Clear();
    H::ViewItems->Clear();
    H::SortItems->Clear();
    CRavenGUI::QtmlListCallbacks fileCallbacks{};
    fileCallbacks[4] = H::DoubleClick;
    CRavenGUI::RegisterListView(H::FileList, H::FileItems, fileCallbacks, -1);
    CRavenGUI::RegisterListView(H::FolderList, H::FolderItems, {}, -1);
    if constexpr (H::HasTypeBox)
        CRavenGUI::RegisterListView(H::TypeList, H::TypeItems, {}, -1);
    CRavenGUI::RegisterListView(H::ViewList, H::ViewItems, {}, -1);
    CRavenGUI::RegisterListView(H::SortList, H::SortItems, {}, -1);

    FillChoices<H>(H::ViewItems, H::ViewList, ViewKeys, ViewTexts);
    CRavenGUI::UpdateListView(H::FileList, H::ViewMode);
    FillChoices<H>(H::SortItems, H::SortList, SortKeys, SortTexts);
    if constexpr (H::HasTypeBox)
        FillTypeList<H>(filter);
    ListFolder<H>();

    (void)H::CaptionText->SetTextProperty("text", QtmlText(title));
    if constexpr (H::HasTypeBox) {
        (void)H::FileBox->SetStringProperty("text", "");
        H::FileBox->forcedVisualState = FileNameRed;
        H::TypeList->SetState(H::TypeIndex);
    }
    (void)H::FolderName->SetStringProperty("text", "");
}

// The drop-downs' choices, on every pass of an open dialog. A pick acts once, when it differs
// from the mode in force; the list stays open with its row chosen (its state goes back to -1
// only when its rows are built again), so a pick of the row already in force changes nothing.
template <class H>
void ReactToDropDowns()
{
    const S32 view = H::ViewList->GetState();
    if (view >= 0 && view != H::ViewMode) {
        H::ViewMode = view;
        CRavenGUI::UpdateListView(H::FileList, view);
        CRavenGUI::RequestGuiRefresh();
    }
    const S32 sort = H::SortList->GetState();
    if (sort >= 0 && sort != H::SortMode) {
        H::SortMode = sort;
        SortFiles(*H::FileItems, sort);
        Rebuild(H::FileList);
        CRavenGUI::RequestGuiRefresh();
        (void)CMain::Settings().SetS32(SortSection, SortKey(H::RequestId), H::SortMode, 0);
    }
}

// The polled request: opens the window for a free dialog, hands a waiting answer to its opener
// once. A dialog whose set-up failed answers every request at once as cancelled; so does one
// whose window did not open.
template <class H>
FileDialogResult Show(U32 requestId, BIT openNow, const std::string& title, const std::string& filter, BIT multiSelect)
{
    if (!H::Ready)
        return openNow ? CancelledAnswer() : FileDialogResult{};
    if (openNow && !H::IsOpen && !H::ResultReady) {
        H::RequestId = requestId;
        BeginRequest<H>(title, filter, multiSelect);
        CRavenGUI::OpenWindow(H::RequestId, H::WindowName);
        const Sx<IQtmlTag> window = CRavenGUI::FindTag(H::WindowName);
        if (!window || !window->IsTwin() || window->windowIndex < 0) {
            H::IsOpen = false;
            H::ResultReady = true;
            H::Result = CancelledAnswer();
        }
    }
    if (H::ResultReady && requestId == H::RequestId) {
        ReleaseViews<H>();
        H::ResultReady = false;
        return H::Result;
    }
    return {};
}
} // namespace FileDialog

namespace FileDialog
{
inline void Beep() { PlaySystemSound(".Default", ".Default"); }

inline BIT IsEvent(const std::string& window, const char* suffix, const char* event)
{
    return CRavenGUI::IsGuiEvent(window + suffix, event);
}

// Ends the request with the answer: the window closes and the answer waits for the opener.
template <class H>
void Answer(const FileDialogResult& answer)
{
    H::Result = answer;
    H::ResultReady = true;
    CRavenGUI::CloseWindow(H::WindowName);
    H::IsOpen = false;
}

// The steps of a pass before its events: the type box, the name's colour, the drop-downs, the
// folder view and the file view (single selection).
template <class H>
void FollowViews()
{
    if constexpr (H::HasTypeBox) {
        const S32 hovered = H::TypeList->GetAuxState();
        const S32 selected = H::TypeList->GetState();
        H::TypeIndex = selected;
        if (hovered != -1)
            SelectType<H>(hovered);
        else if (selected != -1)
            SelectType<H>(selected);
        const std::string name = H::FileBox->GetStringProperty("text");
        const BIT exists = H::CurrentFolder != MyComputer && !name.empty() && FileExists(H::CurrentFolder + name);
        H::FileBox->forcedVisualState = H::SaveColours ? (exists ? 2 : 1) : (exists ? 1 : 3);
    }
    ReactToDropDowns<H>();
    const S32 folderRow = H::FolderList->GetState();
    if (folderRow >= 0 && U32(folderRow) < H::FolderItems->CountEntries()) {
        if (H::CurrentFolder == MyComputer)
            H::CurrentFolder = std::size_t(folderRow) < H::DriveRoots.size() ? H::DriveRoots[std::size_t(folderRow)]
                                                                             : std::string(MyComputer);
        else
            H::CurrentFolder += H::FolderItems->GetEntry(U32(folderRow))->GetCells().at(0) + '/';
        ListFolder<H>();
        PushHistory<H>();
    }
    if constexpr (H::HasTypeBox) {
        if (!H::MultiSelection()) {
            const S32 fileRow = H::FileList->GetState();
            if (fileRow != -1 && fileRow != H::SelectedFileRow && fileRow >= 0 &&
                U32(fileRow) < H::FileItems->CountEntries()) {
                H::SelectedFileRow = fileRow;
                (void)H::FileBox->SetStringProperty("text", H::FileItems->GetEntry(U32(fileRow))->GetCells().at(0));
                H::FileBox->forcedVisualState = 1;
            }
        }
    }
}

// Navigation by the up, computer, back and forward buttons.
template <class H>
void Navigate()
{
    const std::string& w = H::WindowName;
    if (IsEvent(w, ".btn_up", "click")) {
        H::CurrentFolder = GetParentFolder(H::CurrentFolder);
        ListFolder<H>();
        PushHistory<H>();
    }
    if (IsEvent(w, ".btn_computer", "click")) {
        H::CurrentFolder = MyComputer;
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
    if (!IsEvent(H::WindowName, ".cancel", "click") && !IsEvent(H::WindowName, ".caption.close", "click"))
        return false;
    Answer<H>(CancelledAnswer());
    return true;
}

// The folder typed into the path field, on "enter".
template <class H>
void TypedFolder()
{
    if (!IsEvent(H::WindowName, ".pathbox.text", "enter"))
        return;
    const std::string typed = H::PathBox->GetStringProperty("text");
    const std::string folder = typed.empty() ? std::string() : DialogFolderText(typed);
    if (folder.empty() || folder == MyComputer || !FolderExists(folder)) {
        Beep();
        return;
    }
    H::CurrentFolder = folder;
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
    BIT open = IsEvent(H::WindowName, ".btn_delete", "click");
    if (open && IsProtectedFolder(H::CurrentFolder)) {
        Beep();
        open = false;
    }
    const DeleteTexts texts = DeleteBoxTexts<H>();
    const S32 answer = ShowMessageBox(H::ConfirmBox, open, texts.confirmTitle, texts.confirmText, 3, 6);
    // The folder is tested again: it may have changed while the box was open.
    if (answer == 2 && !IsProtectedFolder(H::CurrentFolder)) {
        if (!DeleteDialogFolder(H::CurrentFolder))
            H::DeleteFailed = 1;
        H::CurrentFolder = GetParentFolder(H::CurrentFolder);
        ListFolder<H>();
        PushHistory<H>();
    }
    (void)ShowMessageBox(H::ErrorBox, H::DeleteFailed != 0, texts.errorTitle, texts.errorText, 0, 4);
    H::DeleteFailed = 0;
}

template <class H>
void NewFolderCommand()
{
    if (!IsEvent(H::WindowName, ".btn_new", "click"))
        return;
    const std::string name = H::FolderName->GetStringProperty("text");
    if (H::CurrentFolder == MyComputer || !IsPlainName(name)) {
        Beep();
        return;
    }
    (void)CreateFolder(H::CurrentFolder + name);
    ListFolder<H>();
    (void)H::FolderName->SetStringProperty("text", "");
}

template <class H>
void RenameCommand()
{
    if (!IsEvent(H::WindowName, ".btn_rename", "click"))
        return;
    const std::string name = H::FolderName->GetStringProperty("text");
    if (!IsPlainName(name) || IsProtectedFolder(H::CurrentFolder)) {
        Beep();
        return;
    }
    std::string renamed;
    if (RenameFile(H::CurrentFolder, name, &renamed))
        return;
    H::CurrentFolder = DialogFolderText(renamed);
    ListFolder<H>();
    H::History[std::size_t(H::HistoryIndex)] = H::CurrentFolder;
    (void)H::FolderName->SetStringProperty("text", "");
}

// Every folder command, in the pass's order.
template <class H>
void FolderCommands()
{
    TypedFolder<H>();
    DeleteCommand<H>();
    NewFolderCommand<H>();
    RenameCommand<H>();
}

template <class H>
FileDialogResult Accepted(std::string path)
{
    FileDialogResult answer;
    answer.Status = 0;
    if constexpr (H::HasTypeBox)
        answer.TypeIndex = H::TypeIndex;
    answer.Path = std::move(path);
    return answer;
}

template <class H>
BIT AcceptFile(const std::string& name)
{
    if constexpr (H::SaveColours) {
        if (H::CurrentFolder == MyComputer || name.empty())
            return false;
    } else {
        if (H::CurrentFolder == MyComputer || !FileExists(H::CurrentFolder + name))
            return false;
    }
    Answer<H>(Accepted<H>(H::CurrentFolder + name));
    return true;
}

// The rows chosen in the file list, as the selection bits of its rows.
template <class H>
std::vector<U32>& SelectionBits()
{
    return H::FileList->ResizeSelBits(S32(H::FileItems->CountEntries()));
}

inline BIT BitSet(const std::vector<U32>& bits, U32 row)
{
    return row / 32 < bits.size() && (bits[row / 32] >> (row % 32) & 1);
}

// The summary of a multiple selection in the name box, after Ctrl+A.
template <class H>
void SummariseSelection()
{
    std::vector<U32>& bits = SelectionBits<H>();
    if (CInput::KeyState(74, 0) == 1 && CInput::KeyState(46, 0) != 0)
        std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
    const U32 rows = H::FileItems->CountEntries();
    U32 count = 0, first = 0;
    for (U32 row = 0; row < rows; ++row)
        if (BitSet(bits, row) && count++ == 0)
            first = row;
    if (count == 0) {
        (void)H::FileBox->SetStringProperty("text", CRavenGUI::GetLangStringByKey("app.save.none_selected"));
        H::FileBox->forcedVisualState = 2;
        return;
    }
    const std::string summary = count == 1 ? H::FileItems->GetEntry(first)->GetCells().at(0)
                                           : CRavenGUI::GetLangStringByKey("app.save.multiple_selected");
    (void)H::FileBox->SetStringProperty("text", summary);
    H::FileBox->forcedVisualState = 1;
}

template <class H>
BIT AcceptSelection()
{
    const std::vector<U32>& bits = SelectionBits<H>();
    FileDialogResult answer = Accepted<H>(std::string());
    const U32 rows = H::FileItems->CountEntries();
    for (U32 row = 0; row < rows; ++row) {
        const Sx<UList> entry = H::FileItems->GetEntry(row);
        if (BitSet(bits, row) && entry->IsShown())
            answer.SelectedPaths.push_back(H::CurrentFolder + entry->GetCells().at(0));
    }
    if (answer.SelectedPaths.empty())
        return false;
    answer.Multiple = true;
    answer.Path = answer.SelectedPaths.front();
    Answer<H>(answer);
    return true;
}

// The accept of the open and save dialogs: true when it answered; a refusal beeps.
template <class H>
BIT AcceptPass()
{
    if (!IsEvent(H::WindowName, H::AcceptSuffix, "click") && !IsEvent(H::WindowName, ".filebox.text", "enter"))
        return false;
    const BIT done = H::MultiSelection() ? AcceptSelection<H>() : AcceptFile<H>(H::FileBox->GetStringProperty("text"));
    if (!done)
        Beep();
    return done;
}

template <class H>
void DoubleClick(Sx<UList>& row)
{
    if (!H::IsOpen || H::ResultReady || H::MultiSelection() || !row || row->GetCells().empty())
        return;
    if (!AcceptFile<H>(row->GetCells()[0]))
        Beep();
}

// One pass of the open or save dialog.
template <class H>
void FilePass()
{
    if (!H::Ready || !H::IsOpen || H::ResultReady)
        return;
    FollowViews<H>();
    if (H::MultiSelection())
        SummariseSelection<H>();
    Navigate<H>();
    if (AcceptPass<H>() || Cancelled<H>())
        return;
    FolderCommands<H>();
}

// One pass of the folder picker: its answer is the folder shown.
template <class H>
void PickerPass()
{
    if (!H::Ready || !H::IsOpen || H::ResultReady)
        return;
    FollowViews<H>();
    Navigate<H>();
    if (IsEvent(H::WindowName, ".pick", "click") || IsEvent(H::WindowName, ".filebox.text", "enter")) {
        if (H::CurrentFolder == MyComputer) {
            Beep();
        } else {
            Answer<H>(Accepted<H>(H::CurrentFolder));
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
    static BIT MultiSelection() { return MultiSelect; }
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
    static BIT MultiSelection() { return false; }
    static constexpr U32 ConfirmBox = 0x55DFFE00, ErrorBox = 0x55DFFE01;
    static constexpr const char* AcceptSuffix = ".save";
};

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
    void Class::SortFiles(S32 mode) { FileDialog::SortFiles(*Dialog::FileItems, mode); }             \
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
    return FileDialog::Show<PickFolderDialog>(requestId, openNow, title, std::string(), false);
}
void HPickFolder::BeginRequest(const std::string& title)
{
    FileDialog::BeginRequest<PickFolderDialog>(title, std::string(), false);
}

void HPickFolder::OnEvent() { FileDialog::PickerPass<PickFolderDialog>(); }

QUILM_FILE_DIALOG_OPERATIONS(HPickFolder, PickFolderDialog)
