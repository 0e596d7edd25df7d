#pragma once
// The audio configuration dialog: the window "config_audio" with one vertical bar for each of the
// audio facade's global, music and sound-effect volumes. Apply and OK write the three bars to the
// facade, which keeps them in the settings; Cancel and the caption's close button write nothing.
// A bar's position 0 (its top) is full volume and VolumeRange silence.
// Static members only, never instantiated; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <string>

class HConfigAudio
{
public:
    HConfigAudio() = delete;

    // Binds the three bars; true, after its box, when one is missing (the others still work).
    static BIT Setup();
    // Releases nothing: the bars stay bound until the program ends.
    static void Shutdown();
    // The polled opener: asked to open while hidden, fills the bars and opens the window. True
    // once for a close reported to the opener, which no way of closing records.
    static BIT Show(U32 requestId, BIT openNow);
    // One pass of the dialog's events, on every logic tick.
    static void OnEvent();

    // The bars from the facade's volumes (at most 1.0), once per opening.
    static void ReadVolumes();
    // The three bars' positions to the facade.
    static void ApplyVolumes();

    // 2^28: a bar's range and the facade's unit.
    static constexpr S32 VolumeRange = 268435456;

    static std::string WindowName;
    static Sx<IQtmlTag> BarGlobal, BarMusic, BarSfx;
    static DialogOpenFlag Showing;
    static BIT ClosePending;
    static U32 OpenerId;
};
