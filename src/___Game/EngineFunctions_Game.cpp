/*
 * Carries the script functions about the game as a whole, from save slots to events, flags and
 * variables. An event name is looked up in a sorted list, and its position there selects one bit
 * in a vector of words. A variable name is looked up as a declaration pointer that may be null,
 * and the EngineState helpers take that null as an unknown name. Flag words are kept in one of two
 * save stores. Level changes and the stop of the game only record a pending transition, so the
 * calling script goes on running after them.
 */
#include "___Game/EngineFunctions_Game.h"

#include "Fwk/Config/CConfigManager.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "___Game/CGameEngine.h"

#include <algorithm>

namespace {

constexpr const char* FlagsKey = "FLAGS!";
constexpr const char* GlobalSection = "GLOBAL";
constexpr const char* SlotSection = "SLOT";
// The transition kind for ending the game, apart from the kinds 0, 1 and 2 that the goto functions
// pass to RequestLevel.
constexpr S32 EndGameRequest = -2;

// May be null, so every caller tests the pointer before it touches events or settings.
DGameSettings* Game() { return CGameEngine::GameSettings(); }

VariableDeclaration* GlobalVariable(std::string_view name)
{
    // The raw pointer serves a single get or set and is not kept; each script call looks the name
    // up again.
    return CGameEngine::FindGlobalVariable(name).Get();
}

VariableDeclaration* GameVariable(std::string_view name) { return CGameEngine::FindGameVariable(name).Get(); }

// An event of the game's set (global or not) raised, cleared or read by name.
void SetGameEvent(BIT global, std::string_view name, BIT raised)
{
    if (DGameSettings* game = Game()) {
        // The name list and the bit words must come from the same set, because an index found in
        // one list means nothing in the other set's bits.
        const std::vector<std::string>& names = global ? game->globalEventNames : game->eventNames;
        EngineState::SetEvent(global ? game->globalEventBits : game->eventBits, EngineState::FindEvent(names, name), raised);
    }
}

S64 IsGameEventRaised(BIT global, std::string_view name)
{
    const DGameSettings* game = Game();
    if (!game)
        return 0;
    const std::vector<std::string>& names = global ? game->globalEventNames : game->eventNames;
    return EngineState::IsEventRaised(global ? game->globalEventBits : game->eventBits, EngineState::FindEvent(names, name));
}

// The transition to the level of the data object, served at the end of the tick.
void RequestLevel(S64 qgeid, S32 kind) { CGameEngine::SetPendingTransition(S32(U32(qgeid)), kind); }

} // namespace

// The type tags are 0 for an integer, 1 for a float and 2 for a text; the three setters must agree
// on them with whatever else reads the declaration.
void EngineState::SetInt(VariableDeclaration* v, S64 value)
{
    if (v)
        v->type = 0, v->integerValue = value;
}

void EngineState::SetFlo(VariableDeclaration* v, F64 value)
{
    if (v)
        v->type = 1, v->floatValue = value;
}

void EngineState::SetTxt(VariableDeclaration* v, const std::string& value)
{
    if (v)
        v->type = 2, v->textValue = value;
}

// No getter looks at the type or converts. After SetInt with 5 and then SetFlo with 2.5, the type
// is 1, GetFlo gives 2.5 and GetInt still gives 5.
S64 EngineState::GetInt(const VariableDeclaration* v) { return v ? v->integerValue : 0; }
F64 EngineState::GetFlo(const VariableDeclaration* v) { return v ? v->floatValue : 0.0; }
std::string EngineState::GetTxt(const VariableDeclaration* v) { return v ? v->textValue : std::string(); }

