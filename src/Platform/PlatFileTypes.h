#pragma once
// The desktop's knowledge of file types, answered as the default values of the registry's
// classes root: ".ext" gives the type's class name (its MIME type), the class name gives its
// description, and "<class>\DefaultIcon" a PNG of the type from the icon theme as
// "<path>,0". Empty for anything the desktop does not know. On Linux this comes from
// shared-mime-info and the icon themes under the XDG data folders, read on every call.

#include "Main/Types/QTypes.h"

#include <string>

std::string PlatClassesRootValue(const std::string& keyPath);
