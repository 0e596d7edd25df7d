// libFuzzer target over the level reader's load of whole level files. The first byte's bit 7 says
// whether the rest is a whole body (information block and chunks, the form the level tests write
// as seeds) or only the chunks behind a valid information block; either way the body is sealed
// with its digest, so the reader's own chunk walk is what gets fuzzed. A tile set of four tiles
// and physics data of two shapes lie under the all-zero LUCID. Every input must end in a level or the reader's one report; a
// level is then walked along its paths and released.
#include "Fwk/CErrorLog.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Support/SealedBody.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/CQlvHandler.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

Sx<DSprite> TileSprite;

void RegisterTileSet()
{
    using namespace testsprites;
    TileSprite = Sprite({Animation({Frame(16, 16, 0xFF0000FF)}), Animation({Frame(16, 16, 0xFF00FF00)}),
                         Animation({Frame(16, 16, 0xFF808080, 8, 8)}), Animation({Frame(16, 16, 0xFFFFFFFF)})});
    CGameDataMaster::SetHandlerSource([](U32) {
        class Maker final : public IQuilmFileHandler
        {
        public:
            Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(TileSprite.Get()); }
            Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
        };
        return Sx<IQuilmFileHandler>(SITE_NEW Maker());
    });
    (void)CGameDataMaster::Make(checked_string("memory/tiles.qts"), 12, 0, 0, LUCID{});
    CGameDataMaster::SetHandlerSource(nullptr);
    TileSprite.Release();
}

// Every segment of every path stepped once, as the object movement would.
void WalkPaths(const BLevel& level)
{
    for (U32 p = 0; p < level.GetPathCount(); ++p) {
        const BLevelPath* path = level.GetPath(p);
        if (path == nullptr)
            continue;
        const auto& points = path->GetPoints();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const BLevelPathPoint* t = i + 1 < points.size() ? points[i + 1].Get() : nullptr;
            const BLevelPathPoint* f = i + 2 < points.size() ? points[i + 2].Get() : nullptr;
            F64 x = 0, y = 0;
            U32 span = 0;
            const F64 sign = points[i]->IsCounterClockwise(t, f) ? -1.0 : 1.0;
            (void)points[i]->Advance(sign * 0.5, x, y, span, t, f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CErrorLog::SetModes(false, 0);
    CGameDataMaster::Init();
    RegisterTileSet();
    (void)testphysics::Register(testphysics::Physics(16, 16, {testphysics::Shape(16, 16, {{0, 8, 16, 8}}),
                                                              testphysics::Shape(16, 16, {{0, 0, 0, 16, 1}})}));
    // The registry lets its sprites go before the graphics library shuts down.
    std::atexit([] { CGameDataMaster::Exit(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<U08> body;
    if ((data[0] & 0x80) != 0) {
        body.assign(data + 1, data + size);
        body.resize(body.size() + 32);
        Sha256OfBuffer(body.data() + body.size() - 32, body.data(), body.size() - 32);
    } else {
        body = SealedBody(data + 1, size - 1);
    }
    Sx<CFileInfo> info(SITE_NEW CFileInfo());
    info->SetPath("fuzz.qlv");
    info->SetType(3);
    info->SetData(body.data());
    info->SetDataSize(U32(body.size()));
    info->SetDataOffset(0);
    info->SetEntrySize(0xFFFFFFFFu);
    CQlvHandler handler;
    const Sx<IGameData> loaded = handler.Load(info, 0);
    if (auto* level = dynamic_cast<BLevel*>(loaded.Get())) {
        WalkPaths(*level);
        (void)level->FindVariable("v");
        (void)level->FindFlagIndex("e");
    }
    return 0;
}
