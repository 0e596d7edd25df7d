#pragma once
// The images of the built-in GUI archive and the three PNG resources, drawn in code: flat colours,
// gradients and simple glyphs, with the frame counts the theme cuts them into.

#include "Main/Types/QTypes.h"

#include <map>
#include <string>
#include <vector>

using ResBytes = std::vector<U08>;

// PNG files by archive name ("RavenGUI\img\button.png").
std::map<std::string, ResBytes> GuiImages();

ResBytes TreeviewFolderPng(BIT open);
ResBytes SplashPng();
