/*
 * Pins the ends of both name tables at compile time ("area" closes the 38 vocabulary names) and
 * spells out tag forms.
 */
#include "RGUI/QtmlNameTables.h"

static_assert(FindQtmlTagName("qtml") == 0 && FindQtmlTagName("area") == 37 && FindQtmlTagName("Tree") == -1);
static_assert(FindQtmlTagKind("win") == 0 && FindQtmlTagKind("area") == 27 && FindQtmlTagKind("qtml") == -1);

std::string QtmlTagFormText(const QtmlTagName& tag)
{
    const std::string name(tag.name);
    return tag.container ? "<" + name + "> and </" + name + ">" : "<" + name + "/>";
}
