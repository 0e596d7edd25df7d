// Markup lexing throughput: lexer pass 1 with record building over a generated 4 MB markup file,
// beside libxml2 parsing an XML document of the same size and element count into its tree.
// Target: the lexer at least as fast as libxml2 (ratio >= 1).

#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

namespace
{
constexpr std::size_t TargetSize = 4 << 20;

// Blocks of a window with a comment, a quoted label and a rectangle: three elements each.
std::string Markup(std::size_t& elements)
{
    std::string text = "<qtml>\r\n";
    elements = 0;
    for (U32 i = 0; text.size() < TargetSize; ++i) {
        const std::string n = std::to_string(i);
        text += "<win=$w" + n + " dw=512 dh=512>\r\n  // window " + n + "\r\n"
                "  <text=t" + n + " $text=\"Label " + n + "\" x=0 y=form.caption.text.vp color=form.caption.text font=T20 gpudl=1 />\r\n"
                "  <rect x=0 y=0 w=checkbox.size h=checkbox.size color=form.edge/>\r\n</win>\r\n";
        elements += 3;
    }
    return text + "</qtml>\r\n";
}

std::string Xml(std::size_t elements)
{
    std::string text = "<?xml version=\"1.0\"?>\n<qtml>\n";
    for (std::size_t i = 0; i < elements / 3; ++i) {
        const std::string n = std::to_string(i);
        text += "<win name=\"w" + n + "\" dw=\"512\" dh=\"512\">\n  <!-- window " + n + " -->\n"
                "  <text name=\"t" + n + "\" text=\"Label " + n + "\" x=\"0\" y=\"form.caption.text.vp\" color=\"form.caption.text\" font=\"T20\" gpudl=\"1\"/>\n"
                "  <rect x=\"0\" y=\"0\" w=\"checkbox.size\" h=\"checkbox.size\" color=\"form.edge\"/>\n</win>\n";
    }
    return text + "</qtml>\n";
}

void QtmlPass1(benchmark::State& state)
{
    std::size_t elements = 0;
    const std::string text = Markup(elements);
    for (auto _ : state) {
        state.PauseTiming();
        ResetQtmlMarkup();
        const U32 file = AddQtmlFileName("bench.qtml");
        state.ResumeTiming();
        QtmlFileRun run;
        if (CRavenGuiLexer1::RunPass1(text, file, run))
            state.SkipWithError("markup rejected");
        benchmark::DoNotOptimize(run);
    }
    state.SetBytesProcessed(S64(state.iterations()) * S64(text.size()));
    state.counters["elements"] = double(elements);
    ResetQtmlMarkup();
}
BENCHMARK(QtmlPass1)->Unit(benchmark::kMillisecond);

void Libxml2ReadMemory(benchmark::State& state)
{
    std::size_t elements = 0;
    (void)Markup(elements);
    const std::string text = Xml(elements);
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
        if (doc == nullptr)
            state.SkipWithError("xml rejected");
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(S64(state.iterations()) * S64(text.size()));
    state.counters["elements"] = double(elements);
}
BENCHMARK(Libxml2ReadMemory)->Unit(benchmark::kMillisecond);
} // namespace
