#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"

#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"

namespace
{
// The handler as the shared dialog code sees it.
struct Dialog : HOpenFile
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
} // namespace

std::string HOpenFile::WindowName = "openfiledialog";
std::string HOpenFile::CurrentFolder = "/";
std::vector<std::string> HOpenFile::History;
std::vector<Sx<CFileTypeEntry>> HOpenFile::FileTypes;
FileDialogResult HOpenFile::Result;
Sx<IQtmlTag> HOpenFile::CaptionText, HOpenFile::BackButton, HOpenFile::FwdButton, HOpenFile::ViewList;
Sx<IQtmlTag> HOpenFile::FileBox, HOpenFile::TypeList, HOpenFile::TypeText;
Sx<IQtmlTag> HOpenFile::FolderList, HOpenFile::FileList, HOpenFile::PathBox;
Sx<IQtmlTag> HOpenFile::FolderName, HOpenFile::SortList;
Sx<UList> HOpenFile::FileItems, HOpenFile::FolderItems;
Sx<UList> HOpenFile::TypeItems;
Sx<UList> HOpenFile::ViewItems, HOpenFile::SortItems;
std::vector<std::string> HOpenFile::DriveRoots;
S32 HOpenFile::HistoryIndex = 0;
U32 HOpenFile::RequestId = 0;
BIT HOpenFile::IsOpen = false;
BIT HOpenFile::ResultReady = false;
BIT HOpenFile::MultiSelect = false;
U32 HOpenFile::DeleteFailed = 0;
S32 HOpenFile::SortMode = 0;
S32 HOpenFile::ViewMode = 0;
S32 HOpenFile::TypeIndex = -1;
S32 HOpenFile::AppliedTypeIndex = -1;
S32 HOpenFile::SelectedFileRow = -1;
BITMAP* HOpenFile::FolderIcon = nullptr;
BITMAP* HOpenFile::DriveIcon = nullptr;
BIT HOpenFile::Ready = false;

FileDialogResult HOpenFile::Show(U32 requestId, BIT openNow, std::string title, std::string filter, BIT multiSelect)
{
    return FileDialog::Show<Dialog>(requestId, openNow, title, filter, multiSelect);
}
void HOpenFile::BeginRequest(const std::string& title, const std::string& filter, BIT multiSelect)
{
    FileDialog::BeginRequest<Dialog>(title, filter, multiSelect);
}

QUILM_FILE_DIALOG_OPERATIONS(HOpenFile)
QUILM_FILE_DIALOG_TYPE_OPERATIONS(HOpenFile)
