/*
 * Supplies handler defaults: Make yields null, and Save throws the shared refusal.
 */
#include "_FileTypeClasses/IQuilmFileHandler.h"

Sx<IGameData> IQuilmFileHandler::Make(const Sx<CFileInfo>&, INT) { return {}; }

can_throw_t IQuilmFileHandler::Save(const Sx<CFileInfo>&, const Sx<IGameData>&) { throw exception(SaveRefusal); }
