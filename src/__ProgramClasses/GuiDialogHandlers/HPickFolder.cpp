#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/UList.h"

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
