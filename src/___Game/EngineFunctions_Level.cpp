/*
 * Passes the level calls on to the current level, the slot store and EngineState. The level is
 * asked for anew in each call. Event and variable names are looked up in it each time, and a
 * missing level reaches the variable accessors as the null that Variable returns. The flag word
 * takes another path: it lives in the slot store under a section made from the current level's
 * LUCID.
 */
#include "___Game/EngineFunctions_Level.h"

#include "Fwk/LUCID.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionLevel.h"
#include "___Game/EngineFunctions_Game.h"
#include "_InstanceClasses/CLevel.h"

namespace {

VariableDeclaration* Variable(std::string_view name)
{
    BLevel* level = EngineLevel::Level();
    return level ? level->FindVariable(name) : nullptr;
}

// The slot store's section of the level the runtime holds as current.
std::string FlagSection() { return LUCIDToText(CGameEngine::CurrentLevelRef().lucid); }

} // namespace

void level_start() {}
void level_stop() {}

void level_reset()
{
    // Held for the call: the level's scripts may change the current level.
    const Sx<BLevel> level(EngineLevel::Level());
    if (level)
        level->Reset();
}

void level_fade(S64 duration)
{
    if (BLevel* level = EngineLevel::Level())
        level->Fade(U64(duration));
}

void level_enter(S64, S64) {}
void level_exit(S64) {}

void level_raise_event(std::string_view event_name)
{
    // Raising and asking both turn the name into an index with FindFlagIndex and use it on the
    // same flagBits, so the two have to resolve names alike.
    if (BLevel* level = EngineLevel::Level())
        EngineState::SetEvent(level->flagBits, level->FindFlagIndex(event_name), true);
}

S64 level_respond_to_event(std::string_view event_name)
{
    const BLevel* level = EngineLevel::Level();
    return level ? EngineState::IsEventRaised(level->flagBits, level->FindFlagIndex(event_name)) : 0;
}

// The section is worked out at each call, so after a change of level the same call addresses
// another level's word.
void level_set_flags(S64 flags) { EngineState::SetFlagWord(CGameEngine::SlotSaveStore(), FlagSection(), flags); }
S64 level_get_flags() { return EngineState::GetFlagWord(CGameEngine::SlotSaveStore(), FlagSection()); }

void level_set_variable_int(std::string_view name, S64 value) { EngineState::SetInt(Variable(name), value); }
S64 level_get_variable_int(std::string_view name) { return EngineState::GetInt(Variable(name)); }
void level_set_variable_flo(std::string_view name, F64 value) { EngineState::SetFlo(Variable(name), value); }
F64 level_get_variable_flo(std::string_view name) { return EngineState::GetFlo(Variable(name)); }
void level_set_variable_txt(std::string_view name, std::string value) { EngineState::SetTxt(Variable(name), value); }
std::string level_get_variable_txt(std::string_view name) { return EngineState::GetTxt(Variable(name)); }

void level_pause()
{
    // The level is only a condition here; the pause itself belongs to the engine.
    if (EngineLevel::Level())
        CGameEngine::TogglePause();
}
