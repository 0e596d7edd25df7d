// libFuzzer target over the layout value equations: the input is one equation, parsed as the
// markup reader parses it and evaluated against a fixed theme, as a percentage too. Every input
// must end in a value or the equation's error box, never in a sanitizer report or a hang.

#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlExprNode.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Start()
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    const U32 theme = CRavenGUI::AddTheme("Carbon");
    const char* names[] = {"form.left.w", "gap", "a", "Auto", " 5"};
    S32 number = 24;
    for (const char* name : names) {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryValue;
        entry.number = number;
        number = number * -7 + 1;
        (void)CRavenGUI::InsertThemeEntry(name, theme, entry, false, CRavenGUI::QtmlDefault::None);
    }
    (void)CRavenGUI::GetThemeEntry(U32(-1));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    QtmlExprNode node("", 0);
    (void)node.ParseValueEquation(std::string(reinterpret_cast<const char*>(data), size));
    (void)node.EvalValueNode();
    node.SetPercentBase(size % 2 ? -640 : S32(0x80000000));
    const QtmlExprNode copy = node;
    (void)copy.EvalValueNode();
    return 0;
}
