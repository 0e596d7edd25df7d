/*
 * Fills a settings window from the engine's current video values and hands the user's picks back
 * to the engine. Setup must bind the tags and create the list models before Show will open
 * anything; Show then has FillLists_ rebuild the rows and opens the window. OnEvent ignores ticks
 * while the window is closed and otherwise turns clicks into Apply_ and CloseDialog. Picks travel
 * as row numbers, so the order in which rows are added decides what Apply_ reads back.
 */
#include "__ProgramClasses/GuiDialogHandlers/HConfigVideo.h"

#include "Fwk/StringUtils.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/Log.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "RGUI/UList.h"

#include <array>

DialogOpenFlag HConfigVideo::IsOpen;
std::string HConfigVideo::WindowName = "config_video";
Sx<IQtmlTag> HConfigVideo::DskipListTag, HConfigVideo::FskthTextTag, HConfigVideo::DcpusListTag,
    HConfigVideo::NcpumTextTag, HConfigVideo::DfsmdListTag, HConfigVideo::DvstrListTag, HConfigVideo::DcovrListTag;
Sx<UList> HConfigVideo::DskipItems, HConfigVideo::DcpusItems, HConfigVideo::DfsmdItems, HConfigVideo::DvstrItems,
    HConfigVideo::DcovrItems;
std::vector<VideoMode> HConfigVideo::FullscreenModes;

namespace
{
constexpr const char* Video = "Video";

struct TagSlot
{
    const char* suffix;
    Sx<IQtmlTag>* tag;
};
// Each suffix is appended to WindowName, giving paths such as "config_video.dskip.list". The table
// holds addresses so that Setup can assign the static members through it.
const std::array<TagSlot, 7> TagSlots = {{
    {".dskip.list", &HConfigVideo::DskipListTag},
    {".fskth.text", &HConfigVideo::FskthTextTag},
    {".dcpus.list", &HConfigVideo::DcpusListTag},
    {".ncpum.text", &HConfigVideo::NcpumTextTag},
    {".dfsmd.list", &HConfigVideo::DfsmdListTag},
    {".dvstr.list", &HConfigVideo::DvstrListTag},
    {".dcovr.list", &HConfigVideo::DcovrListTag},
}};

// The five drop-downs in their fixed order: frame skip, CPU saving, full-screen mode, stretch
// mode, GUI overlay. `face` is the box's own text, which shows the selected item.
struct DropDown
{
    Sx<IQtmlTag>* tag;
    Sx<UList>* items;
    const char* face;
};
const std::array<DropDown, 5> DropDowns = {{
    {&HConfigVideo::DskipListTag, &HConfigVideo::DskipItems, ".dskip.selection"},
    {&HConfigVideo::DcpusListTag, &HConfigVideo::DcpusItems, ".dcpus.selection"},
    {&HConfigVideo::DfsmdListTag, &HConfigVideo::DfsmdItems, ".dfsmd.selection"},
    {&HConfigVideo::DvstrListTag, &HConfigVideo::DvstrItems, ".dvstr.selection"},
    {&HConfigVideo::DcovrListTag, &HConfigVideo::DcovrItems, ".dcovr.selection"},
}};
// Positions in DropDowns: reordering one without the other would fill one list and select in
// another.
enum Box : std::size_t { Skip, Cpu, Modes, Stretch, Cover };

constexpr std::array<const char*, 3> CpuKeys = {"app.config.video.msg1", "app.config.video.msg2",
                                                "app.config.video.msg3"};
constexpr std::array<const char*, 3> StretchKeys = {"app.config.video.msg4", "app.config.video.msg5",
                                                    "app.config.video.msg6"};
constexpr std::array<const char*, 2> CoverKeys = {"app.config.video.msg7", "app.config.video.msg8"};

void AddItem(const Sx<UList>& list, std::string text)
{
    Sx<UList> item(new UList());
    item->SetCells({std::move(text)});
    list->AddChild(item);
}

template <std::size_t N>
void AddKeyedItems(const Sx<UList>& list, const std::array<const char*, N>& keys)
{
    for (const char* key : keys)
        AddItem(list, CRavenGUI::GetLangStringByKey(key));
}

// The rows again from the filled model, then the selection; no selection is clamped.
void Select(const DropDown& box, S32 selection)
{
    CRavenGUI::RefreshListView(*box.tag);
    (*box.tag)->SetState(selection);
}

// Levels and selections differ by one; stored values are used unchecked, so the step wraps.
S32 Step(S32 value, S32 by) { return S32(U32(value) + U32(by)); }

// Gives, for example, "1920 x 1080 at 60Hz".
std::string ModeText(const VideoMode& mode)
{
    return IntToText(mode.Width()) + " x " + IntToText(mode.Height()) + " at " + IntToText(mode.Hz()) + "Hz";
}

void CloseDialog()
{
    CRavenGUI::CloseWindow(HConfigVideo::WindowName);
    // Lets Show open the window again and stops OnEvent from testing its buttons.
    HConfigVideo::IsOpen = false;
}

BIT Clicked(const char* suffix) { return CRavenGUI::IsGuiEvent(HConfigVideo::WindowName + suffix, "click"); }
} // namespace

