#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A small writer of one-line JSON, keys in the order they are written.
class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void Value(std::int64_t number);
    void Value(bool flag);
    void Value(std::string_view text);
    void Value(const char* text) { Value(std::string_view(text)); }
    void Value(int number) { Value(static_cast<std::int64_t>(number)); }
    void Value(unsigned number) { Value(static_cast<std::int64_t>(number)); }

    const std::string& Text() const { return out_; }

private:
    void Separate();

    std::string out_;
    bool needComma_ = false;
};

// Appends text as a JSON string; invalid UTF-8 becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
