/*
 * Moves three volumes between the audio facade and the window's bars through one table, so that
 * lookup, reading and writing are loops over the same rows. Setup binds the tags first; an unbound
 * bar is skipped in both directions. Show fills the bars before opening the window, and OnEvent
 * then handles clicks until CloseDialog clears Showing, which gates both.
 */
#include "__ProgramClasses/GuiDialogHandlers/HConfigAudio.h"

#include "Fwk/Log.h"
#include "Main/Engine/Audio/CAudio.h"
#include "RGUI/CRavenGUI.h"

#include <algorithm>
#include <array>

std::string HConfigAudio::WindowName = "config_audio";
Sx<IQtmlTag> HConfigAudio::BarGlobal, HConfigAudio::BarMusic, HConfigAudio::BarSfx;
DialogOpenFlag HConfigAudio::Showing;
BIT HConfigAudio::ClosePending = false;
U32 HConfigAudio::OpenerId = 0;

namespace
{
// Each bar with its facade volume, in the order global, music, sound effects.
struct VolumeBar
{
    const char* suffix;
    // A reference to the class's static handle, so Setup can bind it through this const table.
    Sx<IQtmlTag>& tag;
    F64 (*volume)(F64 v);
};
const std::array<VolumeBar, 3> Bars = {{
    {".volume_global.bar", HConfigAudio::BarGlobal, &CAudio::Volume},
    {".volume_music.bar", HConfigAudio::BarMusic, &CAudio::VolumeMusic},
    {".volume_sfx.bar", HConfigAudio::BarSfx, &CAudio::VolumeSfx},
}};

constexpr F64 Unit = 1.0 / HConfigAudio::VolumeRange;
constexpr F64 ReadOnly = -1.0;

BIT Clicked(const char* suffix) { return CRavenGUI::IsGuiEvent(HConfigAudio::WindowName + suffix, "click"); }

void CloseDialog()
{
    CRavenGUI::CloseWindow(HConfigAudio::WindowName);
    HConfigAudio::Showing = false;
}
} // namespace

BIT HConfigAudio::Setup()
{
    BIT missing = false;
    for (const VolumeBar& bar : Bars) {
        bar.tag = CRavenGUI::FindTag(WindowName + bar.suffix);
        // Accumulates without leaving the loop, so a missing bar does not keep later ones from
        // being bound.
        missing = missing || !bar.tag;
    }
    if (missing)
        ErrorMessageBox("HConfigAudio failed to load tag pointers.", "GUI Handler Error!!");
    return missing;
}

void HConfigAudio::Shutdown() {}

BIT HConfigAudio::Show(U32 requestId, BIT openNow)
{
    if (openNow && !Showing && !ClosePending) {
        ReadVolumes();
        OpenerId = requestId;
        CRavenGUI::OpenWindow(requestId, WindowName);
    }
    if (ClosePending && requestId == OpenerId) {
        ClosePending = false;
        return true;
    }
    return false;
}

void HConfigAudio::OnEvent()
{
    if (!Showing)
        return;
    if (Clicked(".cancel") || Clicked(".caption.close")) {
        CloseDialog();
    } else if (Clicked(".apply")) {
        ApplyVolumes();
    } else if (Clicked(".ok")) {
        // The positions are written before the window closes; Cancel differs only in skipping
        // this.
        ApplyVolumes();
        CloseDialog();
    }
}

void HConfigAudio::ReadVolumes()
{
    if (Showing)
        return;
    Showing = true;
    ClosePending = false;
    std::array<F64, Bars.size()> volumes{};
    // The cap keeps a volume above 1.0 from giving a negative position.
    for (std::size_t i = 0; i < Bars.size(); ++i)
        volumes[i] = std::min(Bars[i].volume(ReadOnly), 1.0);
    // Positions run downwards and are rounded to the nearest step: volume 0.75 gives 268435456 -
    // 201326592 = 67108864, which ApplyVolumes turns back into 0.75.
    for (std::size_t i = 0; i < Bars.size(); ++i)
        if (const Sx<IQtmlTag>& bar = Bars[i].tag) {
            (void)bar->SetIntProperty("beg", 0);
            (void)bar->SetIntProperty("end", VolumeRange);
            (void)bar->SetIntProperty("pos", VolumeRange - S32(volumes[i] * VolumeRange + 0.5));
        }
}

void HConfigAudio::ApplyVolumes()
{
    for (const VolumeBar& bar : Bars)
        if (bar.tag)
            (void)bar.volume((VolumeRange - F64(bar.tag->GetIntProperty("pos"))) * Unit);
}
