// The desktop without a display: no window, no cursor, no sound; the clipboard lives in the
// process.
#include "Platform/PlatDesktopBackend.h"

#include "Libs/Nvwa/debug_new.h"

#include <algorithm>

namespace
{
// Answers desktop calls with no effect or a zero, apart from the clipboard, which is a plain list
// of formats held in formats_.
class HeadlessDesktop final : public IPlatDesktopBackend
{
public:
    void LoadCursors() override {}
    void ShowCursor(U64, PlatCursorKind) override {}
    void Raise(U64) override {}
    S32 TaskbarHeight() override { return 0; }
    void Bell() override {}

    // Replaces the whole content; formats from an earlier call do not survive.
    void ClipboardSet(std::vector<PlatClipFormat> formats) override { formats_ = std::move(formats); }
    void ClipboardEmpty() override { formats_.clear(); }
    BIT ClipboardHas(std::string_view format) override { return Find(format) != nullptr; }
    BIT ClipboardGet(std::string_view format, std::vector<U08>& bytes) override
    {
        const PlatClipFormat* found = Find(format);
        // When the format is absent, the caller's bytes stay as they were.
        if (found)
            bytes = found->bytes;
        return found != nullptr;
    }
    void ClipboardServe(S32) override {}

private:
    // The result points into formats_, so it holds only until the next ClipboardSet or
    // ClipboardEmpty. With duplicate names the first entry wins.
    const PlatClipFormat* Find(std::string_view format) const
    {
        auto it = std::find_if(formats_.begin(), formats_.end(),
                               [&](const PlatClipFormat& f) { return f.name == format; });
        return it == formats_.end() ? nullptr : &*it;
    }

    std::vector<PlatClipFormat> formats_;
};
} // namespace

std::unique_ptr<IPlatDesktopBackend> PlatHeadlessDesktopCreate() { return std::unique_ptr<IPlatDesktopBackend>(SITE_NEW HeadlessDesktop()); }
