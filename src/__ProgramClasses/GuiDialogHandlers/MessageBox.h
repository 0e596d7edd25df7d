#pragma once
// The engine's one text message box: the GUI window "textmessagedialog" with a title, a message,
// an icon, a system sound and up to three buttons. Polled: a caller asks on every tick under a
// request id of its own, the first call that asks to open fills and opens the window, and the
// answer of a click goes once to the request that opened it. State at file scope; main thread
// only.

#include "Main/Types/QTypes.h"

#include <string>

// The box's window, the prefix of its tag paths.
extern const std::string MessageBoxWindowName;

// Start-up and shut-down of the dialog layer; both do nothing.
void InitMessageBox();
void ShutdownMessageBox();

// 0, or once the answer to the request that opened the box: 1, 2 or 3 for btn1 (right-most),
// btn2 or btn3, -1 for the caption's close box (and at once when the window could not open).
// `buttons` 0 to 4 picks the button set (a larger one keeps the last set), `icon` the icon frame
// and the system sound.
S32 ShowMessageBox(U32 requestId, BIT openNow, std::string title, std::string message, U32 buttons, U32 icon);

// Once per logic tick, first among the dialogs: keeps the open box centred and takes a click on
// its buttons or close box; any other pending event stays.
void MessageBoxOnEvent();
