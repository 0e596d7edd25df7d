/*
 * Finds a native plug-in that claims a file, loads it and forwards playback calls to it.
 * SetUpOutput comes first, because PreparePlugins attaches an output only if one is already bound;
 * PreparePlugins then unpacks one pack after another into the slot's folder until a library claims
 * the file. From then on most calls go through Ready_ to current_ and report an error when nothing
 * is prepared. The stream information lives in file-wide atomics that all hosts share.
 */
#include "Fwk/FileTypeIds.h"
#include "_InstanceClasses/AudioHandlers/CAudioPluginHost.h"

#include "Fwk/FilePaths.h"
#include "Fwk/FileTree.h"
#include "Fwk/GameCodeConsent.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatFileIO.h"
#include "Platform/PlatFolderList.h"
#include "Platform/PlatSharedLibrary.h"
#include "_DataClasses/DAudioPlugin.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include <atomic>
#include <cstring>

namespace
{
constexpr const char* Caption = "QAP Error_!!";
constexpr const char* NotReady = "Plugins not ready. Call PreparePlugins first!";
constexpr const char* BadIndex = "plugin_index out of bounds";

// Written by plug-ins from their own threads, read by the main thread as found.
std::atomic<S32> infoBitrate{0};
std::atomic<S32> infoSampleRate{0};
std::atomic<S32> infoStereo{0};
std::atomic<S32> infoSynched{0};

void ReportPluginError(const std::string& text) { ErrorMessageBox(text, Caption); }

// No visualisation and no sound-processing stage is offered to plug-ins.
void SaVsaInit(int, int) {}
void SaVsaDeInit() {}
void AddPcmData(void*, int, int, int) {}
void VsaSetInfo(int, int) {}
int SaGetMode() { return 0; }
int SaAdd(void*, int, int) { return 0; }
int VsaGetMode(int*, int*) { return 0; }
int VsaAdd(void*, int) { return 0; }
int DspIsActive() { return 0; }
int DspDoSamples(short*, int, int, int, int) { return 0; }

// A value of -1 means unchanged: SetInfo(-1, 44100, -1, -1) updates the sample rate alone.
void SetInfo(int bitrate, int sampleRate, int stereo, int synched)
{
    if (bitrate != -1)
        infoBitrate = bitrate;
    if (sampleRate != -1)
        infoSampleRate = sampleRate;
    if (stereo != -1)
        infoStereo = stereo;
    if (synched != -1)
        infoSynched = synched;
}

// Path parts are upper-cased before the comparison, so the extension must be passed in capitals.
// With "DLL", in_flac.dll passes and out_wave.dll does not.
BIT HasNameAndExtension(const std::string& path, const char* extension)
{
    return ToUpper(GetFileExtension(path)) == extension && ToUpper(GetFileNamePart(path)).starts_with("IN_");
}

// Plug-ins may leave a description null, and building a std::string from null is undefined.
std::string Text(const char* text) { return text ? text : ""; }
} // namespace

// The modulo keeps any slot number below CaptureSlotCount, so two numbers that far apart share a
// slot and its folder.
CAudioPluginHost::CAudioPluginHost(U32 slot) : slot_(slot % CaptureSlotCount)
{
    // These are shared, so creating a host also clears what the plug-ins of other hosts have
    // reported.
    infoBitrate = infoSampleRate = infoStereo = infoSynched = 0;
}

CAudioPluginHost::~CAudioPluginHost()
{
    UnloadOutputs();
    UnloadInputs();
}

S32 CAudioPluginHost::GetInfoBitrate() { return infoBitrate; }
S32 CAudioPluginHost::GetInfoSampleRate() { return infoSampleRate; }
S32 CAudioPluginHost::GetInfoStereo() { return infoStereo; }
S32 CAudioPluginHost::GetInfoSynched() { return infoSynched; }

std::string CAudioPluginHost::PlayBackFolder() const
{
    return GetModuleFolder() + PluginPlayBackFolder + IntToHexText(slot_, 1) + "/";
}

