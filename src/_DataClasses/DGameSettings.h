#pragma once
// A game's settings: how it shows in the list of games and how it starts. Loaded from its qgs
// file; the runtime keeps one working copy and reads and writes the fields directly.

#include "Fwk/LUCID.h"
#include "_DataClasses/IGameData.h"
#include "_DataClasses/SpeedRule.h"
#include "_DataClasses/VariableDeclaration.h"

#include <string>
#include <vector>

struct BITMAP;

class DGameSettings : public IGameData
{
public:
    // The largest logical screen side the renderer takes.
    static constexpr S32 MaxGameSide = 8192;
    // The side of the icon the games list shows; `image` is kept at that size.
    static constexpr S32 IconSide = 64;
    // The most pixels a game's icon picture may have to be decoded, and the most it is decoded
    // whole at (beyond that it is read a row at a time into a picture of about that many).
    static constexpr U64 MaxIconPixels = U64(1) << 24;
    static constexpr U64 WholeIconPixels = U64(1) << 20;

    DGameSettings() = default;
    ~DGameSettings() override;
    DGameSettings(const DGameSettings&) = delete;
    DGameSettings& operator=(const DGameSettings&) = delete;

    // Every member of the other settings, its catalogue id included. The icon is then shared:
    // the caller clears `image` before this object goes.
    void CopyFrom(const DGameSettings& other);

    std::vector<U64> startScriptA, startScriptB;
    std::vector<U64> stopScriptA, stopScriptB;
    S32 gameWidth = 256, gameHeight = 224;
    LUCID defaultEngineLucid{};
    LUCID physicsEngineLucid{};
    std::vector<LUCID> lucidList;
    std::vector<SpeedRule> speedRules;
    LUCID startLevel{}, loadingLevel{}, pauseLevel{};
    LUCID musicLucid{}, soundLucid{};
    std::vector<std::string> globalEventNames;
    std::vector<U32> globalEventBits;
    std::vector<std::string> eventNames;
    std::vector<U32> eventBits;
    std::vector<VariableDeclaration> globalVariables, variables;
    std::vector<VariableDeclaration> globalVariableDefaults, variableDefaults;
    S32 extraValue = 0;
    std::vector<std::string> textList;
    std::vector<std::vector<std::string>> textLists;
    BITMAP* image = nullptr; // owned; a working copy that shares it sets it to null before it goes
    std::string author = "Anonymous";
    S32 musicId = -1, soundId = -1;
    std::string title = "Game1";
};
