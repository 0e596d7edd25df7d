#pragma once
// The state of one file dialog, one object per dialog behind its class's S(). The folder picker
// keeps FileDialogState; the open and save dialogs add the file-name box and the type box.
// Main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "___Game/FileDialogResult.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <string>
#include <vector>

class CFileTypeEntry;
class UList;
struct BITMAP;

struct FileDialogState
{
    // Out of line: the members' clean-up on a throw needs the complete list type.
    explicit FileDialogState(std::string window);

    std::string windowName;
    // The folder shown: an absolute path ending in '/', or "My Computer" for the volumes.
    std::string currentFolder = "/";
    // The folders visited in this request, oldest first.
    std::vector<std::string> history;
    FileDialogResult result;
    Sx<IQtmlTag> captionText, backButton, fwdButton, viewList;
    Sx<IQtmlTag> folderList, fileList, pathBox, folderName, sortList;
    Sx<UList> fileItems, folderItems;
    Sx<UList> viewItems, sortItems;
    // The mount point of each volume row at the computer level, by row.
    std::vector<std::string> driveRoots;

    S32 historyIndex = 0;
    U32 requestId = 0;
    DialogOpenFlag isOpen;
    BIT resultReady = false;
    U32 deleteFailed = 0;
    S32 sortMode = 0;
    S32 viewMode = 0;
    BITMAP* folderIcon = nullptr;
    BITMAP* driveIcon = nullptr;
    // Set by a set-up that succeeded.
    BIT ready = false;
};

struct FileTypeDialogState : FileDialogState
{
    using FileDialogState::FileDialogState;

    // The types the type box offers for this request.
    std::vector<Sx<CFileTypeEntry>> fileTypes;
    Sx<IQtmlTag> fileBox, typeList, typeText;
    Sx<UList> typeItems;
    S32 typeIndex = -1;
    S32 appliedTypeIndex = -1;
    S32 selectedFileRow = -1;
    // Whether the request lets the user pick several files (the open dialog's; the save
    // dialog's requests leave it false).
    BIT multiSelect = false;
};