INT CAudioPluginHost::SetUpOutput()
{
    // The previous output quits first, so the list never holds more than one and a success returns
    // 1.
    if (!outputs_.empty())
        UnloadOutputs();
    // A plug-in prepared earlier may still point to the old output, so PreparePlugins has to run
    // again before playback calls are accepted.
    ready_ = false;
    Out_Module* output = BuildOutputModule(slot_);
    if (output == nullptr)
        return 0;
    // The record comes from BuildOutputModule and not from a library opened here, so there is no
    // handle to keep.
    output->hDllInstance = nullptr;
    output->hMainWindow = 0;
    output->Init();
    outputs_.push_back(output);
    return INT(outputs_.size());
}

// On success the module joins inputs_ and its library stays open until UnloadInputs; on any
// failure the library is closed again and the list is unchanged.
BIT CAudioPluginHost::LoadPlugin_(const std::string& path)
{
    void* library = PlatOpenLibrary(path);
    if (library == nullptr)
        return false;
    // A missing export and an entry function that returns null end the same way, with the library
    // closed.
    const auto entry = reinterpret_cast<QapEntry>(PlatLibraryExport(library, QapEntryName));
    In_Module* module = entry ? entry() : nullptr;
    if (module == nullptr) {
        PlatCloseLibrary(library);
        return false;
    }
    module->hMainWindow = 0;
    // UnloadInputs takes the handle from here to close the library.
    module->hDllInstance = library;
    // The callbacks are filled in before Init runs, so the plug-in can already call them from
    // there. Stages that are not offered get functions that do nothing instead of null pointers.
    module->SAVSAInit = &SaVsaInit;
    module->SAVSADeInit = &SaVsaDeInit;
    module->SAAddPCMData = &AddPcmData;
    module->VSAAddPCMData = &AddPcmData;
    module->VSASetInfo = &VsaSetInfo;
    module->SAGetMode = &SaGetMode;
    module->SAAdd = &SaAdd;
    module->VSAGetMode = &VsaGetMode;
    module->VSAAdd = &VsaAdd;
    module->dsp_isactive = &DspIsActive;
    module->dsp_dosamples = &DspDoSamples;
    module->SetInfo = &::SetInfo;
    if (module->Init)
        module->Init();
    inputs_.push_back(module);
    return true;
}

BIT CAudioPluginHost::PluginClaimsFile(const std::string& file, const In_Module& module)
{
    // A module without an extension list claims no file.
    if (module.FileExtensions == nullptr)
        return false;
    const std::string extension = ToUpper(GetFileExtension(file));
    // Pairs of NUL-ended texts (extension list, description), ended by an empty list.
    for (const char* at = module.FileExtensions; *at != '\0';) {
        const std::string list = ToUpper(at);
        at += list.size() + 1;
        if (list.find(extension) != std::string::npos)
            return true;
        at += std::strlen(at) + 1;
    }
    return false;
}

void CAudioPluginHost::EmptyPlayBackFolder_() const
{
    // Deleting and recreating the folder removes what an earlier pack left, so a listing made
    // after SavePlugins does not pick up old libraries.
    DeleteFolderTree(PlayBackFolder());
    CreateFolderPath(PlayBackFolder());
}

