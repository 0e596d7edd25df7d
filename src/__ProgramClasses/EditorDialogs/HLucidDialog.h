#pragma once
// The files list: the window "lucid_dialog" of the editing edition's Debug menu, one row per game
// file of the catalogue under the program folder (path, format, dates and size). It only looks.
// Static members only, never instantiated; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <string>

class UList;

class HLucidDialog
{
public:
    HLucidDialog() = delete;

    // Makes the list model and binds the list tag; a tag the markup lacks is not reported.
    static void Setup();
    // One pass of the window's buttons, on every logic tick.
    static void OnEvent();
    // Polled every tick: opens the window when asked while it is closed and no OK waits; 1 once,
    // to the request that opened it, after the window was closed with OK.
    static BIT Show(U32 requestId, BIT openNow);
    // The rows from the catalogue, bound to the list tag.
    static void FillList();

    static std::string windowName;
    static Sx<UList> filesList;
    static Sx<IQtmlTag> filesListTag;
    static DialogOpenFlag showing;
    static INT okPending;
    static U32 openerId;
};
