/*
 * Builds compact one-line JSON in a single string. AppendJsonString escapes keys and text values,
 * and JsonWriter appends tokens in the order they are called. needComma_ is set after each
 * finished value or closed container, so the next item is written after a comma.
 */
#include "formats/Json.h"

#include <cstdio>

#include "formats/Utf8.h"

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.front());
        // A length of 0 is taken as a byte that starts no valid sequence. It becomes an escaped
        // U+FFFD and only that one byte is skipped, so decoding resumes at the next byte.
        const std::size_t length = Utf8SequenceLength(text);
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
    // Separate clears needComma_ and nothing here sets it again, so the value written after a key
    // follows the colon with no comma.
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