void HConfigVideo::Setup()
{
    BIT missing = false;
    for (const TagSlot& slot : TagSlots) {
        *slot.tag = CRavenGUI::FindTag(WindowName + slot.suffix);
        // The loop goes on after a miss, so the remaining tags are still bound and a single box
        // reports them all.
        missing = missing || !*slot.tag;
    }
    if (missing) {
        ErrorMessageBox("HConfigVideo failed to load tag pointers.", "GUI Handler Error!!");
        return;
    }
    for (const DropDown& box : DropDowns)
        *box.items = Sx<UList>(new UList());
}

// Models exist only after a start-up that bound every tag.
BIT HConfigVideo::Started_()
{
    for (const DropDown& box : DropDowns)
        if (!*box.tag || !*box.items)
            return false;
    // These two are not in DropDowns, and FillLists_ dereferences both without a test.
    return FskthTextTag && NcpumTextTag;
}

BIT HConfigVideo::Show(U32 requestId, BIT openNow)
{
    if (openNow && !IsOpen && Started_()) {
        // Filling also sets IsOpen, so a later poll with openNow still true cannot reset the
        // user's picks.
        FillLists_();
        CRavenGUI::OpenWindow(requestId, WindowName);
    }
    return false;
}

void HConfigVideo::FillLists_()
{
    if (IsOpen)
        return;
    IsOpen = true;
    // The models outlive the window; without clearing, each opening would append a second set of
    // rows.
    for (const DropDown& box : DropDowns)
        (*box.items)->Clear();
    for (const DropDown& box : DropDowns) {
        CRavenGUI::RegisterListView(*box.tag, *box.items, {}, -1);
        // A box whose selection has no item shows an empty face, not an earlier opening's text.
        if (const Sx<IQtmlTag> face = CRavenGUI::FindTag(WindowName + box.face))
            (void)face->SetTextProperty("text", QtmlText());
    }

    AddItem(DskipItems, CRavenGUI::GetLangStringByKey("app.config.video.msg0"));
    for (S32 level = 0; level <= 9; ++level)
        AddItem(DskipItems, IntToText(level));
    // Row 0 is the msg0 entry, so a level sits one row further down: level -1 selects row 0, level
    // 3 selects row 4.
    Select(DropDowns[Skip], Step(CVideo::GetSkipLevel(), 1));

    AddKeyedItems(DcpusItems, CpuKeys);
    // The same shift as for frame skip: value -1 selects msg1, 0 msg2 and 1 msg3.
    Select(DropDowns[Cpu], Step(CVideo::GetCpuSaving(), 1));

    // The last mode that matches the configured size and rate is selected, else the first.
    const CConfigManager& settings = CMain::Settings();
    // The vector is kept after filling because Apply_ looks the selected row up in it; rows and
    // modes must stay in step.
    CVideo::ListModes(FullscreenModes);
    // With no modes listed this stays 0 and names no row, a case Apply_ catches by its size test.
    S32 selection = 0;
    for (std::size_t i = 0; i < FullscreenModes.size(); ++i) {
        const VideoMode& mode = FullscreenModes[i];
        AddItem(DfsmdItems, ModeText(mode));
        if (mode.Width() == settings.GetValue(Video, "W", CVideo::ScreenWidth()) &&
            mode.Height() == settings.GetValue(Video, "H", CVideo::ScreenHeight()) &&
            mode.Hz() == settings.GetValue(Video, "Hz", 60))
            selection = S32(i);
    }
    Select(DropDowns[Modes], selection);

    AddKeyedItems(DvstrItems, StretchKeys);
    // Here the stored value is the row number itself, without a shift: 0 selects msg4. The overlay
    // below works alike.
    Select(DropDowns[Stretch], settings.GetValue(Video, "ScaleMode", 0));
    AddKeyedItems(DcovrItems, CoverKeys);
    Select(DropDowns[Cover], settings.GetValue(Video, "CoverMenu", 0));

    (void)FskthTextTag->SetStringProperty("text", "N/A");
    (void)NcpumTextTag->SetStringProperty("text", "N/A");
}

void HConfigVideo::OnEvent()
{
    if (!IsOpen)
        return;
    // Neither button calls Apply_, so changed selections are dropped and the next opening fills
    // the lists anew.
    if (Clicked(".cancel") || Clicked(".caption.close"))
        CloseDialog();
    if (Clicked(".apply"))
        Apply_();
    if (Clicked(".ok")) {
        // The selections are read from the tags before the window is closed.
        Apply_();
        CloseDialog();
    }
}

// The screen mode does not change here: the size and rate are kept for the next full-screen
// switch. A full-screen selection past the offered modes writes no size.
void HConfigVideo::Apply_()
{
    // Undoes the shift made when filling: row 4 gives level 3, row 0 gives -1.
    CVideo::SetSkipLevel(Step(DskipListTag->GetState(), -1));
    // Unsigned, a state of -1 becomes 4294967295, so the one comparison below rejects both no
    // selection and a row past the end.
    const U32 mode = U32(DfsmdListTag->GetState());
    if (mode < FullscreenModes.size()) {
        const VideoMode& chosen = FullscreenModes[mode];
        CVideo::SaveModeSize(chosen.Width(), chosen.Height(), chosen.Hz());
    }
    CRender::SetScaleMode(DvstrListTag->GetState());
    CRender::SetCoverMenu(DcovrListTag->GetState());
}

void HConfigVideo::Shutdown()
{
    // A tag can be null here when Setup did not find it.
    for (const DropDown& box : DropDowns)
        if (*box.tag)
            CRavenGUI::ReleaseListView(*box.tag);
}
