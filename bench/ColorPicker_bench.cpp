// The colour picker's strip drawing after a colour change (DrawColorPickerBars: six strips of 153
// one-pixel columns with 459 HSV conversions); target: within 1 % of a 16.7 ms frame, as the
// share reported beside it says. Its peer, a loop that writes the same six strips row by row from
// a colour table computed once, is the lower bound of the writes alone: the ratio to it is the
// conversions' cost. The draw of a frame whose colour and alpha width are unchanged (it writes
// nothing) is reported with its share too.

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace
{
constexpr S32 AlphaWidth = 310;

// The picker's bitmaps and a colour that needs every conversion; its alpha strip as laid out.
void Prepare()
{
    static const BIT done = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        RegisterQtmlTagClasses();
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1("<qtml>\n<win=$color_picker dw=333 dh=188>\n<$A>\n<bmp=bmp x=0 y=0 w=310 h=11 />\n"
                                        "</$A>\n</win>\n</qtml>\n",
                                        AddQtmlFileName("RavenGUI\\picker.qtml"), run);
        (void)RunQtmlPass2(run);
        CRavenGUI::FindTag("color_picker.A.bmp")->rect = {0, 0, AlphaWidth, 11};
        CreateColorPicker();
        pickerColor = 0xFF3366CC;
        return true;
    }();
    (void)done;
}

void FrameShare(benchmark::State& state)
{
    state.counters["frame_share_%"] =
        benchmark::Counter(16.7e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Two colours that each need every conversion, taken in turn: every call redraws the six strips.
void BM_DrawColorPickerBars(benchmark::State& state)
{
    Prepare();
    constexpr U32 Colours[2] = {0xFF3366CC, 0xFFCC6633};
    U32 turn = 0;
    for (auto _ : state) {
        pickerColor = Colours[turn ^= 1];
        DrawColorPickerBars();
        benchmark::ClobberMemory();
    }
    FrameShare(state);
}
BENCHMARK(BM_DrawColorPickerBars);

void BM_DrawColorPickerBarsUnchanged(benchmark::State& state)
{
    Prepare();
    DrawColorPickerBars();
    for (auto _ : state) {
        DrawColorPickerBars();
        benchmark::ClobberMemory();
    }
    FrameShare(state);
}
BENCHMARK(BM_DrawColorPickerBarsUnchanged);

// The lower bound: the six strips' pixels from a table, no conversion and no line drawing.
void BM_PeerStripTable(benchmark::State& state)
{
    Prepare();
    DrawColorPickerBars();
    std::vector<std::vector<U32>> table;
    for (BITMAP* strip : pickerBarBitmaps) {
        if (strip == pickerBarBitmaps[U32(PickerBar::A)])
            continue;
        const U32* row = reinterpret_cast<const U32*>(strip->line[0]);
        table.emplace_back(row, row + strip->w);
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < table.size(); ++k) {
            BITMAP* strip = pickerBarBitmaps[k];
            for (S32 y = 0; y < strip->h; ++y) {
                U32* row = reinterpret_cast<U32*>(strip->line[y]);
                for (std::size_t x = 0; x < table[k].size(); ++x)
                    row[x] = table[k][x];
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PeerStripTable);
} // namespace
