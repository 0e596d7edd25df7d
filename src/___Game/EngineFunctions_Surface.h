#pragma once
// The surface category of the engine function library: off-screen 32-bit bitmaps that scripts
// make, draw on the game screen through the renderer's queue and free. A surface is named by a
// handle of the runtime's table, slot and generation, never by an address: a handle of a freed
// surface, or any other number, names nothing, and 0 never names one. A deleted surface is kept
// until the end of the next frame, since a request of the frame being drawn may still hold it;
// the runtime's shutdown frees the rest. Ending a level or a game frees none. The surfaces alive
// and waiting share a budget of bytes: a creation beyond it makes nothing. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>

struct BITMAP;


// A new surface of W x H pixels, its contents as the memory held them; 0 for a side outside 1 to
// 8192, when its 4 bytes a pixel would take the surfaces beyond their budget (one log line until
// a creation succeeds again) or when the bitmap cannot be made.
S64 surface_create(U32 W, U32 H);
// Forgets the handle and frees the surface after the next frame end; nothing for a handle that
// names none or once the program is shutting down.
void surface_delete(S64 surface);
// Queues the whole surface at (x1, y1) in game-screen pixels with draw operation mode (0 to 162;
// any other queues nothing), flags as the commands' flag bits, color as their parameter word;
// flip bit 0 mirrors left to right, bit 1 upside down.
void surface_render(S64 surface, S32 x1, S32 y1, U32 color, U32 mode, U32 flags, U32 flip);

namespace EngineSurfaces
{
constexpr S64 MaxSide = 8192;
constexpr U64 DefaultByteBudget = U64(1) << 30;
// The bytes the surfaces may take together (4 a pixel), and what they take now.
void SetByteBudget(U64 bytes);
U64 ByteBudget();
U64 Bytes();
// The bitmap the handle names; null for none.
BITMAP* Find(S64 handle);
// Surfaces made and not deleted, and deleted ones waiting for a frame end.
U32 LiveCount();
U32 WaitingCount();
// The frame end: frees the surfaces deleted before it.
void EndFrame();
// Frees every surface, live or waiting, and empties the table.
void Shutdown();
} // namespace EngineSurfaces
