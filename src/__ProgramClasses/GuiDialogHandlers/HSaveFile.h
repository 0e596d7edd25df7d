#pragma once
// The save-file dialog: the window "savefiledialog", where the user names the file to save, in a
// folder, with one of the types the requester offers.
// Static members only, never instantiated, its state one State behind S(); main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogState.h"
#include "___Game/FileDialogResult.h"

#include <string>
#include <vector>

class UList;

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
    // Lists the current folder (climbing to what exists) into both views.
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

    using State = FileTypeDialogState;
    // The dialog's state, made at its first use.
    static State& S();
};
