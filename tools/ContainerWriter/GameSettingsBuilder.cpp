/*
 * Builds the container description of a game-settings file from a Game. Each payload function
 * streams its fields through a Writer in a fixed order, and GameSpec wraps the results in chunks
 * for the container writer to serialise.
 */
#include "ContainerWriter/GameSettingsBuilder.h"

#include "ContainerWriter/PayloadWriter.h"

namespace levelbuilder
{
namespace
{
constexpr U32 GameSettingsType = 2;
constexpr U32 SettingsChunk = 1, IdentityChunk = 10;
} // namespace

Bytes GameSettingsPayload(const Game& g)
{
    Writer w;
    w.Words(g.startWords).Words(g.startData).Words(g.endWords).Words(g.endData);
    w.U32s({U32(g.width), U32(g.height)}).Id(g.defaultEngine).Id(g.physicsEngine).Count(ListLength, g.lucids.size());
    for (const LUCID& id : g.lucids)
        w.Id(id);
    w.SpeedRules(g.rules).Id(g.startLevel).Id(g.loadingLevel).Id(g.pauseLevel).Id(g.music).Id(g.sound);
    w.Texts(g.globalEvents).Texts(g.events).Variables(g.globalVariables).Variables(g.variables);
    // The text list, and no lists of texts.
    return w.U32s({U32(g.extra)}).Texts(g.texts).U32s({0}).Done();
}

Bytes GameIdentityPayload(const Game& g)
{
    Writer w;
    w.File().AppendBytes(g.iconPixels.empty() ? PngBlob(g.iconWidth, g.iconHeight, g.iconColour)
                                              : PngImage(g.iconWidth, g.iconHeight, g.iconPixels));
    // Moves the write position to the end of the appended image, so that the author and name
    // follow it.
    w.File().SetWritePos(U32(w.File().GetBuffer().size()));
    return w.Text(g.author).Text(g.name).Done();
}

SContainerSpec GameSpec(const LUCID& id, const Game& game)
{
    SContainerSpec spec;
    spec.type = GameSettingsType;
    spec.id = id;
    spec.stamps.bytes[4] = 1;
    // Keeps the clock out of the header, so the same game does not get a new saved time on each
    // write.
    spec.keepStamps = true;
    spec.chunks = {Chunk(SettingsChunk, GameSettingsPayload(game))};
    // Without an icon the author and name are left out too.
    if (game.hasIcon)
        spec.chunks.push_back(Chunk(IdentityChunk, GameIdentityPayload(game)));
    return spec;
}
} // namespace levelbuilder
