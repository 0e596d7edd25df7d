/*
 * Creates the open-file dialog's state on first use, then shares it.
 */
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/UList.h"

HOpenFile::State& HOpenFile::S()
{
    static State state("openfiledialog");
    return state;
}
