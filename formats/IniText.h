#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The text of the settings file, in the INI dialect that Qt's QSettings reads and
// writes, so that files written by earlier versions of the game load unchanged and
// the files the game writes look exactly as before:
//
//   [Vozerore2]
//   HighScore1\Name1=Penguin
//   Players=2
//
// Keys are full paths with '/' ("Vozerore2/HighScore1/Name1"); the first part is the
// section. Every value is plain text. A value of another kind (a list "a, b", or a
// typed value such as "@Variant(…)" or "@ByteArray(…)") is kept as it stands in the
// file and written back unchanged, but never decoded: it reads as missing.
class IniDocument {
public:
    // Reads a file's bytes. Lines that cannot be read are skipped and mark the text
    // as damaged.
    static IniDocument Parse(std::string_view bytes);

    // The whole file: sections in the order they first appeared in the text read,
    // new sections after them by name, keys sorted within each section.
    std::string Serialize() const;

    // The value of a key as plain text; nothing when the key is missing or its value
    // is not plain text.
    std::optional<std::string> Text(const std::string& key) const;

    // Sets a key to plain text; true when the document changed.
    bool SetText(const std::string& key, std::string_view text);

    void Clear() { entries_.clear(); }

    // Whether some line of the text read was not a section, a value or a comment, or
    // the file could not be taken as text at all.
    bool Damaged() const { return damaged_; }
    void MarkDamaged() { damaged_ = true; }

    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        std::string raw;        // the value as it stands in the file, escapes and quotes included
        std::size_t position;   // order of appearance in the text read; new keys come last
    };

    std::map<std::string, Entry> entries_;
    std::size_t nextPosition_ = 0;
    bool damaged_ = false;
};

// The escaped form of plain text as a value in the file, and back.
std::string EscapeIniValue(std::string_view text);
std::optional<std::string> UnescapeIniValue(std::string_view raw);

// "Vozerore2\key" + "1Pkey0" → "Vozerore2/key/1Pkey0".
std::string IniKey(std::string_view section, std::string_view name);
