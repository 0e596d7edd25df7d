// Writes the demo game into "Games/Demo" of the program folder given (the current folder by
// default), unless every one of its files is there already as this tool writes it.
#include "ContainerWriter/PngWriter.h"
#include "demogame/DemoGame.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    levelbuilder::EnsureBitmapLibrary();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    BIT current = true;
    for (const auto& [name, bytes] : demogame::DemoFiles()) {
        std::ifstream in(std::filesystem::path(folder) / demogame::Folder / name, std::ios::binary);
        const std::vector<char> held{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        current = current && in.is_open() && std::equal(held.begin(), held.end(), bytes.begin(), bytes.end(),
                                                         [](char a, U08 b) { return U08(a) == b; });
    }
    if (current)
        return 0;
    if (!demogame::WriteDemo(folder))
        return 1;
    std::printf("demogame: wrote %s/%s\n", folder.c_str(), demogame::Folder);
    return 0;
}
