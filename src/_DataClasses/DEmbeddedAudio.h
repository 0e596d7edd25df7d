#pragma once
// One encoded audio file carried inside a game file; the audio subsystem decodes it.

#include "_DataClasses/DByteImage.h"

class DEmbeddedAudio final : public DByteImage
{
};
