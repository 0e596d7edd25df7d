// A focused edit box holding 32,767 characters in a sprite font of 6 x 10 glyphs: one input tick
// of its model (the input latched, no key down; the tick copies the text in and out, measures it
// and keeps the caret in view) and one draw (the glyph requests of the whole text queued). Peer:
// one CRender::EditTextWidth of the same text, the measure a tick cannot do without. Targets: a
// tick at most 4 peers, a draw at most 2 ms (an eighth of a 1/60 s frame).
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatRawInput.h"
#include "RGUI/CEditText.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr QtmlRect Box{100, 50, 400, 62};
constexpr QtmlRect Window{0, 0, 1920, 1080};

struct World
{
    World()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        std::atexit([] { CGameDataMaster::Exit(); });
        CRender::Init();
        CRender::SetScreenSpace(1);
        std::vector<Sx<DGraphic>> glyphs;
        for (U32 c = 0; c < 128; ++c)
            glyphs.push_back(testsprites::Frame(6, 10, 0xFFE0E0E0));
        font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
        PlatRawInput::SetSource(&source);
        (void)CInput::Init(1);
        PlatRawInput::ScriptedSource::Device mouse;
        mouse.type = 0;
        mouse.name = "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{bench}";
        const U32 handle = source.AddDevice(mouse);
        // A click into the box: the first press links the mouse, the second gives the focus.
        source.SetCursor(Box.left + 5, Box.top + 2);
        for (const U16 flags : {U16(1), U16(2), U16(1), U16(2)}) {
            (void)source.PushRecord(PlatRawInput::MakeMouseRecord(handle, flags, 0, 0, 0, false));
            CInput::Update();
        }
        text.assign(CEditText::MaxLength, 'm');
        for (std::size_t i = 0; i < text.size(); i += 7)
            text[i] = ' ';
        (void)Tick();
        model.caret = CEditText::MaxLength / 2;
    }
    S32 Tick()
    {
        CInput::Update();
        return model.HandleInput(text, font, Box.left, Box.top, Box.right, Box.bottom, Window, true,
                                 CEditText::ModeString, 0, 0, 0);
    }

    PlatRawInput::ScriptedSource source;
    QGEID font = NoQGEID;
    CEditText model;
    std::string text;
};

World& TheWorld()
{
    static World world;
    return world;
}

void EditTextWidthPeer(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(CRender::EditTextWidth(w.font, w.text));
}
BENCHMARK(EditTextWidthPeer);

void EditTick(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Tick());
    if (!w.model.HasFocus())
        state.SkipWithError("the box lost its focus");
}
BENCHMARK(EditTick);

void EditDraw(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        CRender::BeginFrame();
        QtmlRect clip = Window;
        w.model.Draw(clip, 0xFFFFFFFF, 0, false);
        benchmark::DoNotOptimize(CRender::RequestCount());
    }
    state.counters["requests"] = double(CRender::RequestCount());
}
BENCHMARK(EditDraw)->Unit(benchmark::kMicrosecond);
} // namespace
