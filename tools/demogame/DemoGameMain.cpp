// Writes the demo game into "Games/Demo" of the program folder given (the current folder by
// default), unless its settings file is there already.
#include "ContainerWriter/PngWriter.h"
#include "demogame/DemoGame.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    if (std::filesystem::exists(std::filesystem::path(folder) / demogame::Folder / "demo.qgs"))
        return 0;
    levelbuilder::EnsureBitmapLibrary();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    if (!demogame::WriteDemo(folder))
        return 1;
    std::printf("demogame: wrote %s/%s\n", folder.c_str(), demogame::Folder);
    return 0;
}
