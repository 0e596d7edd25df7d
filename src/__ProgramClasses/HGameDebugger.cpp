#include "Fwk/FileTypeIds.h"
#include "__ProgramClasses/HGameDebugger.h"

#include "Fwk/CFileIO.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Format/Format.h"
#include "Fwk/Geometry/Geometry.h"
#include "Fwk/LUCID.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Platform/PlatFileIO.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionLevel.h"

#include <cstring>
#include <unordered_map>

const std::string HGameDebugger::WindowName = "gamedebug";

namespace
{
constexpr U32 SaveWatchesRequest = 0x2D1CA500, LoadWatchesRequest = 0x2D1CA501, GotoLevelRequest = 0x2D1CA502;
constexpr INT LevelTable = 0;
// The runtime's kind for a level reached as a level.
constexpr S32 LevelKind = 2;
// A watch row's cells and its data slot: the address it last resolved to, compared only.
constexpr U32 WatchCell = 0, ValueCell = 1, IdentitySlot = 0;
constexpr INT KindInt = 0, KindFloat = 1, KindText = 2;
constexpr const char* NotFound = "Not Found.";

Sx<UList> watchList;
Sx<IQtmlTag> watchTree;
DialogOpenFlag open;
// The tree is rebuilt after a deletion once its delete pass is over: rebuilding clears the
// selection the pass is still walking.
BIT treeStale = false;

BIT Clicked(std::string_view suffix) { return CRavenGUI::IsGuiEvent(HGameDebugger::WindowName + std::string(suffix), "click"); }

// The first image below a tag, depth first; null when there is none.
IQtmlTag* FirstImage(IQtmlTag& tag)
{
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        if (const Sx<IQtmlTag>& child = tag.children.At(i); child && !child->IsTwin()) {
            if (child->IsTimg())
                return child.Get();
            if (IQtmlTag* found = FirstImage(*child))
                return found;
        }
    return nullptr;
}

// The frame-by-frame tool button shows itself pressed while the mode is on, whoever turned it on:
// the mode outlives the debugger's window and the game.
void ShowFrameMode()
{
    const Sx<IQtmlTag> button = CRavenGUI::FindTag(HGameDebugger::WindowName + ".tool.frame");
    IQtmlTag* face = button ? (button->IsTimg() ? button.Get() : FirstImage(*button)) : nullptr;
    const S32 shown = Pacetrue::SingleStep() == 1 ? 3 : -1;
    if (face && face->forcedVisualState != shown) {
        face->forcedVisualState = shown;
        face->changed = true;
    }
}

void RefreshTree()
{
    if (watchTree)
        CRavenGUI::RefreshListView(watchTree);
    treeStale = false;
}

void EmptyList()
{
    watchList->Reset();
    watchList->SetExpanded(true);
}

void AppendRow(std::string text, std::string value)
{
    const Sx<UList> row(SITE_NEW UList());
    row->SetCells({std::move(text), std::move(value)});
    watchList->AddChild(row);
}

INT KindOfType(std::string_view type)
{
    return type == "num" ? KindInt : type == "flo" ? KindFloat : type == "txt" ? KindText : -1;
}

HGameDebugger::Watch VariableWatch(VariableDeclaration* variable, INT kind)
{
    if (variable == nullptr || kind < 0 || variable->type != U32(kind))
        return {};
    void* at = kind == KindInt ? static_cast<void*>(&variable->integerValue)
             : kind == KindFloat ? static_cast<void*>(&variable->floatValue)
                                 : static_cast<void*>(&variable->textValue);
    return {at, kind};
}

// The id of the level's first object of that name, in the level's order; -1 for none. The
// layer list is walked in place: a counted handle per layer would cost more than the compare.
// While the watches refresh, the first object layer of each name, gathered at the first row
// that names one: a refresh then costs one pass over the layers, not one a row.
struct ObjectIndex
{
    BIT active = false;
    const BLevel* level = nullptr;
    std::unordered_map<std::string, S64> ids;
} objectIndex;

S64 FirstObjectNamed(const BLevel& level, const std::string& name)
{
    const LayerList& layers = level.layers;
    if (objectIndex.active) {
        if (objectIndex.level != &level) {
            objectIndex.level = &level;
            objectIndex.ids.clear();
            for (std::size_t id = 0; id < layers.size(); ++id)
                if (const ILevelLayer* layer = layers[id].Get(); layer != nullptr && layer->GetLayerType() == LayerTypeObject)
                    objectIndex.ids.emplace(layer->GetName(), S64(id));
        }
        const auto found = objectIndex.ids.find(name);
        return found == objectIndex.ids.end() ? -1 : found->second;
    }
    for (std::size_t id = 0; id < layers.size(); ++id) {
        const ILevelLayer* layer = layers[id].Get();
        if (layer != nullptr && layer->GetName() == name && layer->GetLayerType() == LayerTypeObject)
            return S64(id);
    }
    return -1;
}

// A two-character slot name: hexadecimal after "$", else decimal with a sign.
U32 SlotOfName(const std::string& name)
{
    if (name.size() == 1)
        return U08(name[0]);
    const U64 value = name.starts_with('$') ? HexTextToU64(name) : U64(TextToS64(name));
    return U32(value & 0xFF);
}

// Whether the pointer is on the cell: its tag took input in this tick's GUI pass and player 0's
// pointer position (latched where a button last went down) lies in its rectangle.
BIT PointerOn(const IQtmlTag* tag, S32 x, S32 y)
{
    return tag != nullptr && tag->hovered && PointInRect(x, y, tag->rect.left, tag->rect.top, tag->rect.right, tag->rect.bottom);
}

// Cell 1 takes the text and its tag shows it; a cell and a tag that show it already are left
// alone, so an unchanged value costs no redraw.
void ShowValue(UList& row, const std::string& text)
{
    std::string& cell = row.GetCells()[ValueCell];
    IQtmlTag* tag = row.cellTags[ValueCell];
    if (cell == text && tag->IsTedit() && tag->Property("text").Access<std::string>() == text)
        return;
    cell = text;
    row.RefreshCellTag(ValueCell);
}

void RefreshRow(UList& row, S32 x, S32 y)
{
    std::vector<std::string>& cells = row.GetCells();
    if (cells.size() < 2 || row.cellTags.size() < 2 || row.cellTags[WatchCell] == nullptr ||
        row.cellTags[ValueCell] == nullptr)
        return;
    const BIT onText = PointerOn(row.cellTags[WatchCell], x, y);
    const BIT onValue = PointerOn(row.cellTags[ValueCell], x, y);
    if (onText && onValue)
        return;
    const HGameDebugger::Watch watch = HGameDebugger::EvaluateWatch(cells[WatchCell]);
    const void* known = row.Get<const void*>(IdentitySlot);
    if (watch.address == nullptr) {
        if (onText || onValue)
            ShowValue(row, NotFound);
        else
            row.Set<const void*>(IdentitySlot, nullptr);
        return;
    }
    if (onValue) {
        row.Set<const void*>(IdentitySlot, watch.address);
        HGameDebugger::WriteWatch(watch, cells[ValueCell]);
    } else if (!onText || known != watch.address) {
        row.Set<const void*>(IdentitySlot, watch.address);
        ShowValue(row, HGameDebugger::FormatWatch(watch));
    }
}

// The level file at the path, loaded as a level, becomes the current level, reached as a level.
// A file the registry refuses (another type among them) has been reported there.
void GoToLevelFile(const std::string& path)
{
    const Sx<IGameData> data = CGameDataMaster::Get(CGameDataMaster::Load(checked_string(path), FileType::Qlv, LevelTable));
    if (!data)
        return;
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(data->GetId());
    if (!info)
        return;
    CGameEngine::GoToLevel({info->GetLucid(), LevelKind});
}
} // namespace

