// libFuzzer target over markup loading and lexer pass 1: the input, cut at its first NUL byte,
// is a root file and one include in the GUI archive, beside a fixed well-formed include. Every
// input must end in loaded records or the loader's own error box, never in a sanitizer report.

#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Entry(std::vector<std::uint8_t>& block, const std::string& name, const std::string& data)
{
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8)
        block.push_back(std::uint8_t(data.size() >> shift));
    block.insert(block.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string root = input.substr(0, cut);
    const std::string include = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    // The archive keeps pointers into its block: it lives until the next input.
    static std::vector<std::uint8_t> block;
    block = {0, 0, 0, 3};
    Entry(block, "RavenGUI\\root.qtml", root);
    Entry(block, "RavenGUI\\inc.qtml", include);
    Entry(block, "RavenGUI\\ok.qtml", "<qtml>\r\n<a x=\"1\"/><src=\"inc.qtml\"/>\r\n</qtml>\r\n");
    CResDataArchive::Init(block.data(), block.size());

    ResetQtmlMarkup();
    const std::string base = GetModuleFolder() + "RavenGUI\\";
    const QtmlFileRun run = LoadQtmlFile(base, base + "root.qtml", 0);
    if (!run.Failed()) {
        (void)SpliceQtmlIncludes();
        // The spliced run must still lead from its first record to its last.
        LQtmlTagPool& pool = QtmlTagPool();
        U32 steps = 0;
        for (U32 at = run.first; at != run.last; at = pool.Find(at)->GetNextInStore().Index())
            if (pool.Find(at) == nullptr || ++steps > pool.Count())
                std::abort();
    }
    return 0;
}
