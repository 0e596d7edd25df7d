// Fuzzes the debugger's watch files: the input is a watch file's bytes. A file past the bounds
// (bytes or counted watches) gives no texts; otherwise the texts read are the file's texts in
// order, each free of 0 bytes and never more than the count; then each text is
// resolved against a small game and level (global, game and level variables, named objects),
// shown, and written back into what it names, as one refresh of the rows does.
#include "_DataClasses/DGameSettings.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelObject.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "___Game/CGameEngine.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
VariableDeclaration Variable(const char* name, U32 type)
{
    VariableDeclaration v;
    v.name = name;
    v.type = type;
    v.textValue = "t";
    return v;
}

BIT Prepare()
{
    // The objects' previews are bitmaps of the graphics library.
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    static DGameSettings settings;
    settings.globalVariables = {Variable("a", 0), Variable("name", 2)};
    settings.variables = {Variable("f", 1), Variable("speed", 1)};
    CGameEngine::SetGameSettings(&settings);
    const Sx<BLevel> level(SITE_NEW BLevel());
    level->variables = {Variable("other", 0), Variable("score", 0), Variable("x", 2)};
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelBaseBacking()));
    for (const char* name : {"Player", "1", "level"}) {
        level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelObject()));
        level->GetLayer(level->GetLayerCount() - 1)->SetName(name);
    }
    currentLevel = level;
    // Before the graphics library's own exit, which the level's bitmaps must not outlive.
    std::atexit([] {
        currentLevel.Release();
        currentObject.Release();
    });
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const BIT ready = Prepare();
    (void)ready;
    const auto texts = HGameDebugger::ParseWatchFile({data, size});
    const BIT refused = !HGameDebugger::WatchFileRefusal({data, size}).empty();
    if (refused != (size > HGameDebugger::WatchFileMaxBytes ||
                    (size >= 4 && data[0] < 0x80 &&
                     (std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 |
                      data[3]) > HGameDebugger::WatchFileMaxWatches)))
        std::abort();
    if (size < 4 || refused) {
        if (texts)
            std::abort();
        return 0;
    }
    if (!texts)
        std::abort();
    const std::int64_t count = std::int32_t(std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 |
                                            std::uint32_t(data[2]) << 8 | data[3]);
    if (std::int64_t(texts->size()) > (count < 0 ? 0 : count))
        std::abort();
    std::size_t at = 4;
    for (const std::string& text : *texts) {
        if (text.find('\0') != std::string::npos || at + text.size() >= size ||
            std::memcmp(data + at, text.data(), text.size()) != 0 || data[at + text.size()] != 0)
            std::abort();
        at += text.size() + 1;
    }
    for (const std::string& text : *texts) {
        const HGameDebugger::Watch watch = HGameDebugger::EvaluateWatch(text);
        if ((watch.address == nullptr) != (watch.kind == -1))
            std::abort();
        if (watch.address != nullptr) {
            const std::string shown = HGameDebugger::FormatWatch(watch);
            HGameDebugger::WriteWatch(watch, text);
            HGameDebugger::WriteWatch(watch, shown);
        }
    }
    return 0;
}