void HGameDebugger::Setup()
{
    watchList = Sx<UList>(SITE_NEW UList());
    watchTree = CRavenGUI::FindTag(WindowName + ".list");
}

void HGameDebugger::Shutdown()
{
    watchTree.Release();
    watchList.Release();
}

U32 HGameDebugger::Show(U32 requestId, BIT openNow, U32)
{
    if (!openNow || open)
        return 0;
    Open();
    // Before the set-up (or after the shut-down) there is no list to open with.
    if (open) {
        CRavenGUI::OpenWindow(requestId, WindowName);
        CRavenGUI::RequestGuiRefresh();
    }
    return 0;
}

void HGameDebugger::Open()
{
    if (open || !watchList)
        return;
    open = true;
    EmptyList();
    if (watchTree) {
        CRavenGUI::QtmlListCallbacks callbacks{};
        callbacks[3] = &OnDeleteWatch;
        CRavenGUI::RegisterListView(watchTree, watchList, callbacks, -1);
    }
    ReadWatchFile(LevelWatchFile());
}

void HGameDebugger::Close()
{
    if (!open)
        return;
    WriteWatchFile(LevelWatchFile());
    CRavenGUI::CloseWindow(WindowName);
    open = false;
}

void HGameDebugger::OnEvent()
{
    if (!open || !watchList)
        return;
    if (treeStale)
        RefreshTree();
    if (Clicked(".add"))
        AddWatch();
    RefreshWatches();
    // Stopping closes the debugger, and so does its caption's close box; the later tests then
    // find the event consumed.
    if (Clicked(".menu.run.stop") || Clicked(".tool.stop") || Clicked(".menu.file.exit") || Clicked(".caption.close"))
        CGameEngine::StopGame();
    if (Clicked(".menu.file.restartlevel"))
        if (const Sx<BLevel> level = CGameEngine::CurrentLevel())
            level->Reset();
    if (Clicked(".menu.file.restartgame")) {
        CGameEngine::StopGame();
        if (const DGameSettings* settings = CGameEngine::GameSettings())
            CGameEngine::StartGame(settings->startLevel);
        // The runtime's update later in this tick opens the debugger again.
        CGameEngine::RequestDebugger();
    }
    if (Clicked(".menu.run.play") || Clicked(".tool.play"))
        Pacetrue::AllowStep();
    if (Clicked(".menu.run.pause") || Clicked(".tool.pause"))
        Pacetrue::HoldSteps();
    if (Clicked(".menu.run.frame") || Clicked(".tool.frame"))
        Pacetrue::SetSingleStep(-1);
    if (Clicked(".menu.run.advance") || Clicked(".tool.advance"))
        Pacetrue::AllowStep();

    // The dialogs are polled on every pass, so an open one is served until it answers.
    const BIT save = Clicked(".menu.watch.save");
    const BIT load = Clicked(".menu.watch.load");
    if (const FileDialogResult saved = HSaveFile::Show(SaveWatchesRequest, save, "Save Watches", "qbw"); saved.Status == 0)
        WriteWatchFile(saved.Path);
    if (const FileDialogResult loaded = HOpenFile::Show(LoadWatchesRequest, load, "Load Watches", "qbw", false);
        loaded.Status == 0)
        ReadWatchFile(loaded.Path);
    if (Clicked(".menu.watch.clearall"))
        ClearWatches();
    const BIT goTo = Clicked(".menu.debug.goto");
    if (const FileDialogResult level = HOpenFile::Show(GotoLevelRequest, goTo, "Open Level", "qlv", false); level.Status == 0)
        GoToLevelFile(level.Path);
    if (open)
        ShowFrameMode();
}

