#pragma once
// UTF-8 decoding, shared by the framework's text conversions and the platform's own text output.

#include <cstddef>
#include <string_view>

// The next code point of UTF-8 text at `pos` (pos < text.size()), advancing it; a malformed
// sequence yields U+FFFD and consumes its maximal valid prefix (at least one byte).
char32_t PlatDecodeUtf8(std::string_view text, std::size_t& pos);
