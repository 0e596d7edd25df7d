#pragma once
// Audio plug-in packs for the host and plug-in streamer tests: the two test plug-ins built beside
// the suite, packed into qap files by the container writer under the program's "AudioPlugins"
// folder, and catalogued; the capture slots set up around each test.

#include "Fwk/FilePaths.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fixtures
{
inline Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes TonePlugin() { return FileBytes(QAP_TONE_PLUGIN); }
inline Bytes NonePlugin() { return FileBytes(QAP_NONE_PLUGIN); }

// A qap pack: chunk 1 with the count, then each image as a blob and its name.
inline Bytes PluginPack(const LUCID& id, const std::vector<std::pair<std::string, Bytes>>& files)
{
    Bytes payload = Be32(U32(files.size()));
    for (const auto& [name, image] : files) {
        const Bytes blob = Blob(image);
        payload.insert(payload.end(), blob.begin(), blob.end());
        payload.insert(payload.end(), name.begin(), name.end());
        payload.push_back(0);
    }
    return GameFile(Spec(11, id, {Chunk(1, payload)}));
}

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        Clean();
        std::filesystem::create_directories(Packs());
        SetUpCaptureSlots();
    }
    void TearDown() override
    {
        ReleaseCaptureSlots();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        Clean();
    }
    static void Clean()
    {
        std::filesystem::remove_all(Program() / "AudioPlugins");
        std::filesystem::remove_all(Program() / "PlayBack");
    }

    static std::filesystem::path Program() { return GetModuleFolder(); }
    static std::filesystem::path Packs() { return Program() / "AudioPlugins"; }
    static std::filesystem::path PlayBack(U32 slot) { return Program() / "PlayBack" / std::string(1, "0123456789ABCDEF"[slot]); }

    void WritePack(const std::string& name, const LUCID& id, const std::vector<std::pair<std::string, Bytes>>& files)
    {
        const std::filesystem::path path = Packs() / name;
        std::filesystem::create_directories(path.parent_path());
        const Bytes bytes = PluginPack(id, files);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Catalogues the program folder's packs.
    void Scan() { CFileInfoManager::ScanAll(Packs().string() + "/"); }

    // A tone file: frequency, level, rate, channels, frames and the plug-in's start delay.
    std::string ToneFile(const std::string& name, const std::string& text)
    {
        const std::string path = scratch.File(name);
        std::ofstream(path) << text;
        return path;
    }

    TempFolder scratch{"quilm-tones"};
};
} // namespace fixtures
