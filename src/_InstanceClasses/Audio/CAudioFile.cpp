#include "Fwk/FileTypeIds.h"
#include "_InstanceClasses/Audio/CAudioFile.h"

#include "Fwk/FilePaths.h"
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatWindow.h"
#include "_DataClasses/DEmbeddedAudio.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamMP3.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamQAP.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include <array>

namespace
{
constexpr INT EmbeddedAudioTable = 2;

using StreamerFactory = IAudioStreamer* (*)();

U64 StreamersMade = 0;

template <class Streamer>
IAudioStreamer* Make()
{
    ++StreamersMade;
    return SITE_NEW Streamer();
}

// The streamer of each codec number; a codec without a decoder here makes none.
constexpr std::array<StreamerFactory, 5> Streamers = {{
    &Make<CAudioStreamWAV>,   // 0 WAV
    &Make<CAudioStreamFLAC>,  // 1 FLAC
    &Make<CAudioStreamOGG>,   // 2 Ogg Vorbis
    &Make<CAudioStreamMP3>,   // 3 MP3
    &Make<CAudioStreamQAP>,   // 4 audio plug-in
}};

// A name that stays inside the play-back folder.
BIT IsPlainName(const std::string& name)
{
    return name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// The bytes of an embedded-audio file into `image`; false when the registry yields nothing.
BIT CopyEmbedded(const LUCID& id, CFileIO& image)
{
    const QGEID handle = CGameDataMaster::Load(id, FileType::Qas, EmbeddedAudioTable);
    const Sx<DEmbeddedAudio> audio = CGameDataMaster::Get<DEmbeddedAudio>(handle);
    if (!audio)
        return false;
    image.SetBytes(*audio->GetBytes());
    image.SetReadPos(0);
    (void)CGameDataMaster::Toss(handle);
    return true;
}

// Writes an embedded-audio file as a play-back file unless a file is there already.
can_throw_tt<BIT> WritePlayBackFile(const std::string& path, const LUCID& id)
{
    if (FileExists(path))
        return true;
    CreateFolder(PlayBackFolder);
    CFileIO temporary;
    if (!CopyEmbedded(id, temporary))
        return false;
    (void)temporary.Save(path);
    temporary.Close();
    return true;
}
} // namespace

CAudioFile::CAudioFile() = default;

CAudioFile::~CAudioFile()
{
    streamer_.Release();
    description_.Release();
}

CFileIO& CAudioFile::Image_() { return (Flags_() & AudioFileWhole) ? description_->GetFileIO() : image_; }

void CAudioFile::DropStreamer_()
{
    if (streamer_)
        (void)streamer_->UnLoad();
    streamer_.Release();
}

BIT CAudioFile::Init(const Sx<DAudioFile>& description)
{
    description_ = description;
    DropStreamer_();
    if (description_ && !(Flags_() & AudioFileWhole) && !streamBuffer_)
        streamBuffer_ = SITE_NEW CAudioBuffer();
    return false;
}

can_throw_tt<BIT> CAudioFile::PlaceBytes_(std::string& path)
{
    DAudioFile& d = *description_;
    const U32 flags = d.GetFlags();
    CFileIO& image = Image_();
    if (!(flags & AudioFileOnDisk)) {
        if (flags & AudioFileEmbedded)
            return CopyEmbedded(d.GetDataLucid(), image);
        (void)image.LoadRange_(d.GetFileName(), 0, 0xFFFFFFFF);
        return true;
    }
    if (flags & AudioFileWhole)
        return false;
    if (!(flags & AudioFileEmbedded)) {
        if (flags & AudioFileByPath)
            path = d.GetFileName();
        else
            (void)image.LoadRange_(d.GetFileName(), 0, 0xFFFFFFFF);
        return true;
    }
    for (U32 i = 0; i < d.GetPartCount(); ++i) {
        const std::string name = d.GetPart(i).GetName();
        if (name.empty() || !IsPlainName(name))
            return false;
    }
    if (!IsPlainName(d.GetExtension()))
        return false;
    for (U32 i = d.GetPartCount(); i-- > 0;) {
        const DAudioPart part = d.GetPart(i);
        if (!WritePlayBackFile(PlayBackPrefix + part.GetName(), part.GetLucid()))
            return false;
    }
    const std::string main = PlayBackPrefix + LUCIDToText(d.GetDataLucid()) + "." + d.GetExtension();
    if (!WritePlayBackFile(main, d.GetDataLucid()))
        return false;
    if (flags & AudioFileByPath)
        path = main;
    else
        (void)image.LoadRange_(main, 0, 0xFFFFFFFF);
    return true;
}

BIT CAudioFile::Load(U32 rate)
{
    if (!description_)
        return true;
    DAudioFile& d = *description_;
    const U32 flags = d.GetFlags();
    const BIT whole = flags & AudioFileWhole;
    if (whole && d.IsBuffered())
        return false;
    DropStreamer_();
    const U32 format = d.GetFormat();
    if (format == AudioFormatPlugin && whole)
        return true;
    if (format < Streamers.size() && Streamers[format] != nullptr)
        streamer_ = Streamers[format]();
    try {
        CanThrowScope scope;
        if (!streamer_)
            return true;
        std::string path;
        if (!PlaceBytes_(path))
            return true;
        if (streamer_->Load(path, &Image_(), GetBuffer(), d.GetLoopStart(), d.GetLoopEnd(), d.GetLoopCrossfade(), whole,
                            !(flags & AudioFileLoop)) != 0)
            return true;
        if (!whole)
            return false;
        // A whole sound decodes at once, however long the budget lets it be: the loading frames
        // keep coming meanwhile.
        const LoadingFrames::Scope decoding;
        const INT buffered = streamer_->Buff(0.0);
        if (buffered != 0 && buffered != 2)
            return ReportError("BIT CAudioFile::Load(U32)", true, "Problem buffering a sound effect.");
        if (buffered == 0)
            streamer_->Convert(rate);
        const Sx<CAudioBuffer> samples = GetBuffer();
        const BIT stopped = samples->GetRate() != rate && PlatWindow::CloseRequested();
        if (buffered == 2 || samples->IsRefused() || stopped) {
            // The budget has logged its refusal, or the program is closing: the load fails and
            // leaves the description undecoded, so a later load tries again once memory is free.
            samples->Setup(samples->GetRate(), 0, true);
            UnLoad();
            return true;
        }
        // The rate the samples are at: the converter refuses ratios beyond 256.
        d.SetSampleRate(GetBuffer()->GetRate());
        d.SetBuffered(true);
    } catch (exception&) {
        // The streamer and the file operations have reported, or the failure needs no report.
        return true;
    }
    UnLoad();
    return false;
}

void CAudioFile::UnLoad()
{
    DropStreamer_();
    if (!description_)
        return;
    try {
        CanThrowScope scope;
        Image_().Close();
        Image_().SetReadPos(0);
    } catch (exception&) {
        // Emptying an image cannot fail; the scope only satisfies the checked calls.
    }
}

INT CAudioFile::Buff(F64 seconds) { return streamer_ ? streamer_->Buff(seconds) : 0; }

Sx<CAudioBuffer> CAudioFile::GetBuffer()
{
    if (!description_)
        return {};
    return (Flags_() & AudioFileWhole) ? description_->GetBuffer() : streamBuffer_;
}

U32 CAudioFile::GetRate()
{
    if (Flags_() & AudioFileWhole)
        return description_->GetSampleRate();
    return streamer_ ? streamer_->GetRate() : 0;
}

BIT CAudioFile::IsWholeFile() { return Flags_() & AudioFileWhole; }

BIT CAudioFile::IsLooping() { return Flags_() & AudioFileLoop; }

void CAudioFile::Reset()
{
    if (streamer_)
        streamer_->Reset();
}

BIT CAudioFile::IsFinished() { return !(Flags_() & AudioFileWhole) && streamer_ && streamer_->IsFinished(); }

U64 CAudioFile::StreamersMade_() { return StreamersMade; }