INT CAudioPluginHost::PreparePlugins(const std::string& file, QapWindow window)
{
    // Returns before anything is touched, so a plug-in prepared earlier stays ready.
    if (file.empty())
        return 0;
    ready_ = false;
    const std::string folder = PlayBackFolder();
    EmptyPlayBackFolder_();
    std::vector<std::string> packs;
    // Listed as the catalogue lists, so each path is the catalogue's own.
    (void)PlatListFilesRecursive(GetModuleFolder() + PluginPackFolder, packs);
    for (const std::string& pack : packs) {
        if (!HasNameAndExtension(pack, "QAP"))
            continue;
        // Asked before the pack is loaded or written out, so refused code never reaches the
        // play-back folder. The search goes on with the next pack.
        if (!MayRunGameCode({GameCodeFileOf(pack)})) {
            LogLine("The audio plug-in pack \"" + LogQuoted(pack) +
                    "\" is program code of the game, which the user did not allow to run: it is not loaded.");
            continue;
        }
        const Sx<DAudioPlugin> plugins =
            CGameDataMaster::Get<DAudioPlugin>(CGameDataMaster::Load(checked_string(pack), FileType::Qap, 0));
        if (!plugins)
            continue;
        (void)plugins->SavePlugins(folder);
        std::vector<std::string> names;
        ListFiles(folder, names);
        for (const std::string& name : names) {
            // The name is tested first, so files that are not input libraries are never opened.
            if (!HasNameAndExtension(name, "DLL") || !LoadPlugin_(folder + name))
                continue;
            // The front entry is the library just loaded only if inputs_ was empty on entry, so
            // call UnloadInputs before preparing another file.
            In_Module& module = *inputs_.front();
            if (PluginClaimsFile(file, module)) {
                current_ = &module;
                module.hMainWindow = window;
                // Without a bound output, outMod keeps whatever the plug-in put there, which is
                // why the output calls below test it for null.
                if (!outputs_.empty()) {
                    outputs_.front()->hMainWindow = window;
                    module.outMod = outputs_.front();
                }
                ready_ = true;
                // The folder is left as it is, since the loaded library came from there.
                return 1;
            }
            // One candidate per pack: its first input library that loads.
            UnloadInputs();
            // The remaining names now refer to deleted files, so LoadPlugin_ fails for each and
            // the loop runs out without a second candidate.
            EmptyPlayBackFolder_();
        }
    }
    return 0;
}

BIT CAudioPluginHost::Ready_()
{
    // Both are tested because SetUpOutput and UnloadOutputs clear ready_ but leave current_ set.
    if (!ready_ || current_ == nullptr)
        ReportPluginError(NotReady);
    return ready_ && current_ != nullptr;
}

INT CAudioPluginHost::Play(const std::string& file)
{
    if (!Ready_())
        return 1;
    // Only a regular file: a FIFO or a device would block the plug-in or never end.
    if (PlatFileSize(file) < 0) {
        ReportPluginError("Can't open file.");
        return -1;
    }
    // A plug-in without a Play function gives -1, the same result as a file that does not open.
    return current_->Play ? current_->Play(file.c_str()) : -1;
}

void CAudioPluginHost::Stop()
{
    // The forwarding calls share this pattern: Ready_ reports and stops the call if nothing is
    // prepared, and a function the plug-in left null is skipped silently.
    if (Ready_() && current_->Stop)
        current_->Stop();
}

void CAudioPluginHost::Pause()
{
    if (Ready_() && current_->Pause)
        current_->Pause();
}

void CAudioPluginHost::UnPause()
{
    if (Ready_() && current_->UnPause)
        current_->UnPause();
}

BIT CAudioPluginHost::IsPaused() { return Ready_() && current_->IsPaused && current_->IsPaused() != 0; }

// 0 can mean not ready, no such function or a true length of zero; only the first is reported.
INT CAudioPluginHost::GetLength() { return Ready_() && current_->GetLength ? current_->GetLength() : 0; }

INT CAudioPluginHost::GetOutputTime() { return Ready_() && current_->GetOutputTime ? current_->GetOutputTime() : 0; }

void CAudioPluginHost::SetOutputTime(INT ms)
{
    if (Ready_() && current_->SetOutputTime)
        current_->SetOutputTime(ms);
}

void CAudioPluginHost::SetVolume(INT volume)
{
    if (Ready_() && current_->SetVolume)
        current_->SetVolume(volume);
}

void CAudioPluginHost::SetPan(INT pan)
{
    if (Ready_() && current_->SetPan)
        current_->SetPan(pan);
}

BIT CAudioPluginHost::IsOutputPlaying()
{
    // Asks the output that the plug-in itself holds, which need not be the one in outputs_.
    return Ready_() && current_->outMod && current_->outMod->IsPlaying && current_->outMod->IsPlaying() != 0;
}

BIT CAudioPluginHost::IsSeekable() { return Ready_() && current_->is_seekable != 0; }

BIT CAudioPluginHost::IsOurFile(const std::string& file)
{
    return Ready_() && current_->IsOurFile && current_->IsOurFile(file.c_str()) != 0;
}

