#include "Support/TestSprites.h"

#include "Libs/Nvwa/debug_new.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <allegro.h>

#include <cstdlib>
#include <string>

namespace testsprites
{
namespace
{
// Hands out the sprite being registered, whatever the record.
Sx<DSprite> Pending;

class SpriteHandler : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Pending.Get()); }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

Sx<IQuilmFileHandler> Handlers(U32) { return Sx<IQuilmFileHandler>(SITE_NEW SpriteHandler()); }

constexpr U32 SpriteType = 13;

// Sprites registered by the tests stay in the registry to the end of the process. The registry is
// emptied, as the program empties it at its end, before the graphics library's exit handler runs,
// since freeing their bitmaps needs the library.
void EmptyRegistryAtExit() { CGameDataMaster::Exit(); }
} // namespace

Sx<DGraphic> Frame(S32 w, S32 h, U32 colour, S32 hx, S32 hy)
{
    Sx<DGraphic> frame(SITE_NEW DGraphic());
    BITMAP* bitmap = create_bitmap_ex(32, w, h);
    clear_to_color(bitmap, S32(colour));
    frame->SetBitmap(bitmap);
    frame->SetHotspot(hx, hy);
    frame->SetDuration(1.0);
    return frame;
}

Sx<DAnimation> Animation(const std::vector<Sx<DGraphic>>& frames)
{
    Sx<DAnimation> animation(SITE_NEW DAnimation());
    for (const Sx<DGraphic>& frame : frames) {
        animation->PushFrame(frame);
        animation->AddFrame(frame);
    }
    return animation;
}

Sx<DSprite> Sprite(const std::vector<Sx<DAnimation>>& animations)
{
    Sx<DSprite> sprite(SITE_NEW DSprite());
    for (const Sx<DAnimation>& animation : animations)
        sprite->AddAnimation(animation);
    return sprite;
}

QGEID Register(const Sx<DSprite>& sprite)
{
    static S32 serial = 0;
    Pending = sprite;
    CGameDataMaster::SetHandlerSource(&Handlers);
    const std::string path = "memory/test-sprite-" + std::to_string(++serial) + ".qpx";
    const QGEID id = CGameDataMaster::Make(checked_string(path), SpriteType, 0, 0, LUCID{});
    CGameDataMaster::SetHandlerSource(nullptr);
    Pending.Release();
    // Registered after the library's own handler, so it runs first.
    static const bool atExit = std::atexit(EmptyRegistryAtExit) == 0;
    (void)atExit;
    return id;
}
} // namespace testsprites
