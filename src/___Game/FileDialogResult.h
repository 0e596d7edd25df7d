#pragma once
// The answer of the open-file, save-file and folder dialogs, returned by their polled Show on
// every call.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct FileDialogResult
{
    // -1 no answer yet (open, or never opened), 0 confirmed, 1 cancelled.
    S32 Status = -1;
    // Several entries were chosen: `SelectedPaths` holds them.
    BIT Multiple = false;
    // False in every answer; nothing reads it.
    BIT ReservedFlag = false;
    // The row of the dialog's file type list selected at the answer; 0 from the folder picker.
    S32 TypeIndex = 0;
    // The chosen file or folder; with `Multiple`, the first of `SelectedPaths`.
    std::string Path;
    std::vector<std::string> SelectedPaths;
};
