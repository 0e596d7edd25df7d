// The X11 suite runs on an X server of its own: its boxes are clicked through XTest at their
// place on the screen, where a window of a suite running beside it on a shared server may lie.
// The platform's own connections live until the process ends, and the server with them.
#include "Support/PrivateXServerSuite.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new PrivateXServerUntilExit("1280x1024x24"));
} // namespace
