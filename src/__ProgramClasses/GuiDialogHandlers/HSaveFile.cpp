#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/UList.h"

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
