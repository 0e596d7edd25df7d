#pragma once
// The handler of the types the engine refuses to load (project, bundle and clipboard files): its
// Load throws the type's refusal before anything is opened.

#include "_FileTypeClasses/IQuilmFileHandler.h"

inline constexpr char QlmRefusal[] = "Trying to load a QLM file in QUILM Game Engine is prohibited.";
inline constexpr char CqlRefusal[] = "QUILM Game Engine does not use the GameData CQL loader.";
inline constexpr char ClipboardRefusal[] = "Trying to load clipboard files in QUILM Game Engine is prohibited.";

class CRefusingHandler final : public IQuilmFileHandler
{
public:
    explicit CRefusingHandler(const char* refusal) : refusal_(refusal) {}
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;

private:
    const char* refusal_;
};
