#pragma once
// The records an audio plug-in and the engine exchange, in this platform's native ABI: a plug-in
// is an x86-64 ELF shared object, the window handle is the X window id and the library handle
// the dlopen handle. Members in their interface order; both sides keep record addresses.

#include <cstdint>

using QapWindow = unsigned long;   // the X window id of the main window

// The room the host gives the title of In_Module::GetFileInfo, as the interface documents it.
constexpr int QapTitleBytes = 2048;

// The output side, served by the engine: a plug-in writes its decoded PCM through it.
struct Out_Module
{
    int version;
    const char* description;
    std::intptr_t id;
    QapWindow hMainWindow;
    void* hDllInstance;
    void (*Config)(QapWindow parent);
    void (*About)(QapWindow parent);
    void (*Init)();
    void (*Quit)();
    // Returns the latency in ms.
    int (*Open)(int sampleRate, int channels, int bitsPerSample, int bufferLengthMs, int preBufferMs);
    void (*Close)();
    // 0 when the block was taken, 1 when it does not fit.
    int (*Write)(char* pcm, int length);
    // Bytes Write would take now.
    int (*CanWrite)();
    int (*IsPlaying)();
    // Returns the previous pause state.
    int (*Pause)(int pause);
    void (*SetVolume)(int volume);
    void (*SetPan)(int pan);
    void (*Flush)(int timeMs);
    int (*GetOutputTime)();
    int (*GetWrittenTime)();
};

// The input side, served by a plug-in: the record its entry point returns. The host calls the
// operations, reads the data members and places its callbacks, which the plug-in may call from
// threads of its own.
struct In_Module
{
    void (*Init)();
    void (*Quit)();
    // Starts decoding the file on a thread of the plug-in's own; -1 when it cannot.
    int (*Play)(const char* file);
    void (*Stop)();
    void (*Pause)();
    void (*UnPause)();
    int (*IsPaused)();
    int (*GetLength)();
    int (*GetOutputTime)();
    void (*SetOutputTime)(int ms);
    void (*SetVolume)(int volume);
    void (*SetPan)(int pan);
    int (*IsOurFile)(const char* file);
    void (*Config)(QapWindow parent);
    int (*InfoBox)(const char* file, QapWindow parent);
    // `title` has room for QapTitleBytes bytes, its NUL included.
    void (*GetFileInfo)(const char* file, char* title, int* lengthMs);

    const char* description;
    // NUL-ended pairs (extension list such as "mp3;mp2", description), ended by an empty text.
    const char* FileExtensions;
    int is_seekable;
    QapWindow hMainWindow;
    void* hDllInstance;
    Out_Module* outMod;

    void (*SAVSAInit)(int maxLatencyMs, int sampleRate);
    void (*SAVSADeInit)();
    void (*SAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timeMs);
    void (*VSAAddPCMData)(void* pcm, int channels, int bitsPerSample, int timeMs);
    void (*VSASetInfo)(int sampleRate, int channels);
    int (*SAGetMode)();
    int (*SAAdd)(void* data, int timeMs, int type);
    int (*VSAGetMode)(int* spectrumChannels, int* waveChannels);
    int (*VSAAdd)(void* data, int timeMs);
    int (*dsp_isactive)();
    int (*dsp_dosamples)(short* samples, int frames, int bitsPerSample, int channels, int sampleRate);
    // -1 leaves a value as it is.
    void (*SetInfo)(int bitrate, int sampleRate, int stereo, int synched);
    void (*EQSet)(int on, char* data, int preamp);
};

// The export every plug-in library provides: returns its input record, valid while the library
// stays loaded.
constexpr const char* QapEntryName = "winampGetInModule2";
using QapEntry = In_Module* (*)();