void CAudioPluginHost::Config(QapWindow window)
{
    if (Ready_() && current_->Config)
        current_->Config(window);
}

void CAudioPluginHost::ConfigPlugin(QapWindow window, INT pluginIndex)
{
    if (!Ready_())
        return;
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. With one
    // module loaded, 0 is the only valid index.
    if (pluginIndex < 0 || U64(pluginIndex) >= inputs_.size())
        return ReportPluginError(BadIndex);
    if (inputs_[pluginIndex]->Config)
        inputs_[pluginIndex]->Config(window);
}

void CAudioPluginHost::ConfigOutput(QapWindow window)
{
    if (Ready_() && current_->outMod && current_->outMod->Config)
        current_->outMod->Config(window);
}

std::string CAudioPluginHost::GetDescription() { return Ready_() ? Text(current_->description) : ""; }

std::string CAudioPluginHost::GetPluginDescription(INT pluginIndex)
{
    if (!Ready_())
        return "";
    if (pluginIndex < 0 || U64(pluginIndex) >= inputs_.size()) {
        ReportPluginError(BadIndex);
        return "";
    }
    return Text(inputs_[pluginIndex]->description);
}

std::string CAudioPluginHost::GetOutputDescription()
{
    return Ready_() && current_->outMod ? Text(current_->outMod->description) : "";
}

std::string CAudioPluginHost::GetOutputDescriptionAt(INT pluginIndex)
{
    if (!Ready_())
        return "";
    // Here the index selects from outputs_, not from the input modules.
    if (pluginIndex < 0 || U64(pluginIndex) >= outputs_.size()) {
        ReportPluginError(BadIndex);
        return "";
    }
    return Text(outputs_[pluginIndex]->description);
}

INT CAudioPluginHost::InfoBox(const std::string& file, QapWindow window)
{
    // Needs a loaded input library but not ready_, so this still works after UnloadOutputs.
    if (inputs_.empty()) {
        ReportPluginError("Load input plugin first");
        return 0;
    }
    for (In_Module* module : inputs_)
        if (PluginClaimsFile(file, *module))
            return module->InfoBox ? module->InfoBox(file.c_str(), window) : 0;
    ReportPluginError("Can't find plugin for this file.");
    return 0;
}

BIT CAudioPluginHost::GetFileInfo(const std::string& file, std::string& title, INT& lengthMs)
{
    title.clear();
    lengthMs = 0;
    if (inputs_.empty()) {
        ReportPluginError("Load input plugin first");
        return false;
    }
    for (In_Module* module : inputs_)
        if (PluginClaimsFile(file, *module)) {
            // Zero-filled, so a plug-in that writes nothing, or has no GetFileInfo, yields an
            // empty title and length 0, and the call still returns true.
            std::vector<char> buffer(QapTitleBytes, '\0');
            int length = 0;
            if (module->GetFileInfo)
                module->GetFileInfo(file.c_str(), buffer.data(), &length);
            buffer.back() = '\0';   // a plug-in that filled every byte still ends here
            title = buffer.data();
            lengthMs = length;
            return true;
        }
    ReportPluginError("Can't find plugin for this file.");
    return false;
}

void CAudioPluginHost::UnloadInputs()
{
    for (In_Module* module : inputs_) {
        // Read before Quit and closed last: the module record may live inside the library, so it
        // must not be touched once that is closed.
        void* library = module->hDllInstance;
        if (module->Quit)
            module->Quit();
        PlatCloseLibrary(library);
    }
    // The pointers are dead once their libraries are closed, so the list and current_ are cleared
    // together.
    inputs_.clear();
    current_ = nullptr;
    ready_ = false;
}

void CAudioPluginHost::UnloadOutputs()
{
    // The records are told to quit but not freed here; the list only borrows them from
    // BuildOutputModule.
    for (Out_Module* output : outputs_)
        if (output->Quit)
            output->Quit();
    outputs_.clear();
    // Input libraries stay loaded, but playback calls are refused until PreparePlugins succeeds
    // again.
    ready_ = false;
}
