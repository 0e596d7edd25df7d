#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"

#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"

namespace
{
// The handler as the shared dialog code sees it.
struct Dialog : HPickFolder
{
    static constexpr BIT HasTypeBox = false;
    static constexpr BIT FixedTexts = true;
    static constexpr const char* Name = "HPickFolder";
    static constexpr UListCallback DoubleClick = nullptr;
    static constexpr U32 ConfirmBox = 0x330B1A00, ErrorBox = 0x330B1A01;
};
} // namespace

std::string HPickFolder::WindowName = "pickfolderdialog";
std::string HPickFolder::CurrentFolder = "/";
std::vector<std::string> HPickFolder::History;
FileDialogResult HPickFolder::Result;
Sx<IQtmlTag> HPickFolder::CaptionText, HPickFolder::BackButton, HPickFolder::FwdButton, HPickFolder::ViewList;
Sx<IQtmlTag> HPickFolder::FolderList, HPickFolder::FileList, HPickFolder::PathBox;
Sx<IQtmlTag> HPickFolder::FolderName, HPickFolder::SortList;
Sx<UList> HPickFolder::FileItems, HPickFolder::FolderItems;
Sx<UList> HPickFolder::ViewItems, HPickFolder::SortItems;
std::vector<std::string> HPickFolder::DriveRoots;
S32 HPickFolder::HistoryIndex = 0;
U32 HPickFolder::RequestId = 0;
BIT HPickFolder::IsOpen = false;
BIT HPickFolder::ResultReady = false;
U32 HPickFolder::DeleteFailed = 0;
S32 HPickFolder::SortMode = 0;
S32 HPickFolder::ViewMode = 0;
BITMAP* HPickFolder::FolderIcon = nullptr;
BITMAP* HPickFolder::DriveIcon = nullptr;
BIT HPickFolder::Ready = false;

FileDialogResult HPickFolder::Show(U32 requestId, BIT openNow, std::string title)
{
    return FileDialog::Show<Dialog>(requestId, openNow, title, std::string(), false);
}
void HPickFolder::BeginRequest(const std::string& title)
{
    FileDialog::BeginRequest<Dialog>(title, std::string(), false);
}

void HPickFolder::OnEvent() { FileDialog::PickerPass<Dialog>(); }

QUILM_FILE_DIALOG_OPERATIONS(HPickFolder)
