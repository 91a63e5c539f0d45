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
        Scan scan;
        scan.start = pos_;
        while (scan.start < data_.size() && IsBlank(data_[scan.start]))
            ++scan.start;
        scan.at = scan.start;
        while (scan.at < data_.size() && !Take(scan)) {
        }
        pos_ = scan.at;
        line.text = data_.substr(scan.start, scan.at - scan.start);
        line.equals = scan.equals == std::string_view::npos ? scan.equals : scan.equals - scan.start;
        return !line.text.empty();
    }

private:
    // Where the scan of a line stands.
    struct Scan {
        std::size_t start = 0;  // the line's first character
        std::size_t at = 0;     // the next character to take
        std::size_t equals = std::string_view::npos;
        bool inQuotes = false;
    };

    // Takes the character at `scan.at`; true when the line ends before it (it stays unread).
    bool Take(Scan& scan)
    {
        const char c = data_[scan.at++];
        switch (c) {
        case '=':
            if (!scan.inQuotes && scan.equals == std::string_view::npos)
                scan.equals = scan.at - 1;
            return false;
        case '\n':
        case '\r': return TakeLineEnd(scan);
        case '\\': TakeJoinedCharacter(scan); return false;
        case '"': scan.inQuotes = !scan.inQuotes; return false;
        case ';': return TakeSemicolon(scan);
        default: return false;
        }
    }

    // A line end: passed over before the line's first character, kept inside quotes.
    bool TakeLineEnd(Scan& scan)
    {
        if (scan.at == scan.start + 1) {
            ++scan.start;
            return false;
        }
        return EndsBefore(scan);
    }

    // After a backslash: the next character belongs to the line, and "\r\n" or "\n\r"
    // after it count as one.
    void TakeJoinedCharacter(Scan& scan)
    {
        if (scan.at >= data_.size())
            return;
        const char escaped = data_[scan.at++];
        if (scan.at < data_.size() && IsLineEndPair(escaped, data_[scan.at]))
            ++scan.at;
    }

    static bool IsLineEndPair(char first, char second)
    {
        return (first == '\n' && second == '\r') || (first == '\r' && second == '\n');
    }

    // ';' opens a comment line at the line's start, and ends the line elsewhere outside quotes.
    bool TakeSemicolon(Scan& scan)
    {
        if (scan.at != scan.start + 1)
            return EndsBefore(scan);
        while (scan.at < data_.size() && data_[scan.at] != '\n' && data_[scan.at] != '\r')
            ++scan.at;
        while (scan.at < data_.size() && IsBlank(data_[scan.at]))
            ++scan.at;
        scan.start = scan.at;
        return false;
    }

    // Outside quotes the line ends before the character just taken.
    static bool EndsBefore(Scan& scan)
    {
        if (scan.inQuotes)
            return false;
        --scan.at;
        return true;
    }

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

