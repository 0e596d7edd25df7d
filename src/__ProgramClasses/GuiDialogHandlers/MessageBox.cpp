#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"

#include "Fwk/SystemUtils.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <array>

const std::string MessageBoxWindowName = "textmessagedialog";

namespace
{
// The answer waiting for MessageBoxRequestId: 0 none, 1 to 3 a button, -1 the close box.
S32 MessageBoxResult = 0;
DialogOpenFlag MessageBoxIsOpen;
U32 MessageBoxRequestId = 0;

// Per button set: the label key of btn1, btn2 and btn3, null for a hidden button.
using ButtonLabels = std::array<const char*, 3>;
constexpr std::array<ButtonLabels, 5> ButtonSets = {{
    {"app.ok", nullptr, nullptr},
    {"app.cancel", "app.ok", nullptr},
    {"app.cancel", "app.no", "app.yes"},
    {"app.no", "app.yes", nullptr},
    {"app.cancel", "app.tossit", "app.saveit"},
}};
static_assert(ButtonSets.size() == 5);

// The system sound of icons 0 to 6; above 6 none.
constexpr std::array<const char*, 7> IconSounds = {
    nullptr, "SystemAsterisk", "SystemExclamation", "SystemExclamation", "SystemHand", "SystemExclamation",
    "SystemExclamation"};

// The click answers in the order they are tested.
struct ClickAnswer
{
    const char* suffix;
    S32 answer;
};
constexpr std::array<ClickAnswer, 4> ClickAnswers = {{
    {".caption.close", -1},
    {".btn1", 1},
    {".btn2", 2},
    {".btn3", 3},
}};

Sx<IQtmlTag> Tag(const char* suffix) { return CRavenGUI::FindTag(MessageBoxWindowName + suffix); }

void SetText(const char* suffix, const std::string& text)
{
    if (const Sx<IQtmlTag> tag = Tag(suffix))
        (void)tag->SetTextProperty("text", QtmlText(text));
}

// Claims the box and writes its tags for one request; a tag the markup lacks is skipped. A
// property error part-way leaves the box unclaimed.
void FillMessageBox_(const std::string& title, const std::string& message, U32 buttons, U32 icon)
{
    if (MessageBoxIsOpen)
        return;
    MessageBoxIsOpen = true;
    MessageBoxResult = 0;
    struct Claim
    {
        BIT kept = false;
        ~Claim()
        {
            if (!kept)
                MessageBoxIsOpen = false;
        }
    } claim;

    SetText(".caption.text", title);
    SetText(".text", message);
    if (buttons < ButtonSets.size()) {
        const ButtonLabels& labels = ButtonSets[buttons];
        static constexpr std::array<const char*, 3> Buttons = {".btn1", ".btn2", ".btn3"};
        static constexpr std::array<const char*, 3> Labels = {".btn1.text", ".btn2.text", ".btn3.text"};
        for (std::size_t k = 0; k < Buttons.size(); ++k)
            if (const Sx<IQtmlTag> button = Tag(Buttons[k]))
                (void)button->SetBoolProperty("visible", labels[k] != nullptr);
        for (std::size_t k = 0; k < Labels.size(); ++k)
            if (labels[k] != nullptr)
                SetText(Labels[k], CRavenGUI::GetLangStringByKey(labels[k]));
    }
    if (icon < IconSounds.size() && IconSounds[icon] != nullptr)
        PlaySystemSoundAlias(IconSounds[icon]);
    // All bits set is -1: no forced state, the image's own frame.
    if (const Sx<IQtmlTag> image = Tag(".icon"))
        image->forcedVisualState = S32(icon);
    claim.kept = true;
}

S32 WindowIndex()
{
    const Sx<IQtmlTag> window = CRavenGUI::FindTag(MessageBoxWindowName);
    return window && window->IsTwin() ? window->windowIndex : -1;
}
} // namespace

void InitMessageBox() {}

void ShutdownMessageBox() {}

S32 ShowMessageBox(U32 requestId, BIT openNow, std::string title, std::string message, U32 buttons, U32 icon)
{
    if (openNow && !MessageBoxIsOpen && MessageBoxResult == 0) {
        FillMessageBox_(title, message, buttons, icon);
        MessageBoxRequestId = requestId;
        CRavenGUI::OpenWindow(requestId, MessageBoxWindowName);
        CRavenGUI::RequestGuiRefresh();
        // A box whose window could not open could never be answered: it is closed at once.
        if (WindowIndex() < 0) {
            MessageBoxIsOpen = false;
            MessageBoxResult = -1;
        }
    }
    if (MessageBoxResult != 0 && requestId == MessageBoxRequestId) {
        const S32 answer = MessageBoxResult;
        MessageBoxResult = 0;
        return answer;
    }
    return 0;
}

void MessageBoxOnEvent()
{
    if (!MessageBoxIsOpen)
        return;
    if (const S32 index = WindowIndex(); index >= 0)
        CRavenGUI::CentreWindow(U32(index), -1, -1);
    for (const ClickAnswer& click : ClickAnswers)
        if (CRavenGUI::IsGuiEvent(MessageBoxWindowName + click.suffix, "click")) {
            CRavenGUI::CloseWindow(MessageBoxWindowName);
            MessageBoxIsOpen = false;
            MessageBoxResult = click.answer;
            return;
        }
}
