/*
 * Stores and reads the camera fields of the current level for the camera entry points. Each
 * function fetches the level anew and tests it for null, so no pointer outlives a call. The
 * centring functions choose a mode and fill the offset fields, while the position functions write
 * coordinates through Place.
 */
#include "___Game/EngineFunctions_Camera.h"

#include "Main/Types/Saturate.h"
#include "___Game/EngineFunctionLevel.h"
#include "_InstanceClasses/CLevel.h"

namespace {

constexpr U32 Stay = 0, Follow = 1, Centre = 2;

// Half a screen side, as the level computes it: an odd size loses its last half pixel.
F64 HalfWidth(const BLevel& level) { return F64(level.screenWidth >> 1); }
F64 HalfHeight(const BLevel& level) { return F64(level.screenHeight >> 1); }

// Writes position and target together, so that no older target remains to differ from the new
// position.
void Place(BLevel& level, F64 x, F64 y)
{
    level.cameraX = level.cameraTargetX = x;
    level.cameraY = level.cameraTargetY = y;
}

} // namespace

void camera_center_on_object(U32 obj, F64 xoffset, F64 yoffset)
{
    if (BLevel* level = EngineLevel::Level()) {
        level->cameraMode = Follow;
        // Ids above 2147483647 turn negative here; 4294967295 becomes -1, the value
        // camera_center_on_position stores for no object.
        level->followedObject = S32(obj);
        level->cameraOffsetX = TruncateS32(xoffset);
        level->cameraOffsetY = TruncateS32(yoffset);
    }
}

void camera_center_on_position(F64 X, F64 Y)
{
    if (BLevel* level = EngineLevel::Level()) {
        level->cameraMode = Centre;
        level->followedObject = -1;
        // In this mode the offset fields hold the point itself, cut to whole units: 12.9 is stored
        // as 12 and -3.7 as -3.
        level->cameraOffsetX = TruncateS32(X);
        level->cameraOffsetY = TruncateS32(Y);
    }
}

void camera_set_position(F64 X, F64 Y)
{
    if (BLevel* level = EngineLevel::Level()) {
        level->cameraMode = Stay;
        Place(*level, X, Y);
    }
}

// Turns the centre into a corner: with a screen 640 wide, an X of 1000 stores 680.
void camera_set_position_by_center(F64 X, F64 Y)
{
    if (BLevel* level = EngineLevel::Level())
        Place(*level, X - HalfWidth(*level), Y - HalfHeight(*level));
}

F64 camera_get_smoothing_level()
{
    const BLevel* level = EngineLevel::Level();
    return level ? level->cameraSmoothing : 0.0;
}

void camera_set_smoothing_level(F64 level)
{
    if (BLevel* current = EngineLevel::Level())
        current->cameraSmoothing = level;
}

std::array<F64, 2> camera_get_position()
{
    const BLevel* level = EngineLevel::Level();
    return level ? std::array<F64, 2>{level->cameraX, level->cameraY} : std::array<F64, 2>{0.0, 0.0};
}

std::array<F64, 2> camera_get_position_by_center()
{
    const BLevel* level = EngineLevel::Level();
    if (!level)
        return {0.0, 0.0};
    // Reverses camera_set_position_by_center: 320 plus a stored 680 gives 1000 again. It reads the
    // position, not the target.
    return {HalfWidth(*level) + level->cameraX, HalfHeight(*level) + level->cameraY};
}

void camera_set_activation_bounds(S32 L, S32 T, S32 R, S32 B)
{
    if (BLevel* level = EngineLevel::Level())
        level->activationMargin = {L, T, R, B};
}

void camera_set_deactivation_bounds(S32 L, S32 T, S32 R, S32 B)
{
    if (BLevel* level = EngineLevel::Level())
        level->deactivationMargin = {L, T, R, B};
}