HGameDebugger::Watch HGameDebugger::EvaluateWatch(std::string_view text)
{
    const TokenList parts = SplitText(text, '.');
    if (parts.size() != 3 || parts[1].size() != 3)
        return {};
    const std::string& scope = parts[0];
    const std::string& name = parts[2];
    const INT kind = KindOfType(parts[1]);
    const BIT numbered = IsIntegerText(scope);
    if (scope == "global")
        return VariableWatch(CGameEngine::FindGlobalVariable(name).Get(), kind);
    if (scope == "game")
        return VariableWatch(CGameEngine::FindGameVariable(name).Get(), kind);
    BLevel* level = EngineLevel::Level();
    if (scope == "level")
        return level ? VariableWatch(level->FindVariable(name), kind) : Watch{};
    if (level == nullptr || name.size() > 2 || (kind != KindInt && kind != KindFloat))
        return {};
    // A negative number, taken as 32 bits unsigned, lies past every object.
    const S64 id = numbered ? S64(U32(TextToS64(scope))) : FirstObjectNamed(*level, scope);
    BLevelObject* object = id < 0 ? nullptr : EngineLevel::Object(U32(id));
    if (object == nullptr)
        return {};
    const U32 slot = SlotOfName(name);
    if (kind == KindInt)
        return {object->IntCell(slot), KindInt};
    return {object->FloCell(slot), KindFloat};
}

