// Fuzzes the engine function dispatch as scripts and plug-ins drive it: a sequence of argument
// packets, each in a block of exactly 4096 bytes so that any access beyond a packet is caught,
// addressed to one of the described functions or to any byte pair, filled with well-formed
// values or patched raw, and sent through both dispatchers. Both must leave the same bytes; a
// result is a well-formed result packet or the caller's packet untouched; one packet passed as
// arguments and result is served.
//
// Input, record after record: a selector byte (below 0xC0: a described function picked by the
// next two bytes; else the next two bytes are category and index), a mode byte (bit 0: arguments and
// result are one packet; bits 1-2: 0 values, 1 values and raw patches, 2 raw bytes only), then
// values (kind byte and payload, up to 14) or patches (two position bytes and the new byte).
//
// The functions act on a fixture level (objects, map layers, paths, an empty slot; objects with
// every combination of the switch bits, a payload template and its carrier), on headless input,
// on audio through the ALSA null device or with audio switched off (by turns),
// and on fake dialogs served after every record that answer a few services after they open.
// The video mode is left alone: it needs a display. The game runtime has taken a temporary
// program folder, whose "Saves" folder the save and config functions fill (emptied now and then),
// and holds game settings with declared variables and events.
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CMain.h"
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Gui.h"
#include "___Game/EngineFunctions_Math.h"
#include "___Game/EngineFunctions_Surface.h"
#include "Main/Engine/Render/CRender.h"
#include "___Game/EngineFunctions_Time.h"
#include "___Game/EngineFunctions_Video.h"
#include "Fwk/Config/CConfigManager.h"
#include "_DataClasses/DGameSettings.h"
#include "___Game/CGameEngine.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPath.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <allegro.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool More() const { return at < size; }
    U08 Byte() { return at < size ? data[at++] : 0; }
    U64 Bytes(std::size_t n)
    {
        U64 v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | Byte();
        return v;
    }
};

// A packet in a block of exactly its own size.
struct Block
{
    std::unique_ptr<U08[]> bytes{new U08[CValuePacket::PacketSize]};
    CValuePacket& Packet() { return *reinterpret_cast<CValuePacket*>(bytes.get()); }
};

// Fake dialogs: each opens when asked and answers three services later, once.
struct FakeDialog
{
    BIT open = false;
    BIT answered = false;
    U32 age = 0;

    BIT Poll(BIT openNow)
    {
        if (answered) {
            answered = false;
            return true;
        }
        if (open && ++age >= 3)
            open = false, answered = true;
        else if (openNow && !open)
            open = true, age = 0;
        return false;
    }
};
FakeDialog dialogs[5];

FileDialogResult FakePath(FakeDialog& d, BIT openNow, const std::string& title)
{
    FileDialogResult r;
    if (d.Poll(openNow)) {
        r.Status = title.size() % 2 ? 0 : 1;
        r.Path = title.size() % 3 ? title : std::string();
    }
    return r;
}
FileDialogResult FakeOpen(U32, BIT openNow, const std::string& title, const std::string&, BIT)
{
    return FakePath(dialogs[1], openNow, title);
}
FileDialogResult FakeSave(U32, BIT openNow, const std::string& title, const std::string&)
{
    return FakePath(dialogs[2], openNow, title);
}
FileDialogResult FakeFolder(U32, BIT openNow, const std::string& title) { return FakePath(dialogs[3], openNow, title); }
S64 FakeColour(U32, BIT openNow, const std::string& title, U32)
{
    return dialogs[4].Poll(openNow) ? S64(title.size()) - 2 : -1;
}

U64 SameDraw() { return 0x9E3779B97F4A7C15u; }
std::tm FixedTime()
{
    std::tm t{};
    t.tm_year = 125, t.tm_mon = 2, t.tm_mday = 3, t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 9, t.tm_wday = 1;
    return t;
}

EngineClocks clocks;
// The fixture's layer count; payload copies grow the list beyond it.
U32 Layers = 0;

std::filesystem::path programFolder;

