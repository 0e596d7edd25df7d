#pragma once
// One dynamic of a playing track: its audio file, its own ring at the file's rate from which
// the track takes audio, and the cursor into a completely decoded file. Owned by its track
// through Sx; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioDynamic.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioCursor.h"
#include "_InstanceClasses/Audio/CAudioFile.h"

class CAudioDynamic
{
public:
    CAudioDynamic();
    ~CAudioDynamic();
    CAudioDynamic(const CAudioDynamic&) = delete;
    CAudioDynamic& operator=(const CAudioDynamic&) = delete;

    // True on a reported failure.
    BIT Init(const Sx<DAudioDynamic>& data);
    BIT Load(U32 rate);
    void UnLoad();
    // Decodes `seconds` ahead and moves the decoded audio into this dynamic's buffer.
    void Update(F64 seconds);

    Sx<CAudioBuffer> GetBuffer() const { return buffer_; }
    U32 GetRate() const;
    BIT IsWholeFile() const;
    BIT IsFinished() const;
    void Rewind();
    // The file's buffer carries the dynamic's volume and fade.
    void SetVolume(F64 volume);
    void Fade(F64 target, U32 ticks);
    S32 GetFadeRemaining() const;
    // Updates that found the cursor ended.
    U32 GetEndCount() const { return endCount_; }
    const Sx<CAudioFile>& GetFile() const { return file_; }

private:
    Sx<CAudioBuffer> FileBuffer_() const;

    Sx<DAudioDynamic> data_;
    Sx<CAudioFile> file_;
    Sx<CAudioBuffer> buffer_;
    Sx<CAudioCursor> cursor_;
    U32 endCount_ = 0;
};
