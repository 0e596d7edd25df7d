#pragma once
// Small readers shared by the source files of the tag classes: attribute values and keywords as
// the constructors read them, and the test that skips child windows in a layout.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/LQtmlTracker.h"
#include "RGUI/Sx/Sx.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

// The position + 1 of a keyword (exact, case-sensitive), 0 for none.
inline S32 KeywordValue(const std::string& text, std::span<const std::string_view> words)
{
    const auto at = std::find(words.begin(), words.end(), std::string_view(text));
    return at == words.end() ? 0 : S32(at - words.begin()) + 1;
}

// The first expression of the next attribute, evaluated.
inline S32 FirstValue(LQtmlTracker& tracker) { return IQtmlTag::ParseExprNode(tracker).EvalValueNode(); }
// The next expression of the attribute read last, evaluated.
inline S32 NextValue() { return IQtmlTag::NextPooledExpr().EvalValueNode(); }

// Child windows lie over their parent and take no part in its layout.
inline BIT IsWindow(const Sx<IQtmlTag>& tag) { return !tag || tag->IsTwin(); }
