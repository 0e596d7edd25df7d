/*
 * Builds, copies and destroys audio file descriptions here, where CAudioBuffer is a complete type;
 * the header only forward-declares it.
 */
#include "_DataClasses/DAudioFile.h"

#include "_InstanceClasses/Audio/CAudioBuffer.h"

DAudioFile::DAudioFile() : buffer_(SITE_NEW CAudioBuffer()) {}

// Members are copied one by one, so a field added to the class needs its entry here too.
DAudioFile::DAudioFile(const DAudioFile& other)
    : image_(other.image_), buffer_(other.buffer_), buffered_(other.buffered_), dataLucid_(other.dataLucid_),
      fileName_(other.fileName_), extension_(other.extension_), flags_(other.flags_), format_(other.format_),
      sampleRate_(other.sampleRate_), loopStart_(other.loopStart_), loopEnd_(other.loopEnd_),
      loopCrossfade_(other.loopCrossfade_), parts_(other.parts_)
{
}

DAudioFile::~DAudioFile() = default;

Sx<CAudioBuffer> DAudioFile::GetBuffer() const { return buffer_; }