// A game with variables of each scope and type and events of both sets, the runtime in a
// temporary program folder that goes at exit.
void SetupRuntime()
{
    char name[] = "/tmp/quilm-fuzz-dispatch-XXXXXX";
    programFolder = ::mkdtemp(name);
    std::atexit([] { std::filesystem::remove_all(programFolder); });
    DGameSettings* game = SITE_NEW DGameSettings();
    game->globalVariables = game->globalVariableDefaults = {{"\x01", 3, 0, 1, 0, ""}, {"g", 1, 1, 0, 0.5, ""}};
    game->variables = game->variableDefaults = {{"\x01", 1, 2, 0, 0, "t"}, {"v", 3, 0, 2, 0, ""}};
    game->eventNames = {"\x01", "e"};
    game->eventBits = {0};
    game->globalEventNames = {"\x01"};
    game->globalEventBits = {0};
    CGameEngine::SetGameSettings(game);
    CGameEngine::Init(programFolder.string() + "/");
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetupRuntime();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    // Objects at distinct places, one at the same place twice, a tile map, a physics map and an
    // empty slot; a path with points and one without. Never destroyed: the graphics library that
    // frees the layers' previews shuts down first at exit.
    BLevel* current = SITE_NEW BLevel();
    current->MakeCurrent();
    // Held through a static, so the leak checker counts it as reachable.
    static Sx<BLevel>* const held = new Sx<BLevel>(current);
    (void)held;
    const F64 places[][2] = {{0.0, 0.0}, {16.0, -8.0}, {16.0, -8.0}, {-3.5, 100.25}};
    for (const auto& p : places) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetX(p[0]);
        o->SetY(p[1]);
        o->SaveStartState();
        current->layers.push_back(Sx<ILevelLayer>(o.Get()));
    }
    current->layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelTileMap()));
    current->layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelPhysMap()));
    current->layers.push_back(Sx<ILevelLayer>());
    for (U32 i = 4; i < 6; ++i)
        current->otherLayers.push_back(current->layers[i]);
    // Objects with every combination of the switch bits (deleted, enabled, always, visible,
    // physics, platform, screen coordinates), a payload template and the carrier after it, added
    // as the running level adds them.
    for (U32 bits = 0; bits < 128; ++bits) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetX(F64(bits % 16) * 8.0 - 20.0);
        o->SetY(F64(bits / 16) * 8.0 - 20.0);
        o->SetPropertyWord(bits);
        o->SetName(bits % 2 ? "Odd" : "Even");
        o->SaveStartState();
        current->AddObject(Sx<ILevelLayer>(o.Get()));
    }
    Sx<BLevelObject> templ(SITE_NEW BLevelObject());
    templ->SetPropertyWord(BLevelObject::PayloadBit | BLevelObject::EnabledBit);
    templ->SaveStartState();
    current->AddObject(Sx<ILevelLayer>(templ.Get()));
    Sx<BLevelObject> carrier(SITE_NEW BLevelObject());
    carrier->SetPayload(templ->GetOrderKey());
    carrier->SaveStartState();
    current->AddObject(Sx<ILevelLayer>(carrier.Get()));
    Layers = U32(current->layers.size());
    BLevelPath& path = current->AddPath();
    path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 1.0, 2.0)));
    path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 5.0, 2.0)));
    (void)current->AddPath();
    SetEngineClocks(&clocks);
    SetRandomSource(&SameDraw);
    SetLocalTimeSource(&FixedTime);
    GameDialogOpenerTable() = {&FakeOpen, &FakeSave, &FakeFolder, &FakeColour};
    CMain::Settings().SetString("Audio", "Device", "null");
}

// Audio through the null device, or switched off.
void UseAudio(BIT off)
{
    static int current = -1;
    if (current == int(off))
        return;
    current = int(off);
    CAudio::Exit();
    CMain::Settings().SetS32("Audio", "Disable", off ? 1 : 0, 0);
    CAudio::Init();
}

// Back to a layer list of n entries: the objects a payload copy added go, from the views too.
void TrimLayers(std::size_t n)
{
    if (currentLevel->layers.size() <= n)
        return;
    currentLevel->layers.resize(n);
    for (LayerList* view : {&currentLevel->activeByX, &currentLevel->activeByY, &currentLevel->ChangeActiveById()})
        std::erase_if(*view, [n](const Sx<ILevelLayer>& l) { return std::size_t(U32(l->GetOrderKey())) >= n; });
}

// What one call may have made that would answer the second call otherwise: payload copies and
// surfaces.
void UndoMade(std::size_t layers)
{
    TrimLayers(layers);
    EngineSurfaces::Shutdown();
}

// config_open answers by the file the store holds: the store is bound to that file again.
void RebindConfig(const std::string& file)
{
    CConfigManager& store = CGameEngine::ScriptConfigStore();
    if (store.GetFileName() == file)
        return;
    store.Clear();
    (void)store.Load("");
    if (!file.empty())
        (void)store.Load(file);
}

void FillValues(Reader& in, CValuePacket& p)
{
    const U32 count = in.Byte() % 15;
    for (U32 k = 0; k < count && in.More(); ++k) {
        switch (in.Byte() % 5) {
        case 4: { // an id around the layer count, or one of the two top ids
            const U08 pick = in.Byte();
            const S64 count = S64(currentLevel->layers.size());
            p.AppendInt64(pick < 32 ? S64(0xFFFFFFFFu - pick % 2) : count - 3 + pick % 6);
            break;
        }
        case 0:
            p.AppendInt64(static_cast<S64>(in.Bytes(8)));
            break;
        case 1:
            p.AppendInt64(static_cast<signed char>(in.Byte())); // small numbers, codes and flags
            break;
        case 2:
            p.AppendFlo(std::bit_cast<F64>(in.Bytes(8)));
            break;
        default: {
            const std::size_t length = in.Byte();
            std::string text;
            for (std::size_t i = 0; i < length && in.More(); ++i)
                text += static_cast<char>(in.Byte());
            p.AppendText(text);
            break;
        }
        }
    }
}

