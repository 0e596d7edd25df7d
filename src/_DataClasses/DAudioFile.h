#pragma once
// One audio file description of a music or sound-effect group: where the encoded bytes are,
// the codec, the loop points, and the decoded sample buffer that every play of a completely
// decoded file shares. Held through Sx by its dynamic; main thread only.

#include "Fwk/CFileIO.h"
#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioPart.h"

#include <string>
#include <vector>

class CAudioBuffer;

// Flag bits of an audio file.
constexpr U32 AudioFileEmbedded = 0x01;   // bytes in the embedded-audio file of the data LUCID
constexpr U32 AudioFileByPath = 0x02;     // with AudioFileOnDisk: the decoder opens the path itself
constexpr U32 AudioFileLoop = 0x04;
constexpr U32 AudioFileOnDisk = 0x08;     // the decoder needs a real file (extension and parts)
constexpr U32 AudioFileMusic = 0x10;
constexpr U32 AudioFileWhole = 0x20;      // decoded whole into the shared buffer once

// Codec numbers of an audio file.
constexpr U32 AudioFormatWav = 0;
constexpr U32 AudioFormatFlac = 1;
constexpr U32 AudioFormatOgg = 2;
constexpr U32 AudioFormatMp3 = 3;
constexpr U32 AudioFormatPlugin = 4;
// What a description holds before a reader sets it: no decoder exists for it, so a dynamic
// without its description chunk is refused at load instead of playing unset values.
constexpr U32 AudioFormatNone = 0xFFFFFFFF;
constexpr U32 AudioNoLoopEnd = 0x7FFFFFFF;

class DAudioFile
{
public:
    // Makes the description's own, empty sample buffer.
    DAudioFile();
    // Copies the image and every field; the copy shares the decoded buffer.
    DAudioFile(const DAudioFile& other);
    DAudioFile& operator=(const DAudioFile&) = delete;
    ~DAudioFile();

    void SetFlags(U32 flags) { flags_ = flags; }
    void SetFormat(U32 format) { format_ = format; }
    void SetSampleRate(U32 rate) { sampleRate_ = rate; }
    void SetLoopStart(U32 frame) { loopStart_ = frame; }
    void SetLoopEnd(U32 frame) { loopEnd_ = frame; }
    void SetLoopCrossfade(U32 frames) { loopCrossfade_ = frames; }
    void SetDataLucid(const LUCID& id) { dataLucid_ = id; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    void SetExtension(const std::string& extension) { extension_ = extension; }
    void SetBuffered(BIT buffered) { buffered_ = buffered; }
    void AddPart(const DAudioPart& part) { parts_.push_back(part); }
    void ClearParts() { parts_.clear(); }

    U32 GetFlags() const { return flags_; }
    U32 GetFormat() const { return format_; }
    U32 GetSampleRate() const { return sampleRate_; }
    U32 GetLoopStart() const { return loopStart_; }
    U32 GetLoopEnd() const { return loopEnd_; }
    U32 GetLoopCrossfade() const { return loopCrossfade_; }
    LUCID GetDataLucid() const { return dataLucid_; }
    std::string GetFileName() const { return fileName_; }
    std::string GetExtension() const { return extension_; }
    BIT IsBuffered() const { return buffered_; }
    U32 GetPartCount() const { return U32(parts_.size()); }
    DAudioPart GetPart(U32 i) const { return parts_.at(i); }
    Sx<CAudioBuffer> GetBuffer() const;
    CFileIO& GetFileIO() { return image_; }

private:
    CFileIO image_;
    Sx<CAudioBuffer> buffer_;
    BIT buffered_ = false;
    LUCID dataLucid_{};
    std::string fileName_;
    std::string extension_;
    U32 flags_ = 0;
    U32 format_ = AudioFormatNone;
    U32 sampleRate_ = 0;
    U32 loopStart_ = 0;
    U32 loopEnd_ = AudioNoLoopEnd;
    U32 loopCrossfade_ = 0;
    std::vector<DAudioPart> parts_;
};
