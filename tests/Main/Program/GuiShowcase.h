#pragma once
// Test markup for the real program that shows the drawing tag classes (a frame of theme images
// laid out by a table, a caption text, a docked strip of labels, shapes and a track), and the
// picture it must give, composed by the test from the same images and glyphs. Apart from the
// program tests because the graphics library's names clash with Xlib's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace showcase
{
// The main window's size; it opens centred on the 800 x 600 screen assumed at start-up.
constexpr int Width = 512;
constexpr int Height = 512;
constexpr int Left = (800 - Width) / 2;
constexpr int Top = (600 - Height) / 2;

// Writes RavenGUI/rgui2.qtml and the images it names into the program folder.
void Write(const std::filesystem::path& folder);

// The window's pixels as 0x00RRGGBB, row after row, drawn through the renderer's immediate
// operations from the images written by Write and the built-in font; empty on failure.
std::vector<std::uint32_t> Compose(const std::filesystem::path& folder);

// Whether the pixel is not the GUI's: outside the window's shape (its cut corners), or under the
// timing strip that the video layer draws into the bottom frame (8 rows, 12 above the bottom, 4
// in from the sides).
bool NotDrawnByTheGui(int x, int y);

// Keeps the pixels as a PNG file.
void SavePng(const std::vector<std::uint32_t>& rgb, int w, int h, const std::string& path);
} // namespace showcase