void Patch(Reader& in, CValuePacket& p)
{
    const U32 patches = in.Byte() % 8;
    for (U32 k = 0; k < patches && in.More(); ++k) {
        const U32 position = static_cast<U32>(in.Bytes(2)) % CValuePacket::PacketSize;
        p.GetBytes()[position] = in.Byte();
    }
}

void CheckResult(const CValuePacket& result, const U08* before)
{
    if (std::memcmp(result.GetBytes(), before, CValuePacket::PacketSize) == 0)
        return;
    Check(result.IsResult());
    Check(result.GetCount() <= CValuePacket::MaxValues);
    Check(result.GetOffset(0) == CValuePacket::ValueStart);
    for (U32 k = 0; k < result.GetCount(); ++k)
        Check(result.GetOffset(k) <= result.GetOffset(k + 1) && result.GetOffset(k + 1) <= CValuePacket::ValueEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    const std::vector<const EngineFunctionDescriptor*>& described = GetEngineFunctionDescriptorList();
    Reader in{data, size};
    // Opening the output is slow: the two modes take turns every 500 inputs.
    static U32 runs = 0;
    UseAudio(++runs / 500 % 2 != 0);
    if (runs % 256 == 0)
        std::filesystem::remove_all(programFolder / "Saves");
    for (U32 record = 0; record < 64 && in.More(); ++record) {
        Block arguments;
        std::memset(arguments.bytes.get(), 0, CValuePacket::PacketSize);
        const U08 selector = in.Byte();
        U32 category, index;
        if (selector < 0xC0 && !described.empty()) {
            const U32 id = described[in.Bytes(2) % described.size()]->id;
            category = id & 0xFF, index = id >> 8;
        } else {
            category = in.Byte(), index = in.Byte();
        }
        if (category == 4 && index == 2)
            continue;
        const U08 mode = in.Byte();
        CValuePacket& p = arguments.Packet();
        p.Init(category, index);
        const U32 fill = (mode >> 1) % 3;
        if (fill <= 1)
            FillValues(in, p);
        if (fill >= 1)
            Patch(in, p);

        // The same call through both dispatchers, into results that start alike.
        Block viaRun, viaCall;
        for (U32 i = 0; i < CValuePacket::PacketSize; ++i)
            viaRun.bytes[i] = viaCall.bytes[i] = static_cast<U08>(i * 13 + record);
        viaRun.Packet().Init(0, 0).AppendInt64(-1);
        std::memcpy(viaCall.bytes.get(), viaRun.bytes.get(), CValuePacket::PacketSize);
        const std::vector<U08> before(viaRun.bytes.get(), viaRun.bytes.get() + CValuePacket::PacketSize);
        // Both dispatchers start from the same dialog state and the same open configuration file.
        const GameDialogState dialogState = GameDialogs();
        const std::size_t layers = currentLevel->layers.size();
        const std::string configFile = CGameEngine::ScriptConfigStore().GetFileName();
        // A game's paced video mode requests start afresh for each dispatcher: a patched packet
        // may ask for a mode change, which the pacing would answer once only.
        const auto restore = [&] {
            GameDialogs() = dialogState;
            RebindConfig(configFile);
            EndGameVideoMode();
        };
        EndGameVideoMode();
        if (mode & 1) {
            // One packet as arguments and result.
            std::memcpy(viaRun.bytes.get(), arguments.bytes.get(), CValuePacket::PacketSize);
            std::memcpy(viaCall.bytes.get(), arguments.bytes.get(), CValuePacket::PacketSize);
            RunEngineFunction(viaRun.Packet(), viaRun.Packet());
            restore();
            UndoMade(layers);
            CallEngineFunction(viaCall.bytes.get(), viaCall.bytes.get());
            CheckResult(viaRun.Packet(), arguments.bytes.get());
        } else {
            RunEngineFunction(p, viaRun.Packet());
            restore();
            UndoMade(layers);
            CallEngineFunction(arguments.bytes.get(), viaCall.bytes.get());
            CheckResult(viaRun.Packet(), before.data());
        }
        Check(std::memcmp(viaRun.bytes.get(), viaCall.bytes.get(), CValuePacket::PacketSize) == 0);
        ServiceGameDialogs();
        // Surfaces and queued requests go with every record: a surface may be 256 MiB.
        EngineSurfaces::Shutdown();
        CRender::BeginFrame();
        // Payload copies are bounded: the list returns to the fixture's objects.
        if (currentLevel->layers.size() > Layers + 256)
            TrimLayers(Layers);
        for (auto& slot : currentLevel->layers)
            if (BLevelObject* o = dynamic_cast<BLevelObject*>(slot.Get()); o && o->Messages().size() > 64)
                o->Messages().clear();
    }
    return 0;
}