// The character a backslash and `code` stand for, when they are one of the simple escapes.
const char* SimpleEscape(char code)
{
    static constexpr std::pair<char, char> kEscapes[] = {
        {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
        {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
    };
    const auto* known =
        std::find_if(std::begin(kEscapes), std::end(kEscapes), [code](const auto& escape) { return escape.first == code; });
    return known != std::end(kEscapes) ? &known->second : nullptr;
}

// The value of a digit in base 8 or 16; -1 when it is none.
int DigitValue(char c, std::uint32_t base)
{
    if (base == 8)
        return c >= '0' && c <= '7' ? c - '0' : -1;
    return HexValue(c);
}

// Reads a value's text, one piece at a time: plain stretches, escapes, quotes and the
// commas of a list.
class ValueReader {
public:
    explicit ValueReader(std::string_view raw) : raw_(raw) {}

    ValueText Read()
    {
        SkipBlanks();
        while (at_ < raw_.size()) {
            switch (raw_[at_]) {
            case '\\':
                if (!TakeEscape())
                    return std::move(value_);  // a backslash at the very end: the text as it stands
                break;
            case '"': TakeQuote(); break;
            case ',': TakeComma(); break;
            default: TakePlain(); break;
            }
        }
        if (!quoted_)
            ChopTrailingBlanks(value_.text, chopLimit_);
        return std::move(value_);
    }

private:
    void SkipBlanks()
    {
        while (at_ < raw_.size() && (raw_[at_] == ' ' || raw_[at_] == '\t'))
            ++at_;
    }

    // A backslash and what follows it; false when the text ends at the backslash.
    bool TakeEscape()
    {
        ++at_;
        if (at_ >= raw_.size())
            return false;
        const char code = raw_[at_++];
        std::string& out = value_.text;
        if (const char* plain = SimpleEscape(code)) {
            out += *plain;
        } else if (code == 'x' && at_ < raw_.size() && IsHexDigit(raw_[at_])) {
            AppendUtf8(out, Number(16));
        } else if (code >= '0' && code <= '7') {
            --at_;  // the first digit is the code itself
            AppendUtf8(out, Number(8));
        } else if (code == '\n' || code == '\r') {
            SkipJoinedLineEnd(code);
        }
        // Any other escaped character is dropped.
        chopLimit_ = out.size();
        return true;
    }

    // The digits in `base` from here on, as one number.
    std::uint32_t Number(std::uint32_t base)
    {
        std::uint32_t number = 0;
        for (int digit = 0; at_ < raw_.size() && (digit = DigitValue(raw_[at_], base)) >= 0; ++at_)
            number = number * base + static_cast<std::uint32_t>(digit);
        return number;
    }

    // A joined line: "\r\n" and "\n\r" count as one line end.
    void SkipJoinedLineEnd(char first)
    {
        if (at_ < raw_.size() && (raw_[at_] == '\n' || raw_[at_] == '\r') && raw_[at_] != first)
            ++at_;
    }

    void TakeQuote()
    {
        ++at_;
        quoted_ = true;
        inQuotes_ = !inQuotes_;
        if (inQuotes_)
            return;
        SkipBlanks();
        chopLimit_ = value_.text.size();
    }

    // A comma outside quotes starts the next item of a list; inside, it is text.
    void TakeComma()
    {
        if (inQuotes_) {
            TakePlain();
            return;
        }
        value_.isList = true;
        value_.text.clear();
        quoted_ = false;
        ++at_;
        SkipBlanks();
        chopLimit_ = 0;
    }

    void TakePlain()
    {
        std::size_t end = at_ + 1;
        while (end < raw_.size() && raw_[end] != '\\' && raw_[end] != '"' && raw_[end] != ',')
            ++end;
        value_.text.append(raw_.substr(at_, end - at_));
        at_ = end;
    }

    std::string_view raw_;
    std::size_t at_ = 0;
    ValueText value_;
    bool inQuotes_ = false;
    bool quoted_ = false;
    // Where trailing blanks may be cut back to: blanks written by an escape or inside
    // quotes stay.
    std::size_t chopLimit_ = 0;
};

ValueText UnescapeValueText(std::string_view raw) { return ValueReader(raw).Read(); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The section of a full key (before its first '/') and the rest.
std::pair<std::string_view, std::string_view> SplitKey(std::string_view key)
{
    const std::size_t slash = key.find('/');
    if (slash == std::string_view::npos)
        return {std::string_view(), key};
    return {key.substr(0, slash), key.substr(slash + 1)};
}

// "\x" and a character's code in hex, without leading zeros.
void AppendHexEscape(std::string& out, unsigned char code)
{
    out += "\\x";
    if (code >= 0x10)
        out += kLowerHex[code >> 4];
    out += kLowerHex[code & 0xF];
}

// Appends a character of a value as the file writes it: control characters, quotes and
// backslashes escaped. True when the escape is a number (which a hex digit after it
// would lengthen).
bool AppendEscaped(std::string& out, char c)
{
    static constexpr std::pair<char, std::string_view> kNamed[] = {
        {'\0', "\\0"}, {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"},  {'\n', "\\n"},
        {'\r', "\\r"}, {'\t', "\\t"}, {'\v', "\\v"}, {'"', "\\\""}, {'\\', "\\\\"},
    };
    const auto* named =
        std::find_if(std::begin(kNamed), std::end(kNamed), [c](const auto& escape) { return escape.first == c; });
    if (named != std::end(kNamed)) {
        out += named->second;
        return c == '\0';
    }
    if (static_cast<unsigned char>(c) <= 0x1F) {
        AppendHexEscape(out, static_cast<unsigned char>(c));
        return true;
    }
    out += c;
    return false;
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
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;  // after a numeric escape, which would take a hex digit along
    for (const char c : value) {
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfHexDigit && IsHexDigit(c))
            AppendHexEscape(out, static_cast<unsigned char>(c));
        else
            escapeNextIfHexDigit = AppendEscaped(out, c);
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
