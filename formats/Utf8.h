#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence at the start of text (1 … 4), or 0 when text is
// empty or starts with a byte that begins no valid sequence (overlong forms and
// surrogates included). The code point is stored in `code` when given.
std::size_t Utf8SequenceLength(std::string_view text, char32_t* code = nullptr);

// Appends a code point in UTF-8; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t code);
