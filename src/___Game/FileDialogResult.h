#pragma once
// The answer of the open-file, save-file and folder dialogs, returned by their polled Show on
// every call.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct FileDialogResult
{
    // -1 no answer yet (open, or never opened), 0 confirmed, 1 cancelled.
    S32 status = -1;
    // Several entries were chosen: `names` holds them.
    U08 multiple = 0;
    U08 secondFlag = 0;
    // The entry chosen in the dialog's file type list.
    U32 typeIndex = 0;
    std::string path;
    std::vector<std::string> names;
};
