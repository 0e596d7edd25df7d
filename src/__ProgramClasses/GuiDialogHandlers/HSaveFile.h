#pragma once
// The save-file dialog: the window "savefiledialog", where the user names the file to save, in a
// folder, with one of the types the requester offers.
// Static members only, never instantiated; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "___Game/FileDialogResult.h"

#include <string>
#include <vector>

class CFileTypeEntry;
class UList;
struct BITMAP;

class HSaveFile
{
public:
    HSaveFile() = delete;

    // Binds the tags, loads the folder icons and makes the list models; true when a stage failed
    // (after its box).
    static BIT Setup();
    // Releases the list views' bindings and destroys the icons.
    static void Shutdown();
    // The polled request: the pending answer until the opener's call after the answer.
    static FileDialogResult Show(U32 requestId, BIT openNow, std::string title, std::string filter);
    // One pass of the dialog's events, on every logic tick.
    static void OnEvent();

    // The request's preparation: the program's folder, the stored sort mode, the bindings, the
    // drop-downs, the type list, the first listing and the caption.
    static void BeginRequest(const std::string& title, const std::string& filter);
    // Lists CurrentFolder (climbing to what exists) into both views.
    static void ListFolder();
    static void SortFiles(S32 mode);
    static void PushHistory();
    static void GoBack();
    static void GoForward();
    // The type list from the filter text; the caption and the rows of a type index.
    static void FillTypeList(const std::string& filter);
    static void SelectType(S32 index);
    static void ApplyTypeFilter(S32 index);
    // The file list's double-click callback.
    static void OnFileDoubleClick(Sx<UList>& row, U32 index);

    static std::string WindowName;
    // The folder shown: an absolute path ending in '/', or "My Computer" for the volumes.
    static std::string CurrentFolder;
    // The folders visited in this request, oldest first.
    static std::vector<std::string> History;
    // The types the type box offers for this request.
    static std::vector<Sx<CFileTypeEntry>> FileTypes;
    static FileDialogResult Result;
    static Sx<IQtmlTag> CaptionText, BackButton, FwdButton, ViewList;
    static Sx<IQtmlTag> FileBox, TypeList, TypeText;
    static Sx<IQtmlTag> FolderList, FileList, PathBox, FolderName, SortList;
    static Sx<UList> FileItems, FolderItems;
    static Sx<UList> TypeItems;
    static Sx<UList> ViewItems, SortItems;
    // The mount point of each volume row at the computer level, by row.
    static std::vector<std::string> DriveRoots;

    static S32 HistoryIndex;
    static U32 RequestId;
    static BIT IsOpen;
    static BIT ResultReady;
    static U32 DeleteFailed;
    static S32 SortMode;
    static S32 ViewMode;
    static S32 TypeIndex;
    static S32 AppliedTypeIndex;
    static S32 SelectedFileRow;
    static BITMAP* FolderIcon;
    static BITMAP* DriveIcon;
    // Set by a set-up that succeeded.
    static BIT Ready;
};
