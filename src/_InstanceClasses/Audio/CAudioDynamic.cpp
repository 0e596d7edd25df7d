/*
 * Moves decoded audio from a file's buffer into a ring that belongs to this object alone. Init
 * must succeed before Load, since it creates the file, ring and cursor that Load configures. Each
 * Update then decodes ahead and either drains a stream's buffer or copies from a whole sound at
 * the cursor. Volume and fade act on the file's buffer, so they shape audio on its way into the
 * ring.
 */
#include "_InstanceClasses/Audio/CAudioDynamic.h"

#include "Fwk/CanThrow.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioCursor.h"
#include "_InstanceClasses/Audio/CAudioFile.h"

CAudioDynamic::CAudioDynamic() = default;

CAudioDynamic::~CAudioDynamic() = default;

BIT CAudioDynamic::Init(const Sx<DAudioDynamic>& data)
{
    data_ = data;
    Sx<CAudioFile> file(SITE_NEW CAudioFile());
    if (!data || file->Init(data->GetFile()))
        return ReportError("BIT CAudioDynamic::Init(Sx<DAudioDynamic>)", true, "Problem initalizing an audio file.");
    file_ = file;
    buffer_ = SITE_NEW CAudioBuffer();
    cursor_ = SITE_NEW CAudioCursor();
    endCount_ = 0;
    return false;
}

BIT CAudioDynamic::Load(U32 rate)
{
    if (!file_ || file_->Load(rate))
        return ReportError("BIT CAudioDynamic::Load(U32)", true, "Problem loading an audio file.");
    // The rate is read after the file loads because a stream has none until its streamer is open.
    // 65536 floats are 32768 stereo frames, about 0.68 seconds at 48000.
    buffer_->Setup(file_->GetRate(), 65536, false);
    cursor_->SetLooping(file_->IsLooping());
    return false;
}

void CAudioDynamic::UnLoad()
{
    if (file_)
        file_->UnLoad();
}

Sx<CAudioBuffer> CAudioDynamic::FileBuffer_() const { return file_ ? file_->GetBuffer() : Sx<CAudioBuffer>(); }

void CAudioDynamic::Update(F64 seconds)
{
    if (!file_)
        return;
    file_->Buff(seconds);
    const Sx<CAudioBuffer> source = FileBuffer_();
    if (!source)
        return;
    if (!file_->IsWholeFile()) {
        buffer_->SetRate(file_->GetRate());
        // A finished stream keeps the dynamic supplied with one tick of silence.
        source->Transfer(buffer_, file_->IsFinished() ? 1.0 / 60 : -1.0);
        return;
    }
    source->TransferCursor(buffer_, cursor_, seconds);
    // The ended flag stays set until Init makes a new cursor, so this counts updates, not endings:
    // three updates from the end onward add 3.
    if (cursor_->IsEnded())
        ++endCount_;
}

U32 CAudioDynamic::GetRate() const { return file_ ? file_->GetRate() : 0; }
BIT CAudioDynamic::IsWholeFile() const { return file_ && file_->IsWholeFile(); }
BIT CAudioDynamic::IsFinished() const { return file_ && file_->IsFinished(); }

void CAudioDynamic::Rewind()
{
    if (cursor_)
        cursor_->SetPosition(0);
    if (file_)
        file_->Reset();
}

void CAudioDynamic::SetVolume(F64 volume)
{
    // A whole file's buffer belongs to its description, so this volume reaches every play sharing
    // it.
    if (const Sx<CAudioBuffer> b = FileBuffer_())
        b->SetVolume(volume);
}

void CAudioDynamic::Fade(F64 target, U32 ticks)
{
    if (const Sx<CAudioBuffer> b = FileBuffer_())
        b->Fade(target, ticks);
}

S32 CAudioDynamic::GetFadeRemaining() const
{
    const Sx<CAudioBuffer> b = FileBuffer_();
    return b ? b->GetFadeRemaining() : 0;
}
