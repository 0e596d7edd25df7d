#pragma once
// The records an audio plug-in and the engine exchange, in this platform's native ABI: a plug-in
// is an x86-64 ELF shared object, the window handle is the X window id and the library handle
// the dlopen handle. Members in their interface order; both sides keep record addresses.

#include <cstdint>

using QapWindow = unsigned long;   // the X window id of the main window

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
