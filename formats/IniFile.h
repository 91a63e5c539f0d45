#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Why what was written did not reach the settings file.
struct SaveFailure {
    std::string file;    // the file's path
    std::string reason;  // in words, for the player
};

// The settings key, seen as an initialisation file: sections addressed by their
// relative path ("Vozerore2", "Vozerore2\HighScore1", …) holding named string values.
// Integers are signed decimal text, booleans "0"/"1".
class IniFile {
public:
    virtual ~IniFile() = default;

    // The stored text, or nothing when the section or the value does not exist.
    virtual bool ReadText(std::string_view section, std::string_view name, std::string& text) = 0;
    virtual void WriteText(std::string_view section, std::string_view name, std::string_view text) = 0;

    // Ends the current read or write: what was written goes to the file now. Nothing
    // when it got there (or nothing was written); otherwise why not.
    virtual std::optional<SaveFailure> EndOperation() { return std::nullopt; }

    // The default when the value is missing or its text is not a decimal integer
    // (that fits in 32 bits).
    std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t fallback);
    bool ReadBool(std::string_view section, std::string_view name, bool fallback);
    std::string ReadString(std::string_view section, std::string_view name, std::string_view fallback);
    void WriteInteger(std::string_view section, std::string_view name, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view name, bool value);
    void WriteString(std::string_view section, std::string_view name, std::string_view value);
};

// Parses signed decimal text ("-1", "+7", "40") into a 32-bit integer; false for
// anything else, blanks and out-of-range numbers included.
bool ParseDecimal(std::string_view text, std::int32_t& value);

// Settings kept in memory: used by the headless runner and by tests.
class MemoryIniFile final : public IniFile {
public:
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override;
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override;

    // "section\name" → text
    std::map<std::string, std::string> values;
};
