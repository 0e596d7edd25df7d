// The platform's raw-input source.
#include "Platform/PlatRawInput.h"

namespace PlatRawInput
{
Source& PlatformSource()
{
    static ScriptedSource source;
    return source;
}
} // namespace PlatRawInput
