/*
 * Throws the stored refusal text without looking at either argument.
 */
#include "_FileTypeClasses/FileTypes/CRefusingHandler.h"

Sx<IGameData> CRefusingHandler::Load(const Sx<CFileInfo>&, INT) { throw exception(refusal_); }
