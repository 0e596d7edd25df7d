// The start-up failure dialog; apart from the log because it reads the graphics library's error.

#include "Fwk/Log.h"
#include "Fwk/SErrorInfo.h"

#include <allegro.h>

#include <stdexcept>

std::string FailureText(U32 code)
{
    // Codes index the table directly, so the last valid one is the table's size less one.
    if (code >= AppErrorTable.size())
        throw std::out_of_range("ShowFailure: no application error " + std::to_string(code));
    const SErrorInfo& error = AppErrorTable[code];
    return "There was an error trying to perform some operation.\r\n"
           "The following information should describe the problem:"
           "\r\n\r\nERROR:\t" +
           std::string(error.name) + "\r\nDescription:\r\n" + std::string(error.description) +
           "\r\n\r\nGetLastError():\r\n" + GetLastErrorText() + "\r\n\r\nallegro_error:\r\n" + allegro_error;
}

void ShowFailure(U32 code)
{
    // Built before anything is logged or shown, so both carry the same text and the error strings
    // are read before those calls could change them. A code outside the table throws here, with no
    // log line.
    const std::string text = FailureText(code);
    LogLine("\n\n" + text + "\n");
    ErrorMessageBox(text, "Something went wrong!!");
}
