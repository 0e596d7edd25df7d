#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/UList.h"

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
