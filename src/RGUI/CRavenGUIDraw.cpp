// CRavenGUI: the per-frame passes. The update pass lets every window's tags detect their changes,
// the rectangles of the windows above the main window go to the renderer, and the draw pass asks
// every window to draw: what changed, plus everything inside the rectangles of windows closed in
// the last four frames and, for four frames, a window just opened. Drawing only queues requests.

#include "RGUI/CRavenGUILocal.h"

#include "Main/Engine/Render/CRender.h"

#include <algorithm>

namespace CRavenGUI
{
namespace
{
using Local::W;

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }
} // namespace

// The tags' own draws read the same flag: inside a forced redraw every tag draws itself.
BIT IsForcedRedraw() { return IsQtmlFullRedraw(); }

void UpdateGuiWindows()
{
    CRender::SetScreenSpace(1);
    const BIT force = GetRefreshCountdown() != 0;
    Local::Windows& w = W();
    for (std::size_t k = 0; k < w.entries.size(); ++k)
        if (const Sx<IQtmlTag> tag = w.entries[k]->tag; Live(tag))
            Local::Guarded(*tag, [&] { tag->Update(force); });
    if (GetRefreshCountdown() != 0)
        SetRefreshCountdown(GetRefreshCountdown() - 1);
}

void RegisterWindowRects()
{
    CRender::SetScreenSpace(1);
    const Local::Windows& w = W();
    const U32 n = U32(w.entries.size());
    CRender::SelectLayer(n | 0x8000);
    for (U32 k = n; k-- > 1;)
        if (k < w.entries.size()) {
            const SGuiWindow& e = *w.entries[k];
            CRender::MarkWindowRect(e.left, e.top, e.right, e.bottom);
        }
}

void DrawGui(F64)
{
    CRender::SetScreenSpace(1);
    Local::Windows& w = W();
    for (std::size_t k = 0; k < w.entries.size(); ++k) {
        SGuiWindow* e = w.entries[k].get();
        const Sx<IQtmlTag> tag = e->tag;
        if (!Live(tag))
            continue;
        const QtmlRect r{e->left, e->top, e->right, e->bottom};
        CRender::SelectLayer(U32(k));
        Local::Guarded(*tag, [&] {
            SetQtmlFullRedraw(false);
            tag->Draw(r, true);
            SetQtmlFullRedraw(true);
            for (std::size_t v = w.vacated.size(); v-- > 0;) {
                const SVacatedRect& gone = w.vacated[v];
                tag->DrawIn({std::max(gone.left, r.left), std::max(gone.top, r.top), std::min(gone.right, r.right),
                             std::min(gone.bottom, r.bottom)},
                            true);
            }
            if (e->freshFrames > 0) {
                tag->DrawIn(r, true);
                --e->freshFrames;
            }
        });
        SetQtmlFullRedraw(false);
    }
    for (std::size_t v = w.vacated.size(); v-- > 0;) {
        SVacatedRect& gone = w.vacated[v];
        if (gone.framesLeft != 0 && --gone.framesLeft <= 0)
            w.vacated.erase(w.vacated.begin() + std::ptrdiff_t(v));
    }
    if (w.entries.size() >= 2)
        for (std::size_t k = 1; k < w.entries.size(); ++k) {
            const SGuiWindow& e = *w.entries[k];
            CRender::ExcludeRect(e.left, e.top, e.right, e.bottom);
        }
}

void GuiFrameEnd(F64) {}
} // namespace CRavenGUI
