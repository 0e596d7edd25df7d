#pragma once
// The dialogs games request and the texts they hang on objects: the gui category posts a
// request for one of six dialogs and returns at once with a neutral value; the game runtime's
// tick serves the requests (ServiceGameDialogs) and a later call hands the answer over. The
// text category keeps each object's list of text messages, which the object draws. Main thread
// only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"
#include "___Game/FileDialogResult.h"

#include <array>
#include <span>
#include <string>

// The window owner ids the six dialogs are opened under; 0xFF690000 is the debugger's.
inline constexpr U32 GameDialogRequestBase = 0xFF690000;

enum class GameDialog : U32
{
    Message = 0,
    MessageEx,
    OpenFile,
    SaveFile,
    Folder,
    Colour,
};
inline constexpr U32 GameDialogCount = 6;

constexpr U32 GameDialogRequestId(GameDialog d) { return GameDialogRequestBase + U32(d) + 1; }

// The dialog state of the runtime; it belongs to no game, so starting and stopping games keeps it.
struct GameDialogState
{
    // Per dialog: 0 idle, 1 requested, 2 answered.
    std::array<S32, GameDialogCount> request{};
    std::string title = "Title";
    // The message of a box, or the filter of the open and save dialogs.
    std::string text = "*";
    S64 buttons = 0;
    S64 icon = 0;
    // The answer of the last path dialog, and of the last message box or colour picker.
    std::string path;
    S64 number = -1;
};
GameDialogState& GameDialogs();

// The polled openers of the application's dialogs: each opens its window under the request id
// when asked to open now and none is open or answered, and gives the answer once. The dialog
// handlers fill the table when they start; an opener not there is skipped and its request stays.
// The message box is always there and is called directly.
struct GameDialogOpeners
{
    FileDialogResult (*showOpenFile)(U32 id, BIT openNow, const std::string& title, const std::string& filter,
                                     BIT multiSelect) = nullptr;
    FileDialogResult (*showSaveFile)(U32 id, BIT openNow, const std::string& title,
                                     const std::string& filter) = nullptr;
    FileDialogResult (*showPickFolder)(U32 id, BIT openNow, const std::string& title) = nullptr;
    // -1 no answer, -2 cancelled, else the colour.
    S64 (*showColorPicker)(U32 id, BIT openNow, const std::string& title, U32 initial) = nullptr;
};
GameDialogOpeners& GameDialogOpenerTable();

// One servicing of the six requests, in the order message box, message box with buttons, open
// file, save file, folder, colour: once per runtime tick, before the level steps.
void ServiceGameDialogs();


S64 gui_show_message(const std::string& title, const std::string& message);
S64 gui_show_message_ex(const std::string& title, const std::string& message, S64 buttons, S64 which_icon);
// The path, "[EMPTY]" for an answer without one, or an empty text while there is no answer.
std::string gui_show_open_dialog(const std::string& title, const std::string& file_exts);
std::string gui_show_save_dialog(const std::string& title, const std::string& file_exts);
std::string gui_show_folder_picker(const std::string& title);
S64 gui_show_color_picker(const std::string& title);

// On the object in slot `hook` of the current level; any other hook does nothing. A message
// beyond the object's MaxObjectMessages or the game's memory budget is not shown (one log line
// until one is shown again).
void text_show_message(U32 hook, const std::string& message, U32 font, S64 offset_x, S64 offset_y);
void text_hide_messages(U32 hook);
