/*
 * Builds the typed reads and writes of IniFile on its two text primitives, and implements those
 * primitives for MemoryIniFile over a map. Integers are written as decimal text and booleans as
 * "1"/"0". A read returns the fallback whenever the text is missing or is not a decimal integer.
 */
#include "formats/IniFile.h"

#include <charconv>

bool ParseDecimal(std::string_view text, std::int32_t& value)
{
    // std::from_chars accepts a leading '-' but not '+', so a plus is stripped first; leading
    // blanks still fail, and a lone "+" leaves empty text, which fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || (text.front() == '-' && text.size() == 1))
        return false;
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Trailing characters, or a value outside int32 such as "2147483648", make the parse fail.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view name, std::int32_t fallback)
{
    std::string text;
    std::int32_t value = 0;
    if (!ReadText(section, name, text) || !ParseDecimal(text, value))
        return fallback;
    return value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view name, bool fallback)
{
    // Any nonzero number reads as true, for example "2"; text such as "yes" is not a number and
    // gives the fallback.
    return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}

std::string IniFile::ReadString(std::string_view section, std::string_view name, std::string_view fallback)
{
    std::string text;
    if (!ReadText(section, name, text))
        return std::string(fallback);
    return text;
}

void IniFile::WriteInteger(std::string_view section, std::string_view name, std::int32_t value)
{
    WriteText(section, name, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view name, bool value)
{
    WriteText(section, name, value ? "1" : "0");
}

void IniFile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    WriteText(section, name, value);
}

namespace {

// Joins section and name with a backslash to form the map key, so ("A", "b") is stored under
// "A\b".
std::string Key(std::string_view section, std::string_view name)
{
    std::string key(section);
    key += '\\';
    key += name;
    return key;
}

}  // namespace

bool MemoryIniFile::ReadText(std::string_view section, std::string_view name, std::string& text)
{
    const auto found = values.find(Key(section, name));
    if (found == values.end())
        return false;
    text = found->second;
    return true;
}

void MemoryIniFile::WriteText(std::string_view section, std::string_view name, std::string_view text)
{
    values[Key(section, name)] = std::string(text);
}
