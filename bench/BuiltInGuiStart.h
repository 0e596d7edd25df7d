#pragma once
// What the benchmarks of the built-in GUI share: the headless renderer at 1920 x 1080, a
// catalogue of an empty temporary folder (the built-in fonts only) and the program's markup from
// the built-in archive.

#include "Fwk/CResDataArchive.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include <allegro.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace benchgui
{
inline GuiScreen Screen() { return {1920, 1080, 0, false}; }

// The graphics library without a screen, the GUI's screen and the renderer.
inline void StartRenderer()
{
    (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
    set_color_depth(32);
    CRavenGUI::SetGuiScreenQuery(&Screen);
    CRender::Init();
}

// A new empty folder named for the benchmark, catalogued; the caller may remove it.
inline std::filesystem::path CatalogueEmptyFolder(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quilm-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CFileInfoManager::ScanAll(folder.string() + "/");
    return folder;
}

// The archive and the root markup; false when the markup does not load.
inline bool LoadBuiltInMarkup()
{
    CanThrowScope scope;
    const SResData archive = LoadInternalResource("FILES_RGUI_FOLDER").Value();
    CResDataArchive::Init(archive.data, archive.size);
    return !CRavenGUI::LoadRootMarkup(GetModuleFolder() + "RavenGUI\\rgui2.qtml");
}
} // namespace benchgui
