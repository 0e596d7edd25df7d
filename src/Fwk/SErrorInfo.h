/*
 * Pairs a table of error names and texts with an enumeration whose values are the table's indexes.
 * A code is turned into its text by indexing, so both lists must change together and in the same
 * order.
 */
#pragma once
// The application error codes of the start-up failure dialog.

#include "Main/Types/QTypes.h"

#include <array>
#include <string_view>

// Holds views, not copies, so the text must outlive the entry; the string literals of the table
// do.
struct SErrorInfo
{
    std::string_view name;
    std::string_view description;
};

// AppErrorSetGfxMode, for example, is 5 and selects the sixth entry, VIDEO_set_gfx_mode.
inline constexpr std::array<SErrorInfo, 13> AppErrorTable = {{
    {"No Error", "No error was reported."},
    {"INIT_RegisterClassEx", "Failed to register the window class."},
    {"INIT_CreateWindowEx", "Failed to create the main window."},
    {"INIT_install_allegro", "There was a problem initializing allegro!!"},
    {"INIT_InputInit", "There was a problem initializing the input routines!!"},
    {"VIDEO_set_gfx_mode", "The graphics mode that has been requested is not available."},
    {"VIDEO_create_bitmap_ex", "Out of memory trying to allocate the GUI framebuffer!!"},
    {"VIDEO_create_video_bitmap", "Out of video memory trying to allocate video pages!!"},
    {"VIDEO_show_video_bitmap", "Failed to show the current video page."},
    {"VIDEO_get_refresh_rate", "An unknown rate (zero) was reported to the video routines."},
    {"VIDEO_bitmap_color_depth", "The screen bitmap doesn't have the proper 32-bit color depth."},
    {"RGUI_failed_to_load", "There was a problem loading RavenGUI!!"},
    {"LAST", "No error was reported."},
}};

// The codes by name, in the order of the table.
enum AppError : U32
{
    AppErrorNone,
    AppErrorRegisterClass,
    AppErrorCreateWindow,
    AppErrorInstallAllegro,
    AppErrorInputInit,
    AppErrorSetGfxMode,
    AppErrorCreateBitmap,
    AppErrorCreateVideoBitmap,
    AppErrorShowVideoBitmap,
    AppErrorGetRefreshRate,
    AppErrorBitmapColorDepth,
    AppErrorGuiFailedToLoad,
    AppErrorLast,
};
// Stops the build when an entry is added to one list only: 13 entries need a last code of 12. It
// can't notice entries in a different order.
static_assert(AppErrorTable.size() == AppErrorLast + 1);
