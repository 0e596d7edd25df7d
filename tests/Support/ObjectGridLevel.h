#pragma once
// A level of plain objects for the level benchmarks: `count` objects on a grid of `columns`
// columns, `step` pixels apart, ids from 0, each with the built-in base engine in its three slots
// and one shared dirt pile, `dress` setting each one further up, entered with a screen of
// width x height and activated once.
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

template <class Dress>
Sx<BLevel> ObjectGridLevel(S32 count, S32 columns, F64 step, S32 width, S32 height, Dress&& dress)
{
    static const Sx<BLevelObjectEngine> engine = [] {
        Sx<BLevelObjectEngine> e(SITE_NEW BLevelObjectEngine());
        e->InitBuiltIn(0);
        return e;
    }();
    Sx<BLevel> level(SITE_NEW BLevel());
    const Sx<DirtPile> pile(SITE_NEW DirtPile());
    for (S32 i = 0; i < count; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(i);
        o->SetX(F64(i % columns) * step);
        o->SetY(F64(i / columns) * step);
        o->SetFirstEngine(engine);
        o->SetSecondEngine(engine);
        o->SetThirdEngine(engine);
        dress(*o, i);
        o->SetDirtPile(pile);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    SetLevelGameSettings(nullptr);
    (void)level->Enter();
    level->screenWidth = width;
    level->screenHeight = height;
    level->UpdateActivation();
    return level;
}
