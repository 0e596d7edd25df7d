// The dialog handlers' statics as the entry point finds them, and the exit of a run that never
// starts a handler: every start value is checked, then the counted allocator's check after the
// last unit's counter must find no block left (its report goes to the standard error stream).
#include "Libs/Nvwa/debug_new.h"
#include "__ProgramClasses/EditorDialogs/HLucidDialog.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigAudio.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigVideo.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"

#include <cstdio>
#include <initializer_list>

namespace
{
// An Sx at its start: no object, no counter, uncounted.
template <class T>
BIT Empty(const Sx<T>& handle)
{
    // Both halves are needed: a handle without an object could still hold a counter, and at the
    // start it must have neither.
    return !handle && !handle.IsCounted();
}
// The handles are passed by address, so the statics themselves are examined and no copies of them
// are made.
template <class T>
BIT AllEmpty(std::initializer_list<const Sx<T>*> handles)
{
    for (const Sx<T>* handle : handles)
        if (!Empty(*handle))
            return false;
    // Also the result for an empty list, as nothing in it fails.
    return true;
}

// One row per handler object or group of them, in the handlers' order.
struct StartValue
{
    // Printed when the row fails, so it has to name the objects well enough to find them.
    const char* what;
    // A plain function pointer, which the lambdas convert to because they capture nothing. Each
    // check therefore reads the statics when main calls it, not while the table is being set up,
    // and the table needs no heap memory that could appear in the allocator's count.
    BIT (*holds)();
};
// A new static of a handler belongs in a row here. The conditions only read: one that allocated or
// started a handler would disturb both the rows after it and the check at exit.
const StartValue StartValues[] = {
    {"HLucidDialog window name", [] { return HLucidDialog::windowName == "lucid_dialog"; }},
    {"HLucidDialog list model and list tag",
     [] { return Empty(HLucidDialog::filesList) && Empty(HLucidDialog::filesListTag); }},
    {"HLucidDialog flags", [] { return !HLucidDialog::showing && HLucidDialog::okPending == 0 && HLucidDialog::openerId == 0; }},
    {"colour picker window name and images",
     [] {
         // Each bar image must be null, and the first one that is not fails the row before the
         // other conditions are looked at.
         for (const BITMAP* bar : pickerBarBitmaps)
             if (bar)
                 return false;
         return pickerWindowName == "color_picker" && !swatchBitmap && !colorLayerBitmap && !pickerOpen;
     }},
    {"HConfigAudio window name and bars",
     [] {
         return HConfigAudio::WindowName == "config_audio" &&
                AllEmpty<IQtmlTag>({&HConfigAudio::BarGlobal, &HConfigAudio::BarMusic, &HConfigAudio::BarSfx});
     }},
    {"HConfigInput window name and images",
     [] { return HConfigInput::WindowName == "config_input" && HConfigInput::SavedConfig.Size() == 0 && HConfigInput::ClipboardFile.Size() == 0; }},
    {"HConfigInput paths and tags",
     [] {
         using namespace HConfigInput;
         // The containers must be empty as well as the handles: these lists of paths and tags have
         // no entries until the handler is started.
         return DevicePaths.empty() && DeviceTextTags.empty() && ButtonPaths.empty() && ButtonTextTags.empty() &&
                ButtonLabelTags.empty() && TabCommandPaths.empty() && SysKeyPaths.empty() && SysKeyTextTags.empty() &&
                GlobalCommandPaths.empty() && ResetPath.empty() &&
                AllEmpty<IQtmlTag>({&DeviceCaptureTag, &ButtonCaptureTag, &SysKeyCaptureTag, &TabsListTag}) &&
                Empty(TabItems);
     }},
    {"HConfigVideo window name", [] { return HConfigVideo::WindowName == "config_video"; }},
    {"HConfigVideo tag handles",
     [] {
         return AllEmpty<IQtmlTag>({&HConfigVideo::DskipListTag, &HConfigVideo::FskthTextTag, &HConfigVideo::DcpusListTag,
                                    &HConfigVideo::NcpumTextTag, &HConfigVideo::DfsmdListTag, &HConfigVideo::DvstrListTag,
                                    &HConfigVideo::DcovrListTag});
     }},
    {"HConfigVideo list models",
     [] {
         return AllEmpty<UList>({&HConfigVideo::DskipItems, &HConfigVideo::DcpusItems, &HConfigVideo::DfsmdItems,
                                 &HConfigVideo::DvstrItems, &HConfigVideo::DcovrItems});
     }},
    {"HConfigVideo video modes and open flag", [] { return HConfigVideo::FullscreenModes.empty() && !HConfigVideo::IsOpen; }},
    {"message box window name", [] { return MessageBoxWindowName == "textmessagedialog"; }},
    {"file dialog window names",
     [] {
         return HOpenFile::S().windowName == "openfiledialog" && HSaveFile::S().windowName == "savefiledialog" &&
                HPickFolder::S().windowName == "pickfolderdialog";
     }},
    {"file dialog lists and models",
     [] {
         // Different members are taken from each of the three dialogs, so the row samples their
         // state and does not cover each dialog's lists one by one.
         return HOpenFile::S().history.empty() && HOpenFile::S().fileTypes.empty() && HPickFolder::S().driveRoots.empty() &&
                AllEmpty<UList>({&HOpenFile::S().fileItems, &HSaveFile::S().folderItems, &HPickFolder::S().sortItems}) &&
                AllEmpty<IQtmlTag>({&HOpenFile::S().fileList, &HSaveFile::S().typeText, &HPickFolder::S().captionText});
     }},
};
} // namespace

int main()
{
    // Set before the first check so that it is in force when the allocator makes its check, after
    // main has returned.
    DebugNewSetOutput(true);
    // Failures are counted rather than ending the run, so one run names every row that is wrong.
    int wrong = 0;
    for (const StartValue& row : StartValues)
        if (!row.holds()) {
            std::fprintf(stderr, "not at its start value: %s\n", row.what);
            ++wrong;
        }
    // One wrong row or several give the same exit value of 1. It is settled before the allocator's
    // check runs, so blocks left over have to be read from the error stream and not from this
    // value.
    return wrong == 0 ? 0 : 1;
}
