// Text and bitmap tags: their attributes, texts and content sizes.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlTagValues.h"
#include "RGUI/QtmlThemeEntry.h"

#include <array>
#include <string>
#include <string_view>

namespace
{
constexpr std::array<std::string_view, 3> TextAligns = {"left", "right", "center"};
} // namespace

// Gives the properties their types first, then reads the attributes. Each parse call takes the
// tracker's next attribute, so the calls must stay in this order.
Ttext::Ttext(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    for (const char* name : {"color", "font", "keycolor"})
        Property(name).Set(QtmlThemeRef());
    Property("text").Set(QtmlText());
    Property("key").Set(QtmlText());
    Property("text").Set(ParseTextAttr(tracker));
    Property("font").Set(ParseThemeRefAttr(tracker, QtmlRefFont));
    // "colors" after "color": the later one given wins.
    for (int i = 0; i < 2; ++i)
        if (const QtmlThemeRef given = ParseThemeRefAttr(tracker, QtmlRefColour); given.GetKind() != QtmlRefNone)
            Property("color").Set(given);
    // Keywords count from 1, so left, right and center become 0, 1 and 2; a missing or unknown
    // word also ends as 0.
    align = std::max(0, KeywordValue(GetAttrString(tracker), TextAligns) - 1);
    Property("key").Set(ParseTextAttr(tracker));
    // Worked out once here; ContentWidth relies on it to decide whether the key's width counts.
    hasKey = !Property("key").Access<QtmlText>().GetString().empty();
    Property("keycolor").Set(ParseThemeRefAttr(tracker, QtmlRefColour));
    ellipsis = HasAttrValue(tracker);
    contrast = HasAttrValue(tracker);
    wrap = HasAttrValue(tracker);
    Instantiate(tracker);
}


void Ttext::SetText(const std::string& text)
{
    QtmlText literal;
    (void)literal.Parse(text, true);
    Property("text").Set(literal);
}

const QtmlThemeEntry& QtmlEntryOf(IQtmlTag& tag, const char* property)
{
    return tag.Property(property).Access<QtmlThemeRef>().Resolve();
}

// A negative font index in the theme entry means that no font is set.
QGEID Ttext::Font_()
{
    const S32 font = QtmlEntryOf(*this, "font").font;
    return font < 0 ? NoQGEID : QGEID(font);
}

// Wraps to the tag's width only once the rectangle has an area; before that the text is returned
// unwrapped. Both content sizes measure this string, so they agree with each other.
std::string Ttext::ShownText()
{
    std::string text = Property("text").Access<QtmlText>().GetString();
    if (wrap && !rect.IsEmpty())
        text = CRender::WrapText(Font_(), text, QtmlMinus(rect.right, rect.left));
    return text;
}

// The key is measured in the same font and added without a gap: a text of 80 and a key of 25 give
// 105.
S32 Ttext::ContentWidth()
{
    const QGEID font = Font_();
    S32 width = CRender::TextWidth(font, ShownText());
    if (hasKey)
        width = QtmlPlus(width, CRender::TextWidth(font, Property("key").Access<QtmlText>().GetString()));
    return width;
}

S32 Ttext::ContentHeight() { return CRender::TextHeight(Font_(), ShownText()); }

Tbmp::Tbmp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    // The template argument fixes the stored type as a typed pointer; a bare nullptr would carry
    // its own type.
    Property("bmp").Set<BITMAP*>(nullptr);
    Property("vec").Set<const QtmlBitmapList*>(nullptr);
    bitmapChanged = true;
    lastBitmap = nullptr;
    sprite.Release();
    colour = ParseThemeRefAttr(tracker, QtmlRefColour);
    Instantiate(tracker);
}

// A single bitmap and a list exclude each other, so setting one clears the other here and in
// SetVec.
void Tbmp::SetBmp(BITMAP* bitmap)
{
    Property("bmp").Set<BITMAP*>(bitmap);
    Property("vec").Set<const QtmlBitmapList*>(nullptr);
}

void Tbmp::SetVec(const QtmlBitmapList* list)
{
    Property("bmp").Set<BITMAP*>(nullptr);
    Property("vec").Set<const QtmlBitmapList*>(list);
}
