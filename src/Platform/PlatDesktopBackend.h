#pragma once
// What a desktop backend supplies: the window-system side of the desktop, cursor and clipboard
// services. One backend serves the process; the first available row of the table is used.

#include "Platform/PlatClipboard.h"
#include "Platform/PlatCursor.h"

#include <memory>

class IPlatDesktopBackend
{
public:
    virtual ~IPlatDesktopBackend() = default;

    virtual void LoadCursors() = 0;
    virtual void ShowCursor(U64 window, PlatCursorKind kind) = 0;
    virtual void Raise(U64 window) = 0;
    virtual S32 TaskbarHeight() = 0;
    virtual void Bell() = 0;

    virtual void ClipboardSet(std::vector<PlatClipFormat> formats) = 0;
    virtual void ClipboardEmpty() = 0;
    virtual BIT ClipboardHas(std::string_view format) = 0;
    virtual BIT ClipboardGet(std::string_view format, std::vector<U08>& bytes) = 0;
    virtual void ClipboardServe(S32 waitMs) = 0;
};

// The backend rows, in the order they are tried. create returns null when the backend cannot
// start (no display to connect to).
struct PlatDesktopRow
{
    const char* name;
    BIT (*available)();
    std::unique_ptr<IPlatDesktopBackend> (*create)();
};

BIT PlatX11DesktopAvailable();
std::unique_ptr<IPlatDesktopBackend> PlatX11DesktopCreate();
std::unique_ptr<IPlatDesktopBackend> PlatHeadlessDesktopCreate();

// The backend serving this process, chosen on first use.
IPlatDesktopBackend& PlatDesktopBackend();
