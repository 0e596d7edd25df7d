#pragma once
// The graphics library's background thread, replaced by one that wakes only for X input (X11
// backend only; call before the library is installed).

void PlatX11InstallBackgroundThread();

// Wakes the thread to run the library's handlers: for events a read on another thread left in
// the library's queue.
void PlatX11WakeBackground();
// The thread runs and can be woken.
bool PlatX11BackgroundRunning();

// Watches a connection or file of the main thread; returns its slot, -1 when all are taken.
// PlatX11TakeWatchedInput(slot) is true once after the file became readable (and once right after
// it is watched, and always without the thread or a slot): the caller then reads it, and the
// thread watches it again. Unwatch before closing the file.
int PlatX11Watch(int fd);
void PlatX11Unwatch(int slot);
bool PlatX11TakeWatchedInput(int slot);

// The library's X lock, as its XLOCK and XUNLOCK take and leave it, except that the count of
// holders goes down while the lock is still held (XUNLOCK lowers it after letting go, where a
// holder on another thread reads it). Every X call of ours on the library's display is made
// between the two.
void PlatX11LockLibrary();
void PlatX11UnlockLibrary();
