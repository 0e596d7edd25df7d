// A test audio plug-in: claims files with the extension "tone", whose text gives
// "<frequency> <level> <rate> <channels> <frames> <start delay in ms>", and plays that sine on a
// thread of its own through its output record, 16-bit, as a real decoder would: open, wait for
// room, write blocks, close on Stop.
#include "_InstanceClasses/AudioHandlers/QapModules.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
// The host and the player thread share this one record. The code here fills in the functions but
// only reads outMod, which must be set before Play starts the thread.
In_Module module;
std::thread player;
std::atomic<bool> stopping{false};

struct Tone
{
    double frequency = 440, level = 0.5;
    int rate = 48000, channels = 2, frames = 48000, delayMs = 0;
};

// Takes the tone by value, so the thread keeps no reference to Play's locals.
void Run(Tone tone)
{
    // Sleeps in 1 ms slices so that a stop request during the delay is noticed promptly.
    if (tone.delayMs > 0)
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tone.delayMs);
             std::chrono::steady_clock::now() < until && !stopping;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (stopping)
        return;
    module.outMod->Open(tone.rate, tone.channels, 16, 0, 0);
    std::vector<char> block;
    for (int sent = 0; sent < tone.frames && !stopping;) {
        const int n = std::min(576, tone.frames - sent);
        const int bytes = n * tone.channels * 2;
        // Waits until the whole block fits: 576 stereo frames need 576 * 2 * 2 = 2304 bytes.
        if (module.outMod->CanWrite() < bytes) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        block.clear();
        for (int i = 0; i < n; ++i) {
            // The phase comes from the absolute frame index, so the sine runs on unbroken across
            // blocks.
            const auto v = std::int16_t(std::lround(32767 * tone.level *
                                                    std::sin(2 * M_PI * tone.frequency * (sent + i) / tone.rate)));
            for (int c = 0; c < tone.channels; ++c)
                block.push_back(char(v & 0xFF)), block.push_back(char((v >> 8) & 0xFF));
        }
        // Only an accepted block advances the position; a refused one is built again from the same
        // frame.
        if (module.outMod->Write(block.data(), bytes) == 0)
            sent += n;
        (void)module.outMod->GetWrittenTime();
    }
}

void StopPlayer()
{
    // The flag is cleared only after the join; cleared earlier, the thread could miss it and play
    // on.
    stopping = true;
    if (player.joinable())
        player.join();
    stopping = false;
}

void Init() {}
void Quit() { StopPlayer(); }

int Play(const char* file)
{
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // previous player is joined first.
    StopPlayer();
    std::ifstream in(file);
    Tone tone;
    // All six values must parse; otherwise no thread starts.
    if (!(in >> tone.frequency >> tone.level >> tone.rate >> tone.channels >> tone.frames >> tone.delayMs))
        return -1;
    if (module.SetInfo)
        module.SetInfo(-1, tone.rate, tone.channels == 2, -1);
    player = std::thread(Run, tone);
    return 0;
}

void Stop()
{
    // Joining before Close ensures that the thread cannot write to a closed output.
    StopPlayer();
    if (module.outMod)
        module.outMod->Close();
}

int IsOurFile(const char*) { return 0; }
int Zero() { return 0; }
void Nothing() {}
void TakeInt(int) {}
void TakeWindow(QapWindow) {}
int InfoBox(const char*, QapWindow) { return 7; }
// A file whose name begins with "long" gets a title that fills all the room the interface gives.
void GetFileInfo(const char* file, char* title, int* length)
{
    // The title takes QapTitleBytes - 1 characters plus the terminator.
    if (std::string_view(file).starts_with("long"))
        std::snprintf(title, QapTitleBytes, "%s", std::string(QapTitleBytes - 1, 't').c_str());
    else
        std::snprintf(title, QapTitleBytes, "a tone");
    *length = 1000;
}
} // namespace

extern "C" __attribute__((visibility("default"))) In_Module* winampGetInModule2()
{
    module.Init = &Init;
    module.Quit = &Quit;
    module.Play = &Play;
    module.Stop = &Stop;
    module.Pause = &Nothing;
    module.UnPause = &Nothing;
    module.IsPaused = &Zero;
    module.GetLength = &Zero;
    module.GetOutputTime = &Zero;
    module.SetOutputTime = &TakeInt;
    module.SetVolume = &TakeInt;
    module.SetPan = &TakeInt;
    module.IsOurFile = &IsOurFile;
    module.Config = &TakeWindow;
    module.InfoBox = &InfoBox;
    module.GetFileInfo = &GetFileInfo;
    module.description = QAP_TEST_CLAIMS_TONE ? "Test tone player" : "Test player of nothing";
    // The literal's own terminator follows the written \0, so the extension and description pair
    // ends in two zero bytes.
    module.FileExtensions = QAP_TEST_CLAIMS_TONE ? "tone\0Tone files\0" : "";
    return &module;
}
