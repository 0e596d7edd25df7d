// The suite runs on an X server of its own: it clicks and types through XTest at screen
// positions, where a window of a suite running beside it on a shared server may lie. The
// program's start-up keeps its connections until the process ends, and the server with them.
#include "Support/PrivateXServerSuite.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new PrivateXServerUntilExit("1280x1024x24"));
} // namespace
