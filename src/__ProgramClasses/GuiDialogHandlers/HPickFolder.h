#pragma once
// The folder picker: the window "pickfolderdialog", where the user chooses a folder.
// Static members only, never instantiated, its state one State behind S(); main thread only.

#include "Main/Types/QTypes.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogState.h"
#include "___Game/FileDialogResult.h"

#include <string>

class HPickFolder
{
public:
    HPickFolder() = delete;

    // Binds the tags, loads the folder icons and makes the list models; true when a stage failed
    // (after its box).
    static BIT Setup();
    // Releases the list views' bindings and destroys the icons.
    static void Shutdown();
    // The polled request: the pending answer until the opener's call after the answer.
    static FileDialogResult Show(U32 requestId, BIT openNow, std::string title);
    // One pass of the dialog's events, on every logic tick.
    static void OnEvent();

    // The request's preparation: the program's folder, the stored sort mode, the bindings, the
    // drop-downs, the first listing and the caption.
    static void BeginRequest(const std::string& title);
    // Lists the current folder (climbing to what exists) into both views.
    static void ListFolder();
    static void SortFiles(S32 mode);
    static void PushHistory();
    static void GoBack();
    static void GoForward();

    using State = FileDialogState;
    // The dialog's state, made at its first use.
    static State& S();
};
