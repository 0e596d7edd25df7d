#pragma once
// The GUI manager's window state, shared by its files (private to them).

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "RGUI/CDragTracker.h"
#include "RGUI/CRavenGUI.h"

#include <memory>
#include <string_view>
#include <vector>

namespace CRavenGUI
{
// Destroys every theme image while the graphics library still runs (the tables outlive it at
// program exit); the entries keep their other values and show no image from then on.
void ReleaseThemeBitmaps();
} // namespace CRavenGUI

namespace CRavenGUI::Local
{
struct Windows
{
    // Each entry keeps its address while it is open: the drag tracker moves its edges.
    std::vector<std::unique_ptr<SGuiWindow>> entries;
    std::vector<SVacatedRect> vacated;
    S32 closeCooldown = 0;
    // Counts every opening and closing: a pass that sees it change re-reads the list.
    U64 generation = 0;
    Sx<CDragTracker> tracker;
    SGuiWindow* dragged = nullptr; // the entry the tracker moves
    S32 dragIndex = -1;
    Sx<IQtmlTag> pending;
    // The main window's close box clicked before its release latched: that release clicks no more.
    BIT closeTaken = false;
    GuiScreenQuery screen = nullptr;
};

Windows& W();
// Called before the list changes: a running drag of a window ends.
void ListChanging();
// A named theme value's number (0 for an undeclared name).
S32 ThemeValue(std::string_view name);

// Runs one window's part of a pass. A type error raised inside it (its box already shown) ends
// that window's part only: it is logged and the pass goes on with the next window.
template <class Step>
void Guarded(const IQtmlTag& window, Step step)
{
    try {
        step();
    } catch (exception& e) {
        LogLine("The GUI window \"" + window.path + "\" was skipped for this pass: " + e.message);
    }
}
} // namespace CRavenGUI::Local
