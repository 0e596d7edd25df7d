#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Clipboard.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"

#include <algorithm>

namespace HConfigInput
{
DialogOpenFlag IsOpen;
std::string WindowName = "config_input";
CFileIO SavedConfig;
CFileIO ClipboardFile;
U64 SavedSysKeyModifiers = 0;
std::vector<std::string> DevicePaths;
std::vector<Sx<IQtmlTag>> DeviceTextTags;
std::vector<std::string> ButtonPaths;
std::vector<Sx<IQtmlTag>> ButtonTextTags;
std::vector<Sx<IQtmlTag>> ButtonLabelTags;
std::vector<std::string> TabCommandPaths;
std::vector<std::string> SysKeyPaths;
std::vector<Sx<IQtmlTag>> SysKeyTextTags;
std::vector<std::string> GlobalCommandPaths;
std::string ResetPath;
Sx<IQtmlTag> DeviceCaptureTag;
S32 DeviceCaptureSlot = 0;
S32 DeviceCaptureTicks = 0;
Sx<IQtmlTag> ButtonCaptureTag;
S32 ButtonCapturePlayer = 0;
S32 ButtonCaptureButton = 0;
S32 ButtonCaptureTicks = 0;
Sx<IQtmlTag> SysKeyCaptureTag;
S32 SysKeyCaptureIndex = 0;
S32 SysKeyCaptureTicks = 0;
BIT SaveProfilePending = false;
BIT LoadProfilePending = false;
S32 ProfilePlayer = 0;
Sx<IQtmlTag> TabsListTag;
Sx<UList> TabItems;
S32 ConfigureAllStarted = -1;
S32 ConfigureAllStep = -1;

namespace
{
// GUI state register 3 selects the page; GUI bit register 3 holds the modifier check boxes in
// the bit layout of the input's system-key modifier word.
constexpr S32 PageRegister = 3;
constexpr S32 ModifierRegister = 3;
constexpr U32 NoKey = 255;
constexpr const char* NoName = "NULL";

// Forced display states of the box texts and name labels, which pick their theme colours.
constexpr S32 ShowDevice = 0;  // a linked device
constexpr S32 ShowUnset = 1;   // no device linked; or an assigned key
constexpr S32 ShowNoKey = 2;   // no key assigned
constexpr S32 ShowPrompt = 3;  // a capture asks
constexpr S32 ShowKey = 1;

// The device slot's box names, by slot: mouse, keyboard, game pad.
constexpr std::array<const char*, SlotCount> DeviceBoxes = {".dev_mouse", ".dev_keyboard", ".dev_gamepad"};
constexpr std::array<const char*, CommandCount> Commands = {".configall", ".clearall", ".save",
                                                            ".load",      ".copy",     ".paste"};
constexpr std::array<const char*, SlotCount> DevicePrompts = {
    "app.config.input.tab.dyn2", "app.config.input.tab.dyn3", "app.config.input.tab.dyn4"};

// The window's four file dialogs, by request id.
constexpr U32 SaveProfileRequest = 0x54D71180;
constexpr U32 LoadProfileRequest = 0x54D71181;
constexpr U32 SaveMapRequest = 0x54D71182;
constexpr U32 LoadMapRequest = 0x54D71183;

void TakeSnapshot(CFileIO& image)
{
    CanThrowScope scope;
    (void)CInput::SaveDeviceMap_(image, true);
}
SnapshotWriter WriteSnapshot = &TakeSnapshot;

std::string Lang(const char* key) { return CRavenGUI::GetLangStringByKey(key); }

// The position of "text" in the tag's property table, looked up once per tag class: the boxes
// are all of one class.
CQtmlVar& TextOf(IQtmlTag& tag)
{
    static const QtmlNameList* names = nullptr;
    static U32 at = QtmlPropertyIndex::NotFound;
    if (&tag.PropertyNames() != names) {
        at = FindPropertyIndex("text", tag.PropertyNames(), tag.PropertyIndex());
        names = &tag.PropertyNames();
    }
    return tag.properties.at(at);
}

// A text written as a literal, then the forced display state that colours it. The same text and
// state again change nothing, so an unchanged box is not marked for a redraw every tick.
void Write(const Sx<IQtmlTag>& tag, const std::string& text, S32 shown)
{
    if (!tag)
        return;
    QtmlText& current = TextOf(*tag).Access<QtmlText>();
    if (!current.IsLiteral(text)) {
        tag->changed = true;
        current = QtmlText(text);
    }
    if (tag->forcedVisualState != shown) {
        tag->changed = true;
        tag->forcedVisualState = shown;
    }
}

// "(N) prompt", N the whole or part seconds left.
std::string Countdown(S32 ticks, const std::string& prompt)
{
    return "(" + IntToText((ticks + 59) / 60, 1, true) + ") " + prompt;
}

// A snapshot that failed part-way is dropped, so that Cancel's load refuses the empty image
// instead of unlinking every device and restoring only part of the map.
void Snapshot()
{
    try {
        WriteSnapshot(SavedConfig);
    } catch (const exception&) {
        SavedConfig.Close();
    }
}

// The GUI bit register of the modifier check boxes as one 64-bit word.
U64 ModifierBoxes()
{
    const std::vector<U32>& words = CRavenGUI::GetGuiBitRegister(ModifierRegister);
    const U64 low = words.size() > 0 ? words[0] : 0;
    const U64 high = words.size() > 1 ? words[1] : 0;
    return low | high << 32;
}

// What Cancel, OK, Apply and Clear All stop: Configure All and any button capture; the input's
// capture target is disarmed for the device capture too.
void StopButtonCapture()
{
    ConfigureAllStep = -1;
    ButtonCaptureTicks = 0;
    ButtonCaptureTag.Release();
    CInput::ClearCaptureTarget();
}

void Close()
{
    SavedConfig.Close();
    CRavenGUI::CloseWindow(WindowName);
    IsOpen = false;
    StopButtonCapture();
}

// The device map and the modifier word of the opening or of the last Apply.
void RestoreSnapshot()
{
    {
        CanThrowScope scope;
        (void)CInput::LoadDeviceMap_(SavedConfig, false);
    }
    CInput::SetSysKeyModifiers(SavedSysKeyModifiers);
}

BIT Capturing() { return DeviceCaptureTag || ButtonCaptureTag || SysKeyCaptureTag; }

// Whether the GUI held an event at the start of the tick: without one, none of the tick's many
// event tests can succeed.
BIT EventPending = false;

BIT Clicked(const std::string& path, const char* event = "click")
{
    return EventPending && CRavenGUI::IsGuiEvent(path, event);
}

void Prepare_()
{
    IsOpen = true;
    (void)CRavenGUI::SetGuiState(PageRegister, 0);
    // Without the tab strip's tag the page stays on the register alone.
    if (TabsListTag)
        TabsListTag->SetState(0);
    Snapshot();
    SavedSysKeyModifiers = CInput::SysKeyModifiers();
    CRavenGUI::SetGuiBitRegister(ModifierRegister,
                                 {U32(SavedSysKeyModifiers), U32(SavedSysKeyModifiers >> 32)});
}

// The texts of a tick, fetched once: the language may change between ticks.
struct TickTexts
{
    std::string noDevice = Lang("app.config.input.tab.dyn0");
    std::string noKey = Lang("app.config.input.tab.dyn1");
    std::string press = Lang("app.config.input.tab.dyn5");
};

void DeviceBoxes_(U32 p, const TickTexts& texts)
{
    for (U32 s = 0; s < SlotCount; ++s) {
        const std::size_t i = SlotCount * (p - 1) + s;
        if (!DeviceCaptureTag && Clicked(DevicePaths[i])) {
            DeviceCaptureTag = DeviceTextTags[i];
            DeviceCaptureTicks = CaptureTicks;
            DeviceCaptureSlot = S32(s);
            CInput::SetCaptureTarget(S32(p), S32(s));
        }
        if (!DeviceCaptureTag && Clicked(DevicePaths[i], "rclick"))
            CInput::UnlinkDevice(p, s);
        if (!DeviceCaptureTag) {
            const std::string name = CInput::LinkedDeviceName(p, s);
            if (name == NoName)
                Write(DeviceTextTags[i], texts.noDevice, ShowUnset);
            else
                Write(DeviceTextTags[i], name, ShowDevice);
        }
    }
}

void ButtonBoxes_(U32 p, const TickTexts& texts)
{
    for (U32 b = 0; b < ButtonCount; ++b) {
        const std::size_t j = ButtonCount * (p - 1) + b;
        if (!ButtonCaptureTag && Clicked(ButtonPaths[j])) {
            ButtonCaptureTag = ButtonTextTags[j];
            ButtonCaptureTicks = CaptureTicks;
            ButtonCaptureButton = S32(b);
            ButtonCapturePlayer = S32(p);
            // The next device that shows activity is linked to the player, so that its key
            // reaches the capture.
            CInput::SetCaptureTarget(S32(p), 3);
        }
        if (!ButtonCaptureTag && Clicked(ButtonPaths[j], "rclick"))
            CInput::ClearButtonKey(p, b);
        if (!ButtonCaptureTag) {
            const std::string name = CInput::KeyName(CInput::ButtonKey(b, p));
            if (name == NoName)
                Write(ButtonTextTags[j], texts.noKey, ShowNoKey);
            else
                Write(ButtonTextTags[j], name, ShowKey);
        }
        if (const Sx<IQtmlTag>& label = ButtonLabelTags[j])
            label->forcedVisualState = CInput::Button(b, p) != 0 ? 1 : 0;
    }
}

// Points the button capture at the page's button of a Configure All step.
void AskConfigureAll(U32 p, S32 step)
{
    const S32 b = ConfigureAllOrder[std::size_t(step)];
    ButtonCaptureTag = ButtonTextTags[ButtonCount * (p - 1) + U32(b)];
    ButtonCaptureButton = b;
    ButtonCapturePlayer = S32(p);
}

void NextConfigureAll_(U32 p)
{
    if (ConfigureAllStep == ConfigureAllStarted || S32(p) != ButtonCapturePlayer)
        return;
    ConfigureAllStarted = ConfigureAllStep;
    if (ConfigureAllStep == -1)
        return;
    if (ConfigureAllStep > S32(ButtonCount) - 1) {
        ConfigureAllStep = ConfigureAllStarted = -1;
        return;
    }
    AskConfigureAll(p, ConfigureAllStep);
}

void Commands_(U32 p)
{
    const std::size_t c = CommandCount * (p - 1);
    if (Clicked(TabCommandPaths[c])) {
        ConfigureAllStep = ConfigureAllStarted = 0;
        AskConfigureAll(p, 0);
        CInput::SetCaptureTarget(S32(p), 3);
    }
    if (Clicked(TabCommandPaths[c + 1])) {
        for (U32 b = 0; b < ButtonCount; ++b)
            CInput::ClearButtonKey(p, b);
        StopButtonCapture();
    }
    if (Clicked(TabCommandPaths[c + 2])) {
        SaveProfilePending = true;
        ProfilePlayer = S32(p);
    }
    if (Clicked(TabCommandPaths[c + 3])) {
        LoadProfilePending = true;
        ProfilePlayer = S32(p);
    }
    if (Clicked(TabCommandPaths[c + 4])) {
        ClipboardFile.Close();
        {
            CanThrowScope scope;
            (void)CInput::SaveButtonProfile_(ClipboardFile, p, false);
        }
        ClipboardPutBlob(ClipboardFile.GetBuffer(), ClipboardKindButtonProfile);
        ClipboardFile.Close();
    }
    if (Clicked(TabCommandPaths[c + 5])) {
        // No blob of the kind leaves the image empty, which the load refuses.
        ClipboardFile.GetBuffer() = ClipboardGetBlob(ClipboardKindButtonProfile);
        {
            CanThrowScope scope;
            (void)CInput::LoadButtonProfile_(ClipboardFile, p, false);
        }
        ClipboardFile.Close();
    }
}

void SysKeyBoxes_(const TickTexts& texts)
{
    for (std::size_t k = 0; k < SysKeyPaths.size(); ++k) {
        if (!SysKeyCaptureTag && Clicked(SysKeyPaths[k])) {
            SysKeyCaptureTag = SysKeyTextTags[k];
            SysKeyCaptureTicks = CaptureTicks;
            SysKeyCaptureIndex = S32(k);
        }
        if (!SysKeyCaptureTag && Clicked(SysKeyPaths[k], "rclick"))
            CInput::ClearSysKey(U32(k));
        if (!SysKeyCaptureTag) {
            const std::string name = CInput::SysKeyName(U32(k));
            if (name == NoName)
                Write(SysKeyTextTags[k], texts.noKey, ShowNoKey);
            else
                Write(SysKeyTextTags[k], name, ShowKey);
        }
    }
}

void SysKeyCapture_(const TickTexts& texts)
{
    const U32 key = CInput::AnyKey(0);
    if (SysKeyCaptureTag && key != NoKey) {
        // The modifiers are the row's check boxes, not the keys held.
        const S32 bit = 3 * SysKeyCaptureIndex;
        const U32 modifiers = U32(CRavenGUI::GetGuiBit(ModifierRegister, bit)) |
                              U32(CRavenGUI::GetGuiBit(ModifierRegister, bit + 1)) << 1 |
                              U32(CRavenGUI::GetGuiBit(ModifierRegister, bit + 2)) << 2;
        CInput::SetSysKey(U32(SysKeyCaptureIndex), key, modifiers);
        CInput::ResetAllStates();
        SysKeyCaptureTag.Release();
    }
    if (SysKeyCaptureTag) {
        if (SysKeyCaptureTicks == 0)
            SysKeyCaptureTag.Release();
        else
            Write(SysKeyCaptureTag, Countdown(SysKeyCaptureTicks, texts.press), ShowPrompt);
    }
    if (SysKeyCaptureTicks != 0)
        --SysKeyCaptureTicks;
}

void DeviceCapture_()
{
    if (DeviceCaptureTag && DeviceCaptureTicks > 0 && DeviceCaptureSlot >= 0 && DeviceCaptureSlot < S32(SlotCount))
        Write(DeviceCaptureTag, Countdown(DeviceCaptureTicks, Lang(DevicePrompts[std::size_t(DeviceCaptureSlot)])),
              ShowPrompt);
    if (DeviceCaptureTag && (CInput::IsCaptureIdle() || DeviceCaptureTicks == 0)) {
        DeviceCaptureTag.Release();
        CInput::ClearCaptureTarget();
    }
    if (DeviceCaptureTicks != 0)
        --DeviceCaptureTicks;
}

void ButtonCapture_(const TickTexts& texts)
{
    const U32 key = CInput::AnyKey(U32(ButtonCapturePlayer));
    if (ButtonCaptureTag && key != NoKey) {
        CInput::SetButtonKey(U32(ButtonCapturePlayer), U32(ButtonCaptureButton), key);
        if (ConfigureAllStep != -1)
            ++ConfigureAllStep;
        ButtonCaptureTag.Release();
        CInput::ClearCaptureTarget();
        if (ConfigureAllStep != -1)
            CInput::SetCaptureTarget(ButtonCapturePlayer, 3);
    }
    if (ButtonCaptureTag && ButtonCaptureTicks == 0 && ConfigureAllStep == -1) {
        ButtonCaptureTag.Release();
        CInput::ClearCaptureTarget();
    }
    if (ButtonCaptureTag) {
        // Configure All asks without a countdown and never times out.
        if (ConfigureAllStep != -1)
            Write(ButtonCaptureTag, texts.press, ShowPrompt);
        else if (ButtonCaptureTicks > 0)
            Write(ButtonCaptureTag, Countdown(ButtonCaptureTicks, texts.press), ShowPrompt);
    }
    if (ButtonCaptureTicks != 0)
        --ButtonCaptureTicks;
}

void ProfileDialogs_()
{
    const FileDialogResult saveProfile =
        HSaveFile::Show(SaveProfileRequest, SaveProfilePending, Lang("app.config.input.tab.dyn6"), "xbp");
    if (saveProfile.Status == 0)
        CInput::SaveButtonProfile(saveProfile.Path, U32(ProfilePlayer));
    const FileDialogResult loadProfile =
        HOpenFile::Show(LoadProfileRequest, LoadProfilePending, Lang("app.config.input.tab.dyn7"), "xbp", false);
    if (loadProfile.Status == 0)
        CInput::LoadButtonProfileFile(loadProfile.Path, U32(ProfilePlayer));
}

void MapDialogs_()
{
    const FileDialogResult saveMap = HSaveFile::Show(SaveMapRequest, Clicked(GlobalCommandPaths[0]),
                                                     Lang("app.config.input.tab.dyn8"), "xdq");
    if (saveMap.Status == 0)
        CInput::SaveDeviceMap(saveMap.Path);
    const FileDialogResult loadMap = HOpenFile::Show(LoadMapRequest, Clicked(GlobalCommandPaths[1]),
                                                     Lang("app.config.input.tab.dyn9"), "xdq", false);
    if (loadMap.Status == 0)
        CInput::LoadDeviceMap(loadMap.Path);
}
} // namespace

void HConfigInput()
{
    DevicePaths.clear();
    DeviceTextTags.clear();
    ButtonPaths.clear();
    ButtonTextTags.clear();
    ButtonLabelTags.clear();
    TabCommandPaths.clear();
    SysKeyPaths.clear();
    SysKeyTextTags.clear();
    GlobalCommandPaths.clear();

    for (U32 n = 1; n <= PageCount; ++n) {
        const std::string page = WindowName + ".P" + IntToHexText(n, 1);
        for (const char* box : DeviceBoxes)
            DevicePaths.push_back(page + box);
        for (const char* box : DeviceBoxes)
            DeviceTextTags.push_back(CRavenGUI::FindTag(page + box + ".text"));
        for (U32 b = 0; b < ButtonCount; ++b) {
            const std::string digits = IntToHexText(b, 2);
            ButtonPaths.push_back(page + ".in" + digits);
            ButtonTextTags.push_back(CRavenGUI::FindTag(ButtonPaths.back() + ".text"));
            ButtonLabelTags.push_back(CRavenGUI::FindTag(page + ".lb" + digits + ".text"));
        }
        for (const char* command : Commands)
            TabCommandPaths.push_back(page + command);
    }
    for (U32 k = 0; k < SysKeyCount; ++k) {
        SysKeyPaths.push_back(WindowName + ".GL.in" + IntToHexText(k, 2));
        SysKeyTextTags.push_back(CRavenGUI::FindTag(SysKeyPaths.back() + ".text"));
    }
    GlobalCommandPaths.push_back(WindowName + ".GL.save");
    GlobalCommandPaths.push_back(WindowName + ".GL.load");
    ResetPath = WindowName + ".GL.reset";
    TabsListTag = CRavenGUI::FindTag(WindowName + ".tabs.list");

    TabItems = Sx<UList>(new UList());
    std::vector<std::string> tabs = {CRavenGUI::GetLangStringByKey("app.config.input.global")};
    for (U32 n = 1; n <= PageCount; ++n)
        tabs.push_back("P" + IntToText(S32(n)));
    for (const std::string& text : tabs) {
        Sx<UList> item(new UList());
        item->SetCells({text});
        TabItems->AddChild(item);
    }
    // Without the tag there is nothing to bind the tabs to. Building the rows resets the
    // selection: the Global tab is selected after them.
    if (TabsListTag) {
        CRavenGUI::RegisterListView(TabsListTag, TabItems, {}, 0);
        TabsListTag->SetState(0);
    }
}

void Shutdown()
{
    if (TabsListTag)
        CRavenGUI::ReleaseListView(TabsListTag);
    // What the open window holds unapplied is not the input's configuration: the device map
    // file written at exit gets the snapshot's.
    if (IsOpen) {
        RestoreSnapshot();
        CInput::HoldSysKeys(false);
    }
}

BIT Show(U32 requestId, BIT openNow)
{
    if (openNow && !IsOpen) {
        Prepare_();
        CRavenGUI::OpenWindow(requestId, WindowName);
    }
    return false;
}

void OnEvent()
{
    if (!IsOpen)
        return;
    const BIT wasCapturing = Capturing();
    EventPending = bool(CRavenGUI::GetPendingEvent());
    if (TabsListTag)
        (void)CRavenGUI::SetGuiState(PageRegister, TabsListTag->GetState());

    // The window's own buttons; their paths are made only when an event is there to test.
    if (EventPending && (Clicked(WindowName + ".cancel") || Clicked(WindowName + ".caption.close"))) {
        RestoreSnapshot();
        Close();
    }
    if (EventPending && Clicked(WindowName + ".apply")) {
        SavedConfig.Close();
        Snapshot();
        SavedSysKeyModifiers = ModifierBoxes();
        CInput::SetSysKeyModifiers(SavedSysKeyModifiers);
        StopButtonCapture();
    }
    if (EventPending && Clicked(WindowName + ".ok")) {
        SavedSysKeyModifiers = ModifierBoxes();
        CInput::SetSysKeyModifiers(SavedSysKeyModifiers);
        Close();
    }

    const TickTexts texts;
    // Every vector has its full size once the start-up ran; before it there are no pages.
    const U32 pages = U32(std::min({DevicePaths.size() / SlotCount, DeviceTextTags.size() / SlotCount,
                                    ButtonPaths.size() / ButtonCount, ButtonTextTags.size() / ButtonCount,
                                    ButtonLabelTags.size() / ButtonCount, TabCommandPaths.size() / CommandCount,
                                    std::size_t(PageCount)}));
    for (U32 p = 1; p <= pages; ++p) {
        DeviceBoxes_(p, texts);
        ButtonBoxes_(p, texts);
        NextConfigureAll_(p);
        Commands_(p);
    }
    if (SysKeyTextTags.size() == SysKeyPaths.size())
        SysKeyBoxes_(texts);
    SysKeyCapture_(texts);
    DeviceCapture_();
    ButtonCapture_(texts);
    ProfileDialogs_();
    SaveProfilePending = LoadProfilePending = false;
    if (GlobalCommandPaths.size() == 2)
        MapDialogs_();
    if (Clicked(ResetPath))
        CInput::DefaultSysKeys();
    // A key that a capture takes, in this tick or the next, acts as no system key; the
    // capture that took it held them from the tick it started.
    CInput::HoldSysKeys(IsOpen && (wasCapturing || Capturing()));
}

void SetSnapshotWriter_(SnapshotWriter writer) { WriteSnapshot = writer ? writer : &TakeSnapshot; }
} // namespace HConfigInput
