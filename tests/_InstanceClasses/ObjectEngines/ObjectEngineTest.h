#pragma once
// The object-engine host's fixture: an empty catalogue and registry, a recording dispatcher behind
// the engines' caller, and the log the test plug-in writes.

#include "_FileTypeClasses/GameFileFixtures.h"

#include "Fwk/LUCID.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/RecordingDispatcher.h"
#include "_InstanceClasses/CLevelObjectEngine.h"
#include "plugin/PluginLog.h"

extern PluginLog pluginLog;

// The test plug-in's images, embedded at build time (Extra.cmake).
std::vector<U08> PluginImage_full();
std::vector<U08> PluginImage_lower();
std::vector<U08> PluginImage_noinit();
std::vector<U08> PluginImage_huge();
std::vector<U08> PluginImage_silent();
std::vector<U08> PluginImage_collide();

namespace objectengines
{
class ObjectEngineTest : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        fixtures::CatalogueTest::SetUp();
        pluginLog.count = 0;
    }
    // No engine of one test outlives it.
    void TearDown() override
    {
        CGameDataMaster::Exit();
        RebindElsewhere();
        fixtures::CatalogueTest::TearDown();
    }

    // The renderer set up for a frame at 320 x 240, for tests that draw objects.
    static void StartDrawing()
    {
        EnsureAllegro();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetGameResolution(320, 240);
    }

    // A built-in engine made by the registry the way the program makes them at start-up.
    Sx<BLevelObjectEngine> MakeBuiltIn(S32 number, U08 seed)
    {
        const QGEID id = CGameDataMaster::Make("_builtin" + std::to_string(seed) + ".qlo", 9, 0, number, fixtures::Lucid(seed));
        EXPECT_NE(id, NoQGEID);
        return CGameDataMaster::Get<BLevelObjectEngine>(id);
    }

    // The test plug-in in a catalogued qlo, loaded into table 0.
    Sx<BLevelObjectEngine> Plugin(U08 seed, const std::vector<U08>& image = PluginImage_full())
    {
        const SContainerSpec spec = fixtures::Spec(9, fixtures::Lucid(seed), {fixtures::Chunk(1, fixtures::Blob(image))});
        folder.Write("engine" + std::to_string(seed) + ".qlo", fixtures::GameFile(spec));
        Scan();
        return CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(spec.id, 9, 0));
    }

    // Binds a fresh engine, so that the binding reference lets go of the one bound before.
    static void RebindElsewhere()
    {
        const Sx<BLevelObjectEngine> other(SITE_NEW BLevelObjectEngine());
        other->InitBuiltIn(0);
    }

    RecordingDispatcher dispatcher;
};
} // namespace objectengines
