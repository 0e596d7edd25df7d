#pragma once
// The graphics library's background thread, replaced by one that wakes only for X input (X11
// backend only; call before the library is installed).

void PlatX11InstallBackgroundThread();
