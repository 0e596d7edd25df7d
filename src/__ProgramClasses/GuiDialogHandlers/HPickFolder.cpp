/*
 * Creates the folder picker's state on first use, then shares it.
 */
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"

#include "RGUI/UList.h"

HPickFolder::State& HPickFolder::S()
{
    static State state("pickfolderdialog");
    return state;
}
