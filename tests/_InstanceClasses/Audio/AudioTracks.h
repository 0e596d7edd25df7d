#pragma once
// Track data for the track, instance and facade suites: WAV files written to a temporary
// folder and the descriptions over them, as the group readers would make them.

#include "Support/TempFolder.h"
#include "Support/WavFile.h"
#include "_DataClasses/DAudioTrack.h"

#include <cmath>
#include <string>
#include <vector>

namespace AudioTest
{
// 16-bit stereo samples of a ramp starting at `first`: frame f holds f + first and -(f + first).
inline std::vector<S64> RampSamples(U32 frames, S64 first = 0, S64 step = 1)
{
    std::vector<S64> v;
    for (U32 f = 0; f < frames; ++f) {
        const S64 x = (first + S64(f) * step) % 32768;
        v.push_back(x);
        v.push_back(-x);
    }
    return v;
}

inline std::vector<S64> ConstantSamples(U32 frames, S64 value)
{
    return std::vector<S64>(2 * frames, value);
}

inline std::vector<S64> SineSamples(U32 frames, U32 rate, F64 hz, F64 level)
{
    std::vector<S64> v;
    for (U32 f = 0; f < frames; ++f) {
        const S64 x = std::llround(level * 32767 * std::sin(2 * M_PI * hz * f / rate));
        v.push_back(x);
        v.push_back(x);
    }
    return v;
}

// The float a 16-bit sample decodes to.
inline F32 Decoded(S64 sample) { return F32(F64(sample) / 32767.0); }

inline std::string WriteWav(const TempFolder& folder, const std::string& name, U32 rate,
                            const std::vector<S64>& samples)
{
    const std::vector<U08> bytes = wavfile::Wav({rate, 2, 16, 1}, samples);
    folder.Put(name, std::string(bytes.begin(), bytes.end()));
    return folder.File(name);
}

struct FileSpec
{
    std::string path;
    BIT whole = false; // a sound effect's file, decoded once
    BIT loop = false;
};

inline Sx<DAudioFile> MakeFile(const FileSpec& spec)
{
    Sx<DAudioFile> f(SITE_NEW DAudioFile());
    f->SetFlags((spec.whole ? AudioFileWhole : AudioFileMusic) | (spec.loop ? AudioFileLoop : 0));
    f->SetFormat(AudioFormatWav);
    f->SetSampleRate(48000);
    f->SetLoopStart(0);
    f->SetLoopEnd(AudioNoLoopEnd);
    f->SetLoopCrossfade(0);
    f->SetFileName(spec.path);
    return f;
}

inline Sx<DAudioTrack> MakeTrack(const std::vector<FileSpec>& files, U32 flags = 0, const std::string& name = "track")
{
    Sx<DAudioTrack> t(SITE_NEW DAudioTrack());
    t->SetName(name);
    t->SetAuthor(name + " author");
    t->SetFlags(flags);
    for (const FileSpec& spec : files) {
        Sx<DAudioDynamic> d(SITE_NEW DAudioDynamic());
        d->SetFile(MakeFile(spec));
        t->AddDynamic(d);
    }
    return t;
}
} // namespace AudioTest
