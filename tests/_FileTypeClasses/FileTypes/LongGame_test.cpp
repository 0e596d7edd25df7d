// A game longer than the memory budget holds at once, played level by level through the registry
// as the game runtime plays it: each level loaded, entered, left and tossed, the frames marked
// between them, at the default budget.
#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/GameMemoryBudget.h"
#include "Support/PngBomb.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

namespace lb = levelbuilder;
using fixtures::Bytes;

namespace
{
constexpr U32 LevelType = 3, SpriteType = 4;
constexpr U32 Levels = 14, ObjectsPerLevel = 20, FramesPerSprite = 16;
constexpr S32 FrameSide = 256;

LUCID FileLucid(U32 level, U32 object)
{
    LUCID id{};
    for (U32 i = 0; i < 24; ++i)
        id.bytes[i] = U08(0x40 + i);
    id.bytes[0] = U08(level);
    id.bytes[1] = U08(object);
    return id;
}

class LongGame : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
        GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
    }

    void Write(const SContainerSpec& spec)
    {
        folder.Write(LUCIDToText(spec.id) + "." + std::string(FileTypeExtension(spec.type)), WriteContainerFile(spec));
    }
};

// Fourteen levels of twenty objects, each object with a sprite of its own of sixteen 256 x 256
// frames: 80 MiB of frames a level, more than the budget holds for the whole game. Every level
// is played twice in one session with every sprite loaded, and the budget is never passed.
TEST_F(LongGame, EveryLevelPlaysTwiceWithEverySpriteLoaded)
{
    const std::vector<Bytes> frames(FramesPerSprite, pngbomb::Blob(pngbomb::Png(FrameSide, FrameSide)));
    for (U32 l = 0; l < Levels; ++l) {
        std::vector<SChunkSpec> objects;
        for (U32 o = 0; o < ObjectsPerLevel; ++o) {
            const SContainerSpec sprite = lb::EncodedSpriteSpec(SpriteType, FileLucid(l + 1, o + 1), frames);
            Write(sprite);
            lb::Object object;
            object.sprite = sprite.id;
            objects.push_back(lb::Chunk(8, lb::ObjectPayload(object)));
        }
        Write(lb::LevelSpec(LevelType, FileLucid(l + 1, 0), {lb::Chunk(1, lb::HeaderPayload({}))}, {objects}));
    }
    Scan();
    U64 highest = 0;
    for (U32 pass = 0; pass < 2; ++pass)
        for (U32 l = 0; l < Levels; ++l) {
            SCOPED_TRACE("pass " + std::to_string(pass) + ", level " + std::to_string(l + 1));
            CGameDataMaster::MarkFrame();
            const QGEID id = CGameDataMaster::Load(FileLucid(l + 1, 0), LevelType, 0);
            const Sx<BLevel> level = CGameDataMaster::Get<BLevel>(id);
            ASSERT_TRUE(level) << CErrorLog::GetLast();
            ASSERT_TRUE(level->Enter());
            U32 objects = 0;
            for (U32 i = 0; i < level->GetLayerCount(); ++i) {
                const auto* object = dynamic_cast<const BLevelObject*>(level->GetLayer(i).Get());
                if (!object)
                    continue;
                ++objects;
                const Sx<DSprite> sprite = object->GetSprite();
                ASSERT_TRUE(sprite) << "object " << objects;
                ASSERT_EQ(sprite->GetAnimationCount(), 1u);
                ASSERT_EQ(sprite->GetAnimation(0)->GetFrameCount(), FramesPerSprite);
                for (U32 f = 0; f < FramesPerSprite; ++f) {
                    const BITMAP* bitmap = sprite->GetFrame(0, S32(f))->GetBitmap();
                    ASSERT_TRUE(bitmap && bitmap->w == FrameSide && bitmap->h == FrameSide) << f;
                }
            }
            EXPECT_EQ(objects, ObjectsPerLevel);
            highest = std::max(highest, GameMemoryBudget::Used());
            level->Exit();
            EXPECT_EQ(CGameDataMaster::Toss(id), 0);
        }
    EXPECT_LE(highest, GameMemoryBudget::Limit());
    std::printf("the most the budget held: %llu MiB of %llu\n", static_cast<unsigned long long>(highest >> 20),
                static_cast<unsigned long long>(GameMemoryBudget::Limit() >> 20));
}
} // namespace
