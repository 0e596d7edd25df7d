#pragma once
// The playable form of one audio file description: picks the streamer for its codec, gets the
// encoded bytes in place (embedded, external or a play-back file on disk) and either decodes
// the whole file once into the description's shared buffer (sound effects) or keeps the
// streamer open to decode a little ahead each tick (music). Owned by its dynamic; main thread.
//
// A streamed file keeps its own copy of the encoded bytes and its own buffer, so two open
// files of one description (one track loaded twice) never share a read position or read an
// image the other released. A buffered file decodes into the description's buffer, which every
// play of it shares.

#include "Fwk/CFileIO.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioFile.h"
#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"

class CAudioBuffer;

// The folder of play-back files, relative to the current folder (the program's folder once
// the program runs), and the prefix of the files in it.
constexpr const char* PlayBackFolder = "PlayBack";
constexpr const char* PlayBackPrefix = "PlayBack//";

class CAudioFile
{
public:
    CAudioFile();
    ~CAudioFile();
    CAudioFile(const CAudioFile&) = delete;
    CAudioFile& operator=(const CAudioFile&) = delete;

    // Takes the description; an open streamer is unloaded and dropped. Always false.
    BIT Init(const Sx<DAudioFile>& description);
    // Makes the file playable; a buffered file is converted to `rate`. True on failure.
    BIT Load(U32 rate);
    void UnLoad();
    // The streamer's Buff; 0 when no streamer is open (a decoded buffered file has none).
    INT Buff(F64 seconds);
    // The buffer the decoded samples are in: the description's for a buffered file, this
    // file's own for a streamed one.
    Sx<CAudioBuffer> GetBuffer();
    // A buffered file's stored rate; else the source rate of the open streamer, 0 without one.
    U32 GetRate();
    BIT IsWholeFile();
    BIT IsLooping();
    void Reset();
    // A play-once stream has reached its end; never for a buffered file.
    BIT IsFinished();
    // The encoded bytes a streamed file keeps in memory (a buffered file's samples are its
    // buffer's); 0 for a streamer reading its file by path.
    U64 GetImageBytes() const { return image_.Size(); }
    // Test seam: streamers made by every file so far.
    static U64 StreamersMade_();

private:
    U32 Flags_() const { return description_ ? description_->GetFlags() : 0; }
    CFileIO& Image_();
    void DropStreamer_();
    can_throw_tt<BIT> PlaceBytes_(std::string& path);

    Sx<DAudioFile> description_;
    Sx<IAudioStreamer> streamer_;
    CFileIO image_;
    Sx<CAudioBuffer> streamBuffer_;
};
