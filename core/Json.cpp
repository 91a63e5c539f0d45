#include "core/Json.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80)
        return 1;
    // Lead bytes C0 and C1 are rejected here, since they could only encode overlong two-byte
    // forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // For example, E0 80 80 decodes to 0 and is rejected as overlong; F4 90 80 80 exceeds
    // 0x10FFFF.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        // Only the offending byte is skipped, so decoding resumes at the very next byte.
        if (length == 0) {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        text.remove_prefix(length);
    }
    out += '"';
}

void JsonWriter::Separate()
{
    if (needComma_)
        out_ += ',';
    needComma_ = false;
}

void JsonWriter::BeginObject()
{
    Separate();
    out_ += '{';
}

void JsonWriter::EndObject()
{
    out_ += '}';
    needComma_ = true;
}

void JsonWriter::BeginArray()
{
    Separate();
    out_ += '[';
}

void JsonWriter::EndArray()
{
    out_ += ']';
    needComma_ = true;
}

void JsonWriter::Key(std::string_view key)
{
    Separate();
    AppendJsonString(out_, key);
    out_ += ':';
}

void JsonWriter::Value(std::int64_t number)
{
    Separate();
    out_ += std::to_string(number);
    needComma_ = true;
}

void JsonWriter::Value(bool flag)
{
    Separate();
    out_ += flag ? "true" : "false";
    needComma_ = true;
}

void JsonWriter::Value(std::string_view text)
{
    Separate();
    AppendJsonString(out_, text);
    needComma_ = true;
}
