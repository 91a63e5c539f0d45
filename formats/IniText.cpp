#include "formats/IniText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "formats/Utf8.h"

namespace {

constexpr std::size_t kNewKey = std::numeric_limits<std::size_t>::max();
constexpr char kUpperHex[] = "0123456789ABCDEF";  // codes in keys
constexpr char kLowerHex[] = "0123456789abcdef";  // codes in values

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a stretch of ordinary text in a line.
bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsHexDigit(char c) { return HexValue(c) >= 0; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view Trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// One logical line of the file: a section header, a "key=value" line or a line
// without '='. A quoted stretch may run over line ends, a backslash joins the next
// line, and ';' outside quotes starts a comment that runs to the end of the line.
struct Line {
    std::string_view text;
    std::size_t equals = std::string_view::npos;  // the first '=' outside quotes
};

class LineReader {
public:
    explicit LineReader(std::string_view data) : data_(data) {}

    bool Next(Line& line)
    {
        const std::size_t size = data_.size();
        std::size_t start = pos_;
        while (start < size && IsBlank(data_[start]))
            ++start;
        std::size_t equals = std::string_view::npos;
        bool inQuotes = false;
        std::size_t i = start;
        while (i < size) {
            const char c = data_[i];
            ++i;
            if (!IsSpecial(c))
                continue;
            if (c == '=') {
                if (!inQuotes && equals == std::string_view::npos)
                    equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (i == start + 1) {
                    ++start;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < size) {
                    const char escaped = data_[i++];
                    if (i < size) {
                        const char next = data_[i];
                        if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                            ++i;
                    }
                }
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (i == start + 1) {  // ';' opening a comment line
                while (i < size && data_[i] != '\n' && data_[i] != '\r')
                    ++i;
                while (i < size && IsBlank(data_[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {  // ';' ending the line
                --i;
                break;
            }
        }
        pos_ = i;
        line.text = data_.substr(start, i - start);
        line.equals = equals == std::string_view::npos ? equals : equals - start;
        return !line.text.empty();
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Key text: '\' stands for '/', "%XX" and "%UXXXX" for a character by its code.
std::string UnescapeKey(std::string_view text)
{
    std::string key;
    char16_t pendingHigh = 0;  // a high surrogate waiting for its low half
    const auto flushPending = [&] {
        if (pendingHigh != 0)
            AppendUtf8(key, 0xFFFD);
        pendingHigh = 0;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            const bool wide = text[i + 1] == 'U';
            const std::size_t first = i + (wide ? 2 : 1);
            const std::size_t digits = wide ? 4 : 2;
            if (first + digits <= text.size() &&
                std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                            text.begin() + static_cast<std::ptrdiff_t>(first + digits), IsHexDigit)) {
                char32_t unit = 0;
                for (std::size_t d = 0; d < digits; ++d)
                    unit = unit * 16 + static_cast<char32_t>(HexValue(text[first + d]));
                i = first + digits;
                if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
                    AppendUtf8(key, 0x10000 + ((static_cast<char32_t>(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh = 0;
                    continue;
                }
                flushPending();
                if (unit >= 0xD800 && unit <= 0xDBFF)
                    pendingHigh = static_cast<char16_t>(unit);
                else
                    AppendUtf8(key, unit);
                continue;
            }
        }
        flushPending();
        key += c == '\\' ? '/' : c;
        ++i;
    }
    flushPending();
    return key;
}

// The reverse: letters, digits, '_', '-' and '.' stay, '/' becomes '\', every other
// character its code.
std::string EscapeKey(std::string_view key)
{
    std::string text;
    const auto hex = [&](std::uint32_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text += kUpperHex[(value >> shift) & 0xF];
    };
    while (!key.empty()) {
        char32_t code = 0xFFFD;
        std::size_t length = Utf8SequenceLength(key, &code);
        if (length == 0) {
            length = 1;
            code = 0xFFFD;
        }
        key.remove_prefix(length);
        const bool plain = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                           (code >= '0' && code <= '9') || code == '_' || code == '-' || code == '.';
        if (code == '/') {
            text += '\\';
        } else if (plain) {
            text += static_cast<char>(code);
        } else if (code <= 0xFF) {
            text += '%';
            hex(code, 2);
        } else if (code <= 0xFFFF) {
            text += "%U";
            hex(code, 4);
        } else {
            const char32_t offset = code - 0x10000;
            text += "%U";
            hex(0xD800 + (offset >> 10), 4);
            text += "%U";
            hex(0xDC00 + (offset & 0x3FF), 4);
        }
    }
    return text;
}

void ChopTrailingBlanks(std::string& text, std::size_t limit)
{
    while (text.size() > limit && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
}

// The value text of a line, unescaped. A comma outside quotes makes a list, which
// is not plain text.
struct ValueText {
    std::string text;
    bool isList = false;
};

ValueText UnescapeValueText(std::string_view raw)
{
    ValueText value;
    std::string& out = value.text;
    bool inQuotes = false;
    bool quoted = false;
    std::size_t i = 0;
    const std::size_t size = raw.size();
    const auto skipBlanks = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    // Where trailing blanks may be cut back to: blanks written by an escape or inside
    // quotes stay.
    std::size_t chopLimit = 0;
    skipBlanks();
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            if (i >= size)
                return value;
            const char code = raw[i++];
            static constexpr std::pair<char, char> kEscapes[] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
            };
            const auto* known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                             [&](const auto& escape) { return escape.first == code; });
            if (known != std::end(kEscapes)) {
                out += known->second;
            } else if (code == 'x' && i < size && IsHexDigit(raw[i])) {
                std::uint32_t number = 0;
                while (i < size && IsHexDigit(raw[i]))
                    number = (number << 4) + static_cast<std::uint32_t>(HexValue(raw[i++]));
                AppendUtf8(out, number);
            } else if (code >= '0' && code <= '7') {
                std::uint32_t number = static_cast<std::uint32_t>(code - '0');
                while (i < size && raw[i] >= '0' && raw[i] <= '7')
                    number = (number << 3) + static_cast<std::uint32_t>(raw[i++] - '0');
                AppendUtf8(out, number);
            } else if ((code == '\n' || code == '\r') && i < size) {
                // A joined line: "\r\n" and "\n\r" count as one line end.
                if ((raw[i] == '\n' || raw[i] == '\r') && raw[i] != code)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = out.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = out.size();
            }
        } else if (c == ',' && !inQuotes) {
            value.isList = true;
            out.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            std::size_t end = i + 1;
            while (end < size && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',')
                ++end;
            out.append(raw.substr(i, end - i));
            i = end;
        }
    }
    if (!quoted)
        ChopTrailingBlanks(out, chopLimit);
    return value;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The section of a full key (before its first '/') and the rest.
std::pair<std::string_view, std::string_view> SplitKey(std::string_view key)
{
    const std::size_t slash = key.find('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), key};
    return {key.substr(0, slash), key.substr(slash + 1)};
}

}  // namespace

std::string EscapeIniValue(std::string_view text)
{
    // Text that would read as a typed value is marked as text: a leading '@' is doubled,
    // and text with a NUL character is written as @String(…).
    std::string value;
    const bool hasNul = text.find('\0') != std::string_view::npos;
    if (hasNul)
        value = "@String(";
    else if (StartsWith(text, "@"))
        value = "@";
    value.append(text);
    if (hasNul)
        value += ')';

    std::string out;
    // "\x" and the character's code in hex, without leading zeros.
    const auto hexEscape = [&out](unsigned char code) {
        out += "\\x";
        if (code >= 0x10)
            out += kLowerHex[code >> 4];
        out += kLowerHex[code & 0xF];
    };
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;  // after a numeric escape, which would take a hex digit along
    for (const char c : value) {
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfHexDigit && IsHexDigit(c)) {
            hexEscape(static_cast<unsigned char>(c));
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfHexDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            if (static_cast<unsigned char>(c) <= 0x1F) {
                hexEscape(static_cast<unsigned char>(c));
                escapeNextIfHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
        out.insert(out.begin(), '"');
        out += '"';
    }
    return out;
}

std::optional<std::string> UnescapeIniValue(std::string_view raw)
{
    ValueText value = UnescapeValueText(raw);
    if (value.isList)
        return std::nullopt;
    std::string& text = value.text;
    if (!StartsWith(text, "@"))
        return text;
    if (text.back() == ')') {
        if (StartsWith(text, "@String("))
            return text.substr(8, text.size() - 9);
        // Typed values are never decoded.
        for (const char* typed : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
            if (StartsWith(text, typed))
                return std::nullopt;
        if (text == "@Invalid()")
            return std::nullopt;
    }
    if (StartsWith(text, "@@"))
        return text.substr(1);
    return text;
}

std::string IniKey(std::string_view section, std::string_view name)
{
    std::string key(section);
    std::replace(key.begin(), key.end(), '\\', '/');
    key += '/';
    key += name;
    return key;
}

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument document;
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (bytes.find('\0') != std::string_view::npos)
        document.damaged_ = true;

    std::string section;  // the prefix of the current section's keys: "" or "Name/"
    LineReader reader(bytes);
    Line line;
    while (reader.Next(line)) {
        if (line.text.front() == '[') {
            const std::size_t close = line.text.find(']');
            if (close == std::string_view::npos)
                document.damaged_ = true;
            const std::string_view name =
                Trimmed(line.text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            if (EqualsIgnoringCase(name, "general"))
                section.clear();
            else if (EqualsIgnoringCase(name, "%general"))
                section = std::string(name.substr(1)) + "/";
            else
                section = UnescapeKey(name) + "/";
            continue;
        }
        if (line.equals == std::string_view::npos) {
            document.damaged_ = true;
            continue;
        }
        std::string_view name = line.text.substr(0, line.equals);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (name.empty()) {
            document.damaged_ = true;
            continue;
        }
        const std::string key = section + UnescapeKey(name);
        const std::string_view raw = line.text.substr(line.equals + 1);
        const auto [entry, added] = document.entries_.try_emplace(key, Entry{std::string(raw), document.nextPosition_});
        if (!added)
            entry->second.raw = std::string(raw);  // a later line wins, in the first one's place
        ++document.nextPosition_;
    }
    return document;
}

std::optional<std::string> IniDocument::Text(const std::string& key) const
{
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return std::nullopt;
    return UnescapeIniValue(found->second.raw);
}

bool IniDocument::SetText(const std::string& key, std::string_view text)
{
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        if (UnescapeIniValue(found->second.raw) == text)
            return false;
        found->second.raw = EscapeIniValue(text);
        return true;
    }
    entries_.emplace(key, Entry{EscapeIniValue(text), kNewKey});
    return true;
}

std::string IniDocument::Serialize() const
{
    struct Section {
        std::string_view name;
        std::size_t position = kNewKey;
        std::vector<std::pair<std::string_view, const Entry*>> keys;
    };
    std::map<std::string_view, Section> sections;
    for (const auto& [key, entry] : entries_) {
        const auto [sectionName, name] = SplitKey(key);
        Section& section = sections[sectionName];
        section.name = sectionName;
        section.position = std::min(section.position, entry.position);
        section.keys.emplace_back(name, &entry);
    }
    std::vector<const Section*> order;
    for (const auto& [name, section] : sections)
        order.push_back(&section);
    std::stable_sort(order.begin(), order.end(),
                     [](const Section* a, const Section* b) { return a->position < b->position; });

    std::string out;
    for (const Section* section : order) {
        if (!out.empty())
            out += '\n';
        const std::string name = EscapeKey(section->name);
        if (name.empty())
            out += "[General]\n";
        else if (EqualsIgnoringCase(name, "general"))
            out += "[%General]\n";
        else
            out += "[" + name + "]\n";
        // The keys come from the map in order, so each section's are sorted.
        for (const auto& [key, entry] : section->keys) {
            out += EscapeKey(key);
            out += '=';
            out += entry->raw;
            out += '\n';
        }
    }
    return out;
}