std::string HGameDebugger::FormatWatch(const Watch& watch)
{
    switch (watch.kind) {
    case KindInt: return Format("0x%016xq", *static_cast<const S64*>(watch.address));
    case KindFloat: return Format("%+10.8d", *static_cast<const F64*>(watch.address));
    case KindText: return *static_cast<const std::string*>(watch.address);
    default: return {};
    }
}

void HGameDebugger::WriteWatch(const Watch& watch, const std::string& text)
{
    // A cell may be an object's position or flag word, which the level's sorted lists go by.
    if (watch.kind == KindInt || watch.kind == KindFloat)
        BLevelObject::NoteAnyKeyWrite();
    switch (watch.kind) {
    case KindInt: {
        S64& value = *static_cast<S64*>(watch.address);
        if (text.size() > 2 && text.starts_with("0x")) {
            if (IsHexText(text))
                value = S64(HexTextToU64(text));
        } else if (IsIntegerText(text)) {
            value = TextToS64(text);
        }
        break;
    }
    case KindFloat:
        if (IsDecimalText(text))
            *static_cast<F64*>(watch.address) = TextToF64(text);
        break;
    case KindText: *static_cast<std::string*>(watch.address) = text; break;
    default: break;
    }
}

// Each row from the first, the count read again before every row. The pointer on both cells
// leaves the row alone. On the value cell, the typed text is written into the value every tick
// (a name that resolves to nothing shows "Not Found."). On the watch text, the value is shown
// only when the watch now names another value than before, so the text being typed is not
// overwritten. Elsewhere the row shows its value; one that names nothing keeps its last text.
void HGameDebugger::RefreshWatches()
{
    if (!watchList || !watchTree)
        return;
    S32 x = -1, y = -1;
    (void)CInput::Position(&x, &y, 0);
    objectIndex.active = true;
    objectIndex.level = nullptr;
    for (U32 i = 0; i < watchList->CountEntries(); ++i)
        if (const Sx<UList> row = watchList->GetEntry(i))
            RefreshRow(*row, x, y);
    objectIndex = {};
}

void HGameDebugger::AddWatch()
{
    if (!watchList)
        return;
    AppendRow("<variable>", "<value>");
    RefreshTree();
}

void HGameDebugger::OnDeleteWatch(Sx<UList>&, U32 index)
{
    const U32 at = index & 0x7FFFFFFFu;
    if (!watchList || at >= watchList->CountEntries())
        return;
    watchList->RemoveAt(at);
    treeStale = true;
}

void HGameDebugger::ClearWatches()
{
    if (!watchList)
        return;
    EmptyList();
    RefreshTree();
}

namespace
{
std::string WatchBoundsText()
{
    return std::to_string(HGameDebugger::WatchFileMaxBytes) + " bytes or " +
           std::to_string(HGameDebugger::WatchFileMaxWatches) + " watches a watch file may hold";
}

// The count at the front of a watch file; negative counts read nothing.
S32 WatchCount(std::span<const U08> bytes)
{
    return S32(U32(bytes[0]) << 24 | U32(bytes[1]) << 16 | U32(bytes[2]) << 8 | U32(bytes[3]));
}
} // namespace

