/*
 * Creates the save-file dialog's state on first use, then shares it.
 */
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/UList.h"

HSaveFile::State& HSaveFile::S()
{
    static State state("savefiledialog");
    return state;
}
