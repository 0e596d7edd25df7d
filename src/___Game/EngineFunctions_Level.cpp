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

constexpr EngineFunctionBinding Bindings[] = {
    BindEngineFunction<0x0109, &level_start>(),
    BindEngineFunction<0x0209, &level_stop>(),
    BindEngineFunction<0x0309, &level_reset>(),
    BindEngineFunction<0x0409, &level_fade>(),
    BindEngineFunction<0x0509, &level_enter>(),
    BindEngineFunction<0x0609, &level_exit>(),
    BindEngineFunction<0x0709, &level_raise_event>(),
    BindEngineFunction<0x0809, &level_respond_to_event>(),
    BindEngineFunction<0x0909, &level_set_flags>(),
    BindEngineFunction<0x0A09, &level_get_flags>(),
    BindEngineFunction<0x0B09, &level_set_variable_int>(),
    BindEngineFunction<0x0C09, &level_get_variable_int>(),
    BindEngineFunction<0x0D09, &level_set_variable_flo>(),
    BindEngineFunction<0x0E09, &level_get_variable_flo>(),
    BindEngineFunction<0x0F09, &level_set_variable_txt>(),
    BindEngineFunction<0x1009, &level_get_variable_txt>(),
    BindEngineFunction<0x1109, &level_pause>(),
};
static_assert(BindingsFitCategory(Bindings, 9));

} // namespace

std::span<const EngineFunctionBinding> LevelEngineFunctions() { return Bindings; }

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
    if (BLevel* level = EngineLevel::Level())
        EngineState::SetEvent(level->flagBits, level->FindFlagIndex(event_name), true);
}

S64 level_respond_to_event(std::string_view event_name)
{
    const BLevel* level = EngineLevel::Level();
    return level ? EngineState::IsEventRaised(level->flagBits, level->FindFlagIndex(event_name)) : 0;
}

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
    if (EngineLevel::Level())
        CGameEngine::TogglePause();
}
