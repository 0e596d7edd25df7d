// The colour picker's per-frame strip drawing (DrawColorPickerBars: six strips of 153 one-pixel
// columns with 459 HSV conversions, the alpha strip 310 columns wide as the built-in window lays
// it out) beside its peer, a loop that writes the same strip pixels row by row from a colour
// table computed once; target: ratio <= 3. The share of a 16.7 ms frame is reported beside.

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

void BM_DrawColorPickerBars(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        DrawColorPickerBars();
        benchmark::ClobberMemory();
    }
    state.counters["frame_share_%"] =
        benchmark::Counter(16.7e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawColorPickerBars);

// The lower bound: the strips' pixels from a table, no conversion and no line drawing.
void BM_PeerStripTable(benchmark::State& state)
{
    Prepare();
    DrawColorPickerBars();
    std::vector<std::vector<U32>> table;
    for (BITMAP* strip : pickerBarBitmaps) {
        const S32 width = strip == pickerBarBitmaps[U32(PickerBar::A)] ? AlphaWidth : strip->w;
        const U32* row = reinterpret_cast<const U32*>(strip->line[0]);
        table.emplace_back(row, row + width);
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