void HGameDebugger::WriteWatchFile(const std::string& path)
{
    if (!open || !watchList)
        return;
    // The leading rows that keep the file within the bounds.
    const std::vector<Sx<UList>>& rows = watchList->GetChildren();
    const auto text = [](const Sx<UList>& row) -> const std::string& {
        static const std::string none;
        return row && !row->GetCells().empty() ? row->GetCells()[WatchCell] : none;
    };
    std::size_t kept = 0;
    for (U64 bytes = 4; kept < rows.size() && kept < WatchFileMaxWatches; ++kept) {
        bytes += text(rows[kept]).size() + 1;
        if (bytes > WatchFileMaxBytes)
            break;
    }
    if (kept < rows.size())
        LogLine("The watch file \"" + LogQuoted(path) + "\" holds the first " + std::to_string(kept) + " of " +
                std::to_string(rows.size()) + " watches: the others would pass the " + WatchBoundsText() + ".");
    try {
        CanThrowScope scope;
        CFileIO file;
        (void)CreateFolderPath(GetFolderPart(path));
        file.WriteUBE(kept, 4);
        for (std::size_t i = 0; i < kept; ++i)
            file.WriteString(text(rows[i]));
        (void)file.Save(path);
    } catch (exception&) {
    }
}

void HGameDebugger::ReadWatchFile(const std::string& path)
{
    if (!open || !watchList)
        return;
    // A file on disk is measured before it is read.
    if (const S64 size = PlatFileSize(ProgramRelativePath(path)); size > S64(WatchFileMaxBytes)) {
        LogLine("The watch file \"" + LogQuoted(path) + "\" is not read: it is larger than the " + WatchBoundsText() +
                ".");
        return;
    }
    std::optional<std::vector<std::string>> texts;
    try {
        CanThrowScope scope;
        CFileIO file;
        (void)file.Load(path);
        if (const std::string refusal = WatchFileRefusal(file.GetBuffer()); !refusal.empty()) {
            LogLine("The watch file \"" + LogQuoted(path) + "\" is not read: " + refusal + ".");
            return;
        }
        texts = ParseWatchFile(file.GetBuffer());
    } catch (exception&) {
    }
    if (!texts)
        return;
    EmptyList();
    for (std::string& text : *texts)
        AppendRow(std::move(text), "<value>");
    RefreshTree();
}

std::string HGameDebugger::WatchFileRefusal(std::span<const U08> bytes)
{
    if (bytes.size() > WatchFileMaxBytes)
        return "it is larger than the " + WatchBoundsText();
    if (bytes.size() >= 4 && WatchCount(bytes) > S32(WatchFileMaxWatches))
        return "it counts more than the " + WatchBoundsText();
    return {};
}

std::optional<std::vector<std::string>> HGameDebugger::ParseWatchFile(std::span<const U08> bytes)
{
    if (bytes.size() < 4 || !WatchFileRefusal(bytes).empty())
        return std::nullopt;
    // A count of 0x80000000 or more is negative and reads nothing.
    const S32 count = WatchCount(bytes);
    std::vector<std::string> texts;
    std::size_t at = 4;
    for (S32 i = 0; i < count && at < bytes.size(); ++i) {
        const void* end = std::memchr(bytes.data() + at, 0, bytes.size() - at);
        if (end == nullptr)
            break;
        const std::size_t length = std::size_t(static_cast<const U08*>(end) - (bytes.data() + at));
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length + 1;
    }
    return texts;
}

std::string HGameDebugger::LevelWatchFile()
{
    return CGameEngine::ProgramFolder() + "Watches\\" + LUCIDToText(CGameEngine::CurrentLevelRef().lucid) + ".qbw";
}

BIT HGameDebugger::IsOpen() { return open; }
Sx<UList> HGameDebugger::WatchList() { return watchList; }
Sx<IQtmlTag> HGameDebugger::WatchTree() { return watchTree; }
