#pragma once
// Release a graphics-library object unless the program is shutting down: once the library has
// been shut down its objects are gone with it, and a late release must touch nothing.

struct BITMAP;
struct SAMPLE;
struct FONT;

// Destroys the object and nulls the pointer; nothing for a null pointer or after shut-down.
void DestroyBitmapRef(BITMAP*& bitmap);
void DestroySampleRef(SAMPLE*& sample);
void DestroyFontRef(FONT*& font);
// The same for a pointer passed by value: the caller's copy is not cleared.
void DestroyBitmapPtr(BITMAP* bitmap);

// True from the moment the program's shut-down took the graphics library down until the library
// is installed again.
bool IsShuttingDown();
// Told once by the program's shut-down, on the main thread, before the library goes.
void MarkShuttingDown();
