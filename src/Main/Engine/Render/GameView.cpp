#include "Main/Engine/Render/GameView.h"

#include "Main/Types/Saturate.h"

namespace GameView
{
namespace
{
// Rows kept free above the view for the menu bar, and below it for the status line.
constexpr S32 MenuRows = 44;
constexpr S32 StatusRows = 16;
constexpr S32 WindowBorder = 4;

S32 Axis(S32 c, S32 v1, S32 v2, S32 size)
{
    if (v2 == v1)
        return 0;
    const F64 value = F64(S64(c) - v1) / F64(S64(v2) - v1) * size;
    return TruncateS32(value);
}
} // namespace

std::array<S32, 4> ViewFor(const std::array<S32, 4>& window, BIT maximised, BIT fullscreen, BIT coverMenu)
{
    const auto [x1, y1, x2, y2] = window;
    if (coverMenu && fullscreen)
        return {x1, y1, x2 - x1, y2 - y1};
    const S32 b = !maximised && !fullscreen ? WindowBorder : 0;
    return {x1 + b, y1 + MenuRows, (x2 - b) - (x1 + b), (y2 - b) - y1 - MenuRows - StatusRows};
}

std::array<S32, 2> ToGame(const std::array<S32, 4>& picture, S32 cx, S32 cy, S32 gw, S32 gh)
{
    return {Axis(cx, picture[0], picture[2], gw), Axis(cy, picture[1], picture[3], gh)};
}
} // namespace GameView
