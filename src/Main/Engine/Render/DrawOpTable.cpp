/*
 * Maps the operation number of a draw command to a compile-time row saying how that operation
 * runs: the flags it forces, its identity value, its kind, an optional per-command setup and the
 * core that computes the pixels. The cores and setups come from the included family headers; the
 * rows only point at them. DrawOpDescriptor does the lookup and sends numbers past the table to
 * row 0, and DrawOpMnemonic builds on it to cut the short name out of the row's text. The table is
 * constant and neither lookup keeps state, so they need no set-up call and no order between them.
 */
#include "Main/Engine/Render/DrawOpDesc.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsBlendModes.h"
#include "Main/Engine/Render/DrawOpsCircular.h"
#include "Main/Engine/Render/DrawOpsColour.h"
#include "Main/Engine/Render/DrawOpsDither.h"
#include "Main/Engine/Render/DrawOpsHd.h"
#include "Main/Engine/Render/DrawOpsHorizontal.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/DrawOpsPlain.h"
#include "Main/Engine/Render/DrawOpsTone.h"

#include <array>

namespace
{
// One row per operation: name string, forced flags, identity value, kind, no-transparency,
// per-command setup, core. A core of nullptr marks an operation whose kernels are not built
// yet: its commands draw nothing.
constexpr std::array<OpDesc, DrawOpCount> DrawOpTable = {{
    {"NOP -- Does Nothing", 0, 0, OpKind::Nop, false, nullptr, nullptr}, // 0
    {"NRM -- Normal Draw Operation", 0, 0, OpKind::Pipeline, true, nullptr, DrawOpsPlain::Copy}, // 1
    {"MPK -- Magic Pink Mode", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 2
    {"ALP -- Alpha Blending", FlagAlphaBlend, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 3
    {"ALPo -- Alpha with Opacity", FlagOpacity | FlagAlphaBlend, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 4
    {"TXT -- Text Blending", FlagTextColor | FlagAlphaBlend, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 5
    {"TXTo -- Text with Opacity", FlagTextColor | FlagOpacity | FlagAlphaBlend, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 6
    {"COL -- Color Replacement", FlagRecolor, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Copy}, // 7
    {"AND -- Bitwise AND", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsPlain::And}, // 8
    {"XOR -- Bitwise Exclusive-OR", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Xor}, // 9
    {"TRU -- Bitwise Tautology", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::True}, // 10
    {"XCL -- Exclusion (PSD)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::Exclusion}, // 11
    {"QSS -- Dissolve Pixels (Blend Alpha% of Pixels Randomly)", 0, 0, OpKind::Pipeline, false, DrawOpsPlain::SeedFromSource, DrawOpsPlain::Dissolve}, // 12
    {"QSSf -- Dissolve Pixels With Changing Randomness", 0, 0, OpKind::Pipeline, false, DrawOpsPlain::SeedChanging, DrawOpsPlain::Dissolve}, // 13
    {"MEA -- MultiLayer with Equal Alpha Mixing Opacity", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::LayerMix}, // 14
    {"CPY -- Copy Selected Color Channel To All Channels", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::ChannelCopy}, // 15
    {"REP -- Replace Bits Masked (With Pixels)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::ReplaceMasked}, // 16
    {"MAP -- Alpha Blended Mapping Mode", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsPlain::MappingBlend}, // 17
    {"ADD/SUB -- Additive/Subtractive", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Vector::AddSaturated}, // 18
    {"ADV/SBV -- Additive/Subtractive, Signed Truncation", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AddSigned}, // 19
    {"ADW/SBW -- Additive/Subtractive, Wrapped", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AddWrapped}, // 20
    {"ADS -- Add and Subtract One", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AddLessOne}, // 21
    {"AVG -- Average", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Average}, // 22
    {"AVS -- Average Made Subtractive", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AverageSubtractive}, // 23
    {"XMD -- External Midpoint", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::MidpointFlipped}, // 24
    {"XMP -- External Midpoint, Capped Through Positive Side", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::MidpointUp}, // 25
    {"XMN -- External Midpoint, Capped Through Negative Side", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::MidpointDown}, // 26
    {"AVD -- Absolute Value of Difference, Internal", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Vector::Difference}, // 27
    {"AHD -- Absolute Value of Half of Difference, Internal", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::HalfDifference}, // 28
    {"ABS -- Absolute Value", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AbsoluteSigned}, // 29
    {"ABS2 -- Absolute Value 2x", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AbsoluteSigned2x}, // 30
    {"ABSc -- Absolute Value (From $80)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AbsoluteCentred}, // 31
    {"ABSc2 -- Absolute Value (From $80) 2x", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::AbsoluteCentred2x}, // 32
    {"MAX/MIN -- Maximum/Minimum value of each channel", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Maximum}, // 33
    {"AMX -- Add Minimum To Maximum", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Vector::AddSaturated}, // 34
    {"SMX -- Subtract Minimum From Maximum", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Vector::Difference}, // 35
    {"VMX -- Average Minimum With Maximum", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Average}, // 36
    {"CTD -- Contrast Detect", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::ContrastDetect}, // 37
    {"CTM -- Contrast Maximum", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::ContrastMaximum}, // 38
    {"CTX -- Contrast Mix", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::ContrastMix}, // 39
    {"GXT -- Grain Extract", 0, 0xFF7F7F7F, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::GrainExtract}, // 40
    {"GMR -- Grain Merge", 0, 0xFF7F7F7F, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::GrainMerge}, // 41
    {"MULby2 -- Multiply By 2", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Double}, // 42
    {"MULby4 -- Multiply By 4", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Quadruple}, // 43
    {"DIVby2 -- Divide By 2", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Halve}, // 44
    {"DIVby4 -- Divide By 4", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Quarter}, // 45
    {"SIGN+ -- Make Signed Positive", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::Halve}, // 46
    {"SIGN- -- Make Signed Negative", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsAdditive::SignedNegative}, // 47
    {"MUL -- Multiply", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Vector::Multiply}, // 48
    {"MUL2 -- Multiply With x2", 0, 0xFF7F7F7F, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::MultiplyDoubled}, // 49
    {"MULrl -- Multiply and Return Low Byte", 0, 0xFF010101, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::MultiplyLowByte}, // 50
    {"DIV -- Divide", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Divide}, // 51
    {"MRC -- Reciprocal of Multiply", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::ReciprocalOfProduct}, // 52
    {"RCP -- Reciprocal", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Reciprocal}, // 53
    {"MOD -- Modulus", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Modulus}, // 54
    {"~MOD -- Modulus (Max Fidelity)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::ModulusFull}, // 55
    {"WHP -- Whole Part", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::WholePart}, // 56
    {"~WHP -- Whole Part (Max Fidelity)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::WholePartFull}, // 57
    {"SQT -- Square Root", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SquareRoot}, // 58
    {"RSR -- Reciprocal Square Root", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::ReciprocalSquareRoot}, // 59
    {"LOG -- Logarithm", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Logarithm}, // 60
    {"LOGg -- Grit Logarithm", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::GritLogarithm}, // 61
    {"EXP -- Exponential", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Exponential}, // 62
    {"POW -- Raise To Power", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::Power}, // 63
    {"RPOW -- Reciprocal of Raise To Power", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::ReciprocalOfPower}, // 64
    {"@DIV -- Soft Divide", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftDivide}, // 65
    {"@MRC -- Soft Reciprocal of Multiply", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftReciprocalOfProduct}, // 66
    {"@RCP -- Soft Reciprocal", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftReciprocal}, // 67
    {"@MOD -- Soft Modulus", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftModulus}, // 68
    {"~@MOD -- Soft Modulus (Max Fidelity)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftModulusFull}, // 69
    {"@WHP -- Soft Whole Part", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftWholePart}, // 70
    {"~@WHP -- Soft Whole Part (Max Fidelity)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftWholePartFull}, // 71
    {"@SQT -- Soft Square Root", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftSquareRoot}, // 72
    {"@RPOW -- Soft Reciprocal of Raise To Power", 0, 0xFFFFFFFF, OpKind::Pipeline, false, nullptr, DrawOpsMultiplicative::SoftReciprocalOfPower}, // 73
    {"CFT -- Circular Function T (Semicircle Top Half)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::SemicircleTop}, // 74
    {"CFB -- Circular Function B (Semicircle Bottom Half)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::SemicircleBottom}, // 75
    {"CF2 -- Circular Function x2 (Semicircle Top Half, Stretched Up)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::Semicircle}, // 76
    {"CFQ -- Quarter Circular Function (Quartercircle BL--->TL_area--->TR)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::QuarterCircle}, // 77
    {"CFQ2 -- Quarter Circular Function x2", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::QuarterCircles}, // 78
    {"CFQ2T -- Quarter Circular Function x2, Half, Top", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::QuarterCirclesTop}, // 79
    {"CFQ2B -- Quarter Circular Function x2, Half, Bottom", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::QuarterCirclesBottom}, // 80
    {"SIN -- Trig Function y=((cos(2pi x)+1)/2); (Already Softened)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::Sine}, // 81
    {"COS -- Trig Function y=((cos( pi x)+1)/2); (Already Softened)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::Cosine}, // 82
    {"ARC -- Trig Function x=((cos( pi y)+1)/2); (Already Softened)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsCircular::ArcCosine}, // 83
    {"ATAN -- Variation of ArcTan(y/x) Over 0to255", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsCircular::ArcTangent}, // 84
    {"HrzAND -- Hrz. Bitwise AND", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::And}, // 85
    {"HrzXOR -- Hrz. Bitwise Exclusive-OR", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Xor}, // 86
    {"HrzADD -- Hrz. Addition", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Add}, // 87
    {"HrzADV -- Hrz. Addition Signed", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddSigned}, // 88
    {"HrzADW -- Hrz. Addition Wrapped", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddWrapped}, // 89
    {"HrzADS2 -- Hrz. Add And Subtract 2.0", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddLessTwo}, // 90
    {"HrzADSh -- Hrz. Add And Subtract 1.5", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddLessOneHalf}, // 91
    {"HrzADS1 -- Hrz. Add And Subtract 1.0", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddLessOne}, // 92
    {"HrzSUB -- Hrz. Average Absolute Difference Between Channels", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AverageDifference}, // 93
    {"HrzMIN -- Hrz. Minimum", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Minimum}, // 94
    {"HrzMID -- Hrz. Midimum (Where Not Equal MAX/MIN)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Median}, // 95
    {"HrzMAX -- Hrz. Maximum", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Maximum}, // 96
    {"HrzAMX -- Hrz. Add Minimum With Maximum", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AddMinToMax}, // 97
    {"HrzSMX -- Hrz. Subtract Minimum From Maximum", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::SubtractMinFromMax}, // 98
    {"HrzVMX -- Hrz. Average Minimum With Maximum", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::AverageMinMax}, // 99
    {"HrzAVG -- Hrz. Average", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Average}, // 100
    {"HrzMUL -- Hrz. Multiply", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Multiply}, // 101
    {"HrzMUL2 -- Hrz. Multiply With x2", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Multiply2}, // 102
    {"HrzMUL4 -- Hrz. Multiply With x4", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Multiply4}, // 103
    {"HrzMUL8 -- Hrz. Multiply With x8", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Multiply8}, // 104
    {"HrzDISTz -- Hrz. Distance To Zero", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::DistanceToZero}, // 105
    {"HrzDIST -- Hrz. Distance Between Src/Dst Colors", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::Distance}, // 106
    {"ChnADF -- Add Abs. Diff's From Other Channels", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::ChannelSum}, // 107
    {"ChnAVD -- Average Abs. Diff's From Other Channels", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::ChannelAverage}, // 108
    {"ChnDBD -- Abs. Diff Between Abs. Diff's From Other Channels", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsHorizontal::ChannelDifference}, // 109
    {"OVL -- Overlay (PDN/PSD) (x = (Hard Light PSD/WP))", 0, 0xFF808080, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::Vector::Overlay}, // 110
    {"VLT -- Vivid Light (PSD/WP)(See Doc) [ColorBurn S<80 and ColorDodge S>=80]", 0, 0xFF808080, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::VividLight}, // 111
    {"LLT -- Linear Light (PSD/WP)(See Doc) [LinearBurn S<80 and LinearDodge S>=80]", 0, 0xFF808080, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::LinearLight}, // 112
    {"PLT -- Pin Light (PSD) [Minimum S<80 and Maximum S>=80]", 0, 0xFF808080, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::PinLight}, // 113
    {"HMX -- Hard Mix (PSD)(Uses Input Color)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::HardMix}, // 114
    {"CLD/CLB -- Color Dodge/Burn (PDN/PSD) [drx = CD; sr = CD_swap; sx = CB; d = CB_swap]", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::ColorDodgeBurn}, // 115
    {"CLL -- Color Light [CLD[sdx]*CLD]", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::ColorLight}, // 116
    {"RFL/GLW -- Reflect/Glow (PDN) (x = (Glow PDN))", 0, 0xFF2A2A2A, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::Reflect}, // 117
    {"YRX -- SquareRootY/X", 0, 0xFFEEEEEE, OpKind::Pipeline, false, nullptr, DrawOpsBlendModes::SquareRootQuotient}, // 118
    {"GRY -- Greyscale-ified", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Grey}, // 119
    {"GRYW -- Greyscaleifiy With Pixels (Per-Channel Mask)", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsColour::GreyWith}, // 120
    {"POZ -- Posterize (Input Color Parameter)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Posterize}, // 121
    {"POZW -- Posterize With", 0, 0xFF000000, OpKind::Pipeline, false, nullptr, DrawOpsColour::PosterizeWith}, // 122
    {"HUE -- Compute Hue Color", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Hue}, // 123
    {"HUEr -- Compute Raw Hue Amount", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::HueRaw}, // 124
    {"HST -- Compute Saturated Hue Color", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::HueSaturated}, // 125
    {"HVL -- Compute Valuetized Hue Color", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::HueValued}, // 126
    {"SAT -- Compute Saturation (Greyscale)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Saturation}, // 127
    {"SATc -- Compute Saturation (Input Color Parameter)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::SaturationColour}, // 128
    {"VAL -- Compute Value (Greyscale)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Value}, // 129
    {"VALc -- Compute Value (Input Color Parameter)", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::ValueColour}, // 130
    {"LFX -- LightFX", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::LightFx}, // 131
    {"DFX -- DarkFX", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::DarkFx}, // 132
    {"LFXb -- LightFX from Background Alpha", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::LightFxBackground}, // 133
    {"DFXb -- DarkFX from Background Alpha", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::DarkFxBackground}, // 134
    {"GST -- Ghost", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Ghost}, // 135
    {"SLT -- Silhouette", 0, 0, OpKind::Pipeline, false, nullptr, DrawOpsColour::Silhouette}, // 136
    {"DIT -- Color Dithering (Quite Expensive)", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedMask, DrawOpsDither::MaskDither}, // 137
    {"DITp -- Color Dithering, Posterize Based", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedStep, DrawOpsDither::StepDither}, // 138
    {"GIF -- GIF Mode", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedMaskGif, DrawOpsDither::MaskGif}, // 139
    {"GIFf -- GIF Mode With Changing Dissolve Randomness", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedMaskGifChanging, DrawOpsDither::MaskGif}, // 140
    {"GIFp -- GIF Mode, Posterize Based", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedStepGif, DrawOpsDither::StepGif}, // 141
    {"GIFpf -- GIF Mode, Posterize Based, Changing Randomness", 0, 0, OpKind::Pipeline, false, DrawOpsDither::SeedStepGifChanging, DrawOpsDither::StepGif}, // 142
    {"*DUT -- DuoTone Blender", 0, 0, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::Duotone}, // 143
    {"*DUTW -- DuoTone With Pixels (Per-Channel Mask)", 0, 0xFF000000, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::DuotoneWith}, // 144
    {"*CLZ -- Colorize", 0, 0, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::Colorize}, // 145
    {"*CLZW -- Colorize With", 0, 0xFF000000, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::ColorizeWith}, // 146
    {"*LUZ -- Luminize", 0, 0, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::Luminize}, // 147
    {"*LUZW -- Luminize With Pixels", 0, 0xFF000000, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::LuminizeWith}, // 148
    {"**ACR -- Active Color Replacer", 0, 0, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::ReplaceColour}, // 149
    {"**ACRW -- Active Color Replace, With Pixels", 0, 0, OpKind::Pipeline, false, DrawOpsTone::ReadExtension, DrawOpsTone::ReplaceColourWith}, // 150
    {"HD -- HD Blending (Magic Pink)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::MagicPinkCopy}, // 151
    {"HDA -- HD Blending (Fast Alpha)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::FastAlpha}, // 152
    {"HDADD -- HD Blending (Fast Alpha, Add Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Add}, // 153
    {"HDSUB -- HD Blending (Fast Alpha, Subtract Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Subtract}, // 154
    {"HDAVG -- HD Blending (Fast Alpha, Average Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Average}, // 155
    {"HDAVS -- HD Blending (Fast Alpha, Subtractive Average Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::SubtractiveAverage}, // 156
    {"HDMIN -- HD Blending (Fast Alpha, Minimum Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Minimum}, // 157
    {"HDMAX -- HD Blending (Fast Alpha, Maximum Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Maximum}, // 158
    {"HDGXT -- HD Blending (Fast Alpha, Grain Extract Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::GrainExtract}, // 159
    {"HDGMR -- HD Blending (Fast Alpha, Grain Merge Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::GrainMerge}, // 160
    {"HDMUL -- HD Blending (Fast Alpha, Multiply Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::Multiply}, // 161
    {"HDMLX -- HD Blending (Fast Alpha, Multiply-X Mode)", 0, 0, OpKind::Hd, false, nullptr, DrawOpsHd::Vector::MultiplyX}, // 162
}};
// Rows are found by position alone, so the number after each row is only a note to the reader. A
// row inserted in the middle shifts every later one: with a new row after 17, ADD/SUB becomes 19,
// and a command word that still holds 18 runs the new row instead. The size compared here comes
// from the array's type, not from the rows written out. Too many rows already fail to compile as
// excess initializers; too few leave empty entries at the end, which pass this line and are
// stopped by the name check below.
static_assert(DrawOpTable.size() == DrawOpCount);

// Whether each row's name has the form that DrawOpMnemonic cuts apart: a short name, a separator,
// then a description. It is constexpr so that the assertion below can evaluate it while compiling.
// It looks for the separator and nothing else: it does not compare names with each other, and it
// does not tell whether a row stands at the number its trailing comment gives. Two swapped rows
// therefore still pass, and their order has to be checked by eye.
constexpr BIT NamesAreWellFormed()
{
    // The loop covers all DrawOpCount entries, including any at the end for which no row was
    // written. Such an entry has no text of its own to hold a separator, so it makes the build
    // fail here, which is how a DrawOpCount raised without a matching row gets noticed. Rows are
    // taken by reference, since only their text is read.
    for (const OpDesc& op : DrawOpTable) {
        // A view gives a search that can run in a constant expression, and it copies no
        // characters. The same type does the search in DrawOpMnemonic, so both places agree on
        // where a name is divided.
        std::string_view name(op.name);
        // The spaces are part of the separator and must match the ones in DrawOpMnemonic exactly.
        // They keep dashes inside a name or description from counting: "SIGN- -- Make Signed
        // Negative" is divided at index 5, after the dash that belongs to the short name, and the
        // "--->" in the text of CFQ does not match because no space stands before it. A name
        // written with a single dash, or with a space missing on either side, has no match and
        // ends the check with false.
        if (name.find(" -- ") == std::string_view::npos)
            return false;
    }
    // Reached only when no row was turned down, so one bad name anywhere in the table is enough to
    // fail the whole check. The result does not say which row it was; the row edited last is the
    // first place to look.
    return true;
}
// Makes a badly formed name a build error, so the lookup needs no test for it at run time and the
// check costs nothing in the running program. It has to stand after both the table and the
// function, because a constant expression can only use a constexpr function that is already
// defined. If the separator is ever changed, change it in the rows, in the check and in
// DrawOpMnemonic together, or this assertion no longer vouches for what the lookup does.
static_assert(NamesAreWellFormed());
} // namespace

// Takes any number and always refers to a real row. The operand is unsigned, so one comparison
// covers the whole range: 162 gives the last row, while 163 or a control number such as 508 gives
// row 0. Row 0 must therefore stay the operation that does nothing, with no forced flags and no
// core. Use the whole row and not the core alone: 18 and 34 share AddSaturated but differ in
// identity value, 12 and 13 share Dissolve but differ in setup, and 3 to 7 share Copy but differ
// in forced flags.
const OpDesc& DrawOpDescriptor(U32 op) { return DrawOpTable[op < DrawOpCount ? op : 0]; }

// The short name of an operation, without its description: 1 gives "NRM" and 34 gives "AMX". A
// number past the table gives "NOP", the same as operation 0, so a caller that must tell the two
// apart has to compare the number with DrawOpCount itself. The result is a view into the row's
// text and allocates nothing. It has no terminator at its end: the separator and the description
// follow directly in memory, so pass its length along with its data pointer.
std::string_view DrawOpMnemonic(U32 op)
{
    // Going through DrawOpDescriptor instead of indexing the table keeps the range rule in one
    // place, so this function needs no bounds test of its own. The local view only points at the
    // row's characters, which live as long as the program, so a part of it can be returned after
    // the local itself is gone.
    const std::string_view name(DrawOpDescriptor(op).name);
    // The view starts at 0, so the position of the separator is also the length of the short name:
    // in "ADD/SUB -- Additive/Subtractive" it is found at 7, and the first seven characters are
    // "ADD/SUB". The first match counts, so later dashes in a description cannot lengthen the
    // result. Leading marks are kept as part of the name, as in "~@MOD" or "**ACR". Without a
    // separator, find would return npos and substr would hand back the whole text; the assertion
    // on the names rules that out for every row.
    return name.substr(0, name.find(" -- "));
}
