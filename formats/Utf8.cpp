/*
 * Decodes the UTF-8 sequence at the start of a text into its code point and length, and encodes a
 * code point back into UTF-8. Decoding rejects bad lead bytes, input that is too short, bad
 * continuation bytes, overlong 3- and 4-byte forms, surrogates and values past U+10FFFF. Encoding
 * turns surrogates and out-of-range values into U+FFFD.
 */
#include "formats/Utf8.h"

#include <cstdint>

std::size_t Utf8SequenceLength(std::string_view text, char32_t* code)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    std::uint32_t value;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Only 3- and 4-byte forms need this test. E0 80 80 decodes to 0, below 0x800, and is refused,
    // and F4 90 80 80 decodes to 0x110000, which the next test refuses.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF)
        return 0;
    if (code != nullptr)
        *code = static_cast<char32_t>(value);
    return length;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    const auto put = [&](std::uint32_t value) { out += static_cast<char>(static_cast<unsigned char>(value)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        // For U+00E9, 0xE9 >> 6 is 3 and gives C3, and 0xE9 & 0x3F is 0x29 and gives A9, so the
        // result is C3 A9.
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}
