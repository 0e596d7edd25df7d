#pragma once
// The host of one open plug-in stream: finds a plug-in pack whose input library claims a file,
// writes the pack into the slot's own play-back folder, loads the claiming library there, binds
// it to the slot's output record and drives it. Owned by the plug-in stream layer; main thread
// (plug-ins call its callbacks from their own threads).
//
// Plug-in packs hold native code that runs inside the engine: a pack is a game file like any
// other, so a game's plug-ins are as trusted as the game.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/AudioHandlers/QapModules.h"

#include <string>
#include <vector>

// Below the program's folder, with this platform's separator, as the catalogue spells its paths.
constexpr const char* PluginPackFolder = "AudioPlugins/";
constexpr const char* PluginPlayBackFolder = "PlayBack/";

class CAudioPluginHost
{
public:
    explicit CAudioPluginHost(U32 slot);
    ~CAudioPluginHost();
    CAudioPluginHost(const CAudioPluginHost&) = delete;
    CAudioPluginHost& operator=(const CAudioPluginHost&) = delete;

    // Binds the slot's output record; the number of bound outputs (1), or 0 without slots.
    INT SetUpOutput();
    // 1 when a plug-in claims the file and is loaded and bound; 0 otherwise.
    INT PreparePlugins(const std::string& file, QapWindow window);
    // The plug-in's own result; -1 when the file does not open as a regular file; 1 when not ready.
    INT Play(const std::string& file);
    void Stop();
    void Pause();
    void UnPause();
    BIT IsPaused();
    INT GetLength();
    INT GetOutputTime();
    void SetOutputTime(INT ms);
    void SetVolume(INT volume);
    void SetPan(INT pan);
    BIT IsOutputPlaying();
    BIT IsSeekable();
    BIT IsOurFile(const std::string& file);
    void Config(QapWindow window);
    void ConfigPlugin(QapWindow window, INT pluginIndex);
    void ConfigOutput(QapWindow window);
    std::string GetDescription();
    std::string GetPluginDescription(INT pluginIndex);
    std::string GetOutputDescription();
    std::string GetOutputDescriptionAt(INT pluginIndex);
    INT InfoBox(const std::string& file, QapWindow window);
    BIT GetFileInfo(const std::string& file, std::string& title, INT& lengthMs);
    void UnloadInputs();
    void UnloadOutputs();

    U32 GetSlot() const { return slot_; }
    // The folder this host writes its pack into: program folder + "PlayBack/" + slot digit + "/".
    std::string PlayBackFolder() const;

    // The stream information plug-ins report through SetInfo, shared by all hosts.
    static S32 GetInfoBitrate();
    static S32 GetInfoSampleRate();
    static S32 GetInfoStereo();
    static S32 GetInfoSynched();

    // The extension match: the file's upper-cased extension anywhere inside one of the module's
    // upper-cased extension lists.
    static BIT PluginClaimsFile(const std::string& file, const In_Module& module);

private:
    BIT LoadPlugin_(const std::string& path);
    // False, after the report, when no plug-in is ready.
    BIT Ready_();
    void EmptyPlayBackFolder_() const;

    U32 slot_;
    In_Module* current_ = nullptr;
    std::vector<Out_Module*> outputs_;
    std::vector<In_Module*> inputs_;
    BIT ready_ = false;
};
