#include "_FileTypeClasses/FileTypes/SerializeChunk.h"

#include "Fwk/CFileIO.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"

namespace {

constexpr U32 BackgroundImageType = 13;

U32 ReadU32(CFileIO& file) { return U32(file.ReadUBE(4)); }

// The base backing and the composition: the layer fields, the position and the four grid values
// in the order pixel width, pixel height, columns, rows.
template <class Layer>
void ReadGridLayer(CFileIO& file, Layer& layer)
{
    (void)SerializeChunk::ReadLayerFields(file, layer);
    (void)SerializeChunk::ReadLayerPosition(file, layer);
    LayerGrid& grid = layer.Grid();
    grid.pixelWidth = S32(ReadU32(file));
    grid.pixelHeight = S32(ReadU32(file));
    grid.columns = S32(ReadU32(file));
    grid.rows = S32(ReadU32(file));
}

} // namespace

namespace SerializeChunk
{

can_throw_t ReadLayerFields(CFileIO& file, ILevelLayer& layer)
{
    layer.SetOrderKey(S32(ReadU32(file)));
    layer.SetName(file.ReadString());
    layer.SetDrawParamHigh(S32(ReadU32(file)));
    layer.SetDrawParam1(S32(ReadU32(file)));
    layer.SetDrawParamLow(S32(ReadU32(file)));
    layer.SetDrawColour(ReadU32(file));
    layer.SetUserFlags(ReadU32(file));
    (void)layer.SetGroup(S32(ReadU32(file)));
    const U64 first = file.ReadUBE(8);
    const U64 second = file.ReadUBE(8);
    layer.SetClipRect(S32(U32(first)), S32(U32(first >> 32)), S32(U32(second)), S32(U32(second >> 32)));
    return {};
}

can_throw_t ReadLayerPosition(CFileIO& file, ILevelLayer& layer)
{
    layer.SetX(F64(S32(file.ReadSBE(4))));
    layer.SetY(F64(S32(file.ReadSBE(4))));
    return {};
}

can_throw_t ReadBackground(CFileIO& file, const Sx<BLevelBackground>& layer, INT table)
{
    (void)ReadLayerFields(file, *layer);
    (void)ReadLayerPosition(file, *layer);
    layer->SetFirstRate(file.ReadF64());
    layer->SetSecondRate(file.ReadF64());
    const LUCID image = file.ReadLUCID();
    layer->SetImage(CGameDataMaster::Load(image, BackgroundImageType, table));
    return {};
}

can_throw_t ReadBaseBacking(CFileIO& file, const Sx<BLevelBaseBacking>& layer, INT)
{
    ReadGridLayer(file, *layer);
    return {};
}

can_throw_t ReadComposition(CFileIO& file, const Sx<BLevelComposition>& layer, INT)
{
    ReadGridLayer(file, *layer);
    return {};
}

void WriteBackground(CFileIO&, const Sx<BLevelBackground>&) {}
void WriteBaseBacking(CFileIO&, const Sx<BLevelBaseBacking>&) {}
void WriteComposition(CFileIO&, const Sx<BLevelComposition>&) {}

} // namespace SerializeChunk