// A binary search, so the list must stay sorted in the order the comparison uses; in an unsorted
// list an existing name could be missed.
S32 EngineState::FindEvent(const std::vector<std::string>& names, std::string_view name)
{
    // std::string compares its chars as unsigned bytes.
    const auto at = std::lower_bound(names.begin(), names.end(), name,
                                     [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    // The search yields the first name not below the wanted one, which need not be equal. In {"b",
    // "d"}, "c" lands on "d" at index 1 and gives -1. The test against the end must come first,
    // since the end cannot be dereferenced.
    return at != names.end() && *at == name ? S32(at - names.begin()) : -1;
}

void EngineState::SetEvent(std::vector<U32>& words, S32 index, BIT raised)
{
    // FindEvent's -1 for an unknown name ends here, as does an index past the words. With one
    // word, indices 0 to 31 are accepted and 32 is ignored.
    if (index < 0 || U32(index) / 32 >= words.size())
        return;
    // Index 37 is bit 5 of word 1, so the mask is 32.
    const U32 bit = 1u << (U32(index) % 32);
    U32& word = words[U32(index) / 32];
    // Only the masked bit changes; the other 31 events of the word keep their state, and raising a
    // raised event changes nothing.
    word = raised ? word | bit : word & ~bit;
}

S64 EngineState::IsEventRaised(const std::vector<U32>& words, S32 index)
{
    if (index < 0 || U32(index) / 32 >= words.size())
        return 0;
    // Shifting the wanted bit down to place 0 and masking gives exactly 0 or 1, whatever the
    // neighbouring bits are.
    return (words[U32(index) / 32] >> (U32(index) % 32)) & 1;
}

// The cast to 32 bits drops the sign, so flags of -1 are stored as 4294967295, and GetFlagWord
// returns that positive number, not -1.
void EngineState::SetFlagWord(CConfigManager& store, const std::string& section, S64 flags)
{
    (void)store.SetU64(section, FlagsKey, U64(U32(flags)), 0);
}

S64 EngineState::GetFlagWord(const CConfigManager& store, const std::string& section)
{
    // A damaged file may hold a wider number: the word is 32 bits.
    return S64(U32(store.GetS64(section, FlagsKey, 0, 0)));
}

void game_start(S64) {}
// Hands the target already pending back unchanged, so only the kind of the transition is replaced.
void game_stop() { CGameEngine::SetPendingTransition(CGameEngine::PendingTarget(), EndGameRequest); }
// The same call as in game_load_from_slot: selecting a slot also loads it.
void game_select_save_slot(S64 slot) { CGameEngine::LoadSaveSlot(S32(slot)); }
void game_create_saves_file() { CGameEngine::CreateSaveFiles(); }

S64 game_load_saves_file()
{
    CGameEngine::LoadSaveFiles();
    // A fixed result that tells the script nothing about whether the load succeeded.
    return 0;
}

void game_save() { CGameEngine::SaveGame(); }
void game_load() { CGameEngine::ReloadSaveSlot(); }
void game_save_to_slot(S64 slot) { CGameEngine::SaveToSlot(S32(slot)); }
void game_load_from_slot(S64 slot) { CGameEngine::LoadSaveSlot(S32(slot)); }
void game_goto_screen(S64 qgeid) { RequestLevel(qgeid, 0); }
void game_goto_world_map(S64 qgeid) { RequestLevel(qgeid, 1); }
void game_goto_level(S64 qgeid) { RequestLevel(qgeid, 2); }

void game_set_loading_screen(S64 qgeid)
{
    DGameSettings* game = Game();
    const Sx<IGameData> data = CGameDataMaster::Get(QGEID(U32(qgeid)));
    // The id leads to the data object, and that object's own id to its file info. A null at either
    // step leaves info null and the loading screen set before stays in place.
    const Sx<CFileInfo> info = data ? CFileInfoManager::GetInfo(data->GetId()) : Sx<CFileInfo>();
    if (game && info)
        game->loadingLevel = info->GetLucid();
}

void game_preload_level(S64) {}
void game_raise_event(std::string_view event_name) { SetGameEvent(false, event_name, true); }
// Only reads the bit: the event stays raised afterwards, and clearing it takes game_unraise_event.
S64 game_respond_to_event(std::string_view event_name) { return IsGameEventRaised(false, event_name); }
void game_unraise_event(std::string_view event_name) { SetGameEvent(false, event_name, false); }
void game_raise_global_event(std::string_view event_name) { SetGameEvent(true, event_name, true); }
S64 game_respond_to_global_event(std::string_view event_name) { return IsGameEventRaised(true, event_name); }
void game_unraise_global_event(std::string_view event_name) { SetGameEvent(true, event_name, false); }

// Both pairs of flag functions use the same key; the store and the section keep the global word
// and the slot's word apart.
void game_set_global_flags(S64 flags) { EngineState::SetFlagWord(CGameEngine::GlobalSaveStore(), GlobalSection, flags); }
S64 game_get_global_flags() { return EngineState::GetFlagWord(CGameEngine::GlobalSaveStore(), GlobalSection); }
void game_set_flags(S64 flags) { EngineState::SetFlagWord(CGameEngine::SlotSaveStore(), SlotSection, flags); }
S64 game_get_flags() { return EngineState::GetFlagWord(CGameEngine::SlotSaveStore(), SlotSection); }

// A set on an unknown name is dropped silently and creates no variable. The global and the game
// functions differ only in which lookup supplies the pointer.
void game_set_global_variable_int(std::string_view name, S64 value) { EngineState::SetInt(GlobalVariable(name), value); }
S64 game_get_global_variable_int(std::string_view name) { return EngineState::GetInt(GlobalVariable(name)); }
void game_set_global_variable_flo(std::string_view name, F64 value) { EngineState::SetFlo(GlobalVariable(name), value); }
F64 game_get_global_variable_flo(std::string_view name) { return EngineState::GetFlo(GlobalVariable(name)); }
void game_set_global_variable_txt(std::string_view name, std::string value) { EngineState::SetTxt(GlobalVariable(name), value); }
std::string game_get_global_variable_txt(std::string_view name) { return EngineState::GetTxt(GlobalVariable(name)); }

void game_set_variable_int(std::string_view name, S64 value) { EngineState::SetInt(GameVariable(name), value); }
S64 game_get_variable_int(std::string_view name) { return EngineState::GetInt(GameVariable(name)); }
void game_set_variable_flo(std::string_view name, F64 value) { EngineState::SetFlo(GameVariable(name), value); }
F64 game_get_variable_flo(std::string_view name) { return EngineState::GetFlo(GameVariable(name)); }
void game_set_variable_txt(std::string_view name, std::string value) { EngineState::SetTxt(GameVariable(name), value); }
std::string game_get_variable_txt(std::string_view name) { return EngineState::GetTxt(GameVariable(name)); }
