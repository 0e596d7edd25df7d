#pragma once
// The chunk lists of music (qms) and sound-effect (qss) files, read into a DAudioGroup. The two
// layouts differ only in the dynamic chunk: music has a dynamic name first and, for files that
// need a disk file, an extension and parts last; each type forces its own whole-decode bit.

#include "Fwk/CFileIO.h"
#include "_DataClasses/DAudioGroup.h"

#include <string>

enum class AudioGroupKind { Music, Sfx };

// `folder` is the group file's folder, put in front of the names of files on disk.
can_throw_t ReadAudioGroup(CFileIO& io, DAudioGroup& group, const std::string& folder, AudioGroupKind kind);
