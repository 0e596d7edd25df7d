#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"

#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"

namespace
{
// The handler as the shared dialog code sees it.
struct Dialog : HSaveFile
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
} // namespace

std::string HSaveFile::WindowName = "savefiledialog";
std::string HSaveFile::CurrentFolder = "/";
std::vector<std::string> HSaveFile::History;
std::vector<Sx<CFileTypeEntry>> HSaveFile::FileTypes;
FileDialogResult HSaveFile::Result;
Sx<IQtmlTag> HSaveFile::CaptionText, HSaveFile::BackButton, HSaveFile::FwdButton, HSaveFile::ViewList;
Sx<IQtmlTag> HSaveFile::FileBox, HSaveFile::TypeList, HSaveFile::TypeText;
Sx<IQtmlTag> HSaveFile::FolderList, HSaveFile::FileList, HSaveFile::PathBox;
Sx<IQtmlTag> HSaveFile::FolderName, HSaveFile::SortList;
Sx<UList> HSaveFile::FileItems, HSaveFile::FolderItems;
Sx<UList> HSaveFile::TypeItems;
Sx<UList> HSaveFile::ViewItems, HSaveFile::SortItems;
std::vector<std::string> HSaveFile::DriveRoots;
S32 HSaveFile::HistoryIndex = 0;
U32 HSaveFile::RequestId = 0;
BIT HSaveFile::IsOpen = false;
BIT HSaveFile::ResultReady = false;
U32 HSaveFile::DeleteFailed = 0;
S32 HSaveFile::SortMode = 0;
S32 HSaveFile::ViewMode = 0;
S32 HSaveFile::TypeIndex = -1;
S32 HSaveFile::AppliedTypeIndex = -1;
S32 HSaveFile::SelectedFileRow = -1;
BITMAP* HSaveFile::FolderIcon = nullptr;
BITMAP* HSaveFile::DriveIcon = nullptr;
BIT HSaveFile::Ready = false;

FileDialogResult HSaveFile::Show(U32 requestId, BIT openNow, std::string title, std::string filter)
{
    return FileDialog::Show<Dialog>(requestId, openNow, title, filter, false);
}
void HSaveFile::BeginRequest(const std::string& title, const std::string& filter)
{
    FileDialog::BeginRequest<Dialog>(title, filter, false);
}

QUILM_FILE_DIALOG_OPERATIONS(HSaveFile)
QUILM_FILE_DIALOG_TYPE_OPERATIONS(HSaveFile)
