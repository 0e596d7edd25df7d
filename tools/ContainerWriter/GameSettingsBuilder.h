#pragma once
// Writes game-settings files (qgs) field by field, as the engine's writer lays them out: chunk 1
// with the scripts, screen, engines, levels, sets, events, variables and texts, and chunk 10 with
// the icon, author and name. Fixtures of the game runtime's and the games list's tests.

#include "ContainerWriter/LevelBuilder.h"

namespace levelbuilder
{
struct Game
{
    std::vector<U64> startWords, startData, endWords, endData;
    S32 width = 256, height = 224;
    LUCID defaultEngine{}, physicsEngine{};
    std::vector<LUCID> lucids;
    std::vector<SpeedRule> rules;
    LUCID startLevel{}, loadingLevel{}, pauseLevel{}, music{}, sound{};
    std::vector<std::string> globalEvents, events;
    std::vector<VariableDeclaration> globalVariables, variables;
    S32 extra = 0;
    std::vector<std::string> texts;
    // Chunk 10 is written only with an icon: a w x h picture, of one colour unless iconPixels
    // holds its w x h pixels (0xAARRGGBB, rows top first).
    BIT hasIcon = false;
    S32 iconWidth = 16, iconHeight = 16;
    U32 iconColour = 0xFFFFFFFF;
    std::vector<U32> iconPixels;
    std::string author = "Anonymous", name = "Game1";
};

Bytes GameSettingsPayload(const Game& game);
Bytes GameIdentityPayload(const Game& game);
// The whole settings file of the game under the LUCID.
SContainerSpec GameSpec(const LUCID& id, const Game& game);
} // namespace levelbuilder
