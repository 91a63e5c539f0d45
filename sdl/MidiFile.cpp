#include "sdl/MidiFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sdl/RegularFile.h"

namespace {

// Reads a byte range front to back; every read says whether the bytes were there.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return at_ == bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - at_; }

    std::optional<std::uint8_t> Byte()
    {
        if (AtEnd())
            return std::nullopt;
        return bytes_[at_++];
    }
    // A number of `width` bytes, the most significant first (or last).
    std::optional<std::uint32_t> Number(int width, bool bigEndian = true)
    {
        if (Left() < static_cast<std::size_t>(width))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint32_t byte = bytes_[at_ + static_cast<std::size_t>(bigEndian ? i : width - 1 - i)];
            value = value << 8 | byte;
        }
        at_ += static_cast<std::size_t>(width);
        return value;
    }
    // MIDI's variable-length number: seven bits a byte, at most four bytes.
    std::optional<std::uint32_t> VarLen()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = Byte();
            if (!byte)
                return std::nullopt;
            value = value << 7 | (*byte & 0x7Fu);
            if ((*byte & 0x80u) == 0)
                return value;
        }
        return std::nullopt;
    }
    bool Tag(std::string_view tag)
    {
        if (Left() < tag.size() || std::string_view(reinterpret_cast<const char*>(&bytes_[at_]), tag.size()) != tag)
            return false;
        at_ += tag.size();
        return true;
    }
    // The next `length` bytes as a reader of their own; nothing when they are not all there.
    std::optional<ByteReader> Take(std::uint32_t length)
    {
        if (Left() < length)
            return std::nullopt;
        ByteReader part(bytes_.subspan(at_, length));
        at_ += length;
        return part;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool IsData(std::uint8_t byte) { return (byte & 0x80u) == 0; }

// How reading one event went.
enum class EventRead { Read, TrackEnded, Broken };

// A meta event after its 0xFF: type, length, data. The end-of-track event ends the track.
EventRead SkipMetaEvent(ByteReader& track)
{
    const auto type = track.Byte();
    const auto length = type && IsData(*type) ? track.VarLen() : std::nullopt;
    if (!length || !track.Take(*length))
        return EventRead::Broken;
    return *type == 0x2F ? EventRead::TrackEnded : EventRead::Read;
}

// A system exclusive event after its 0xF0 or 0xF7: length, data.
EventRead SkipSystemExclusive(ByteReader& track)
{
    const auto length = track.VarLen();
    return length && track.Take(*length) ? EventRead::Read : EventRead::Broken;
}

// A channel event from its first byte: a status byte, or a data byte that continues
// the running status (the channel status before it).
EventRead SkipChannelEvent(ByteReader& track, std::uint8_t first, std::uint8_t& running)
{
    std::uint8_t status = first;
    int dataBytes = 0;
    if (IsData(first)) {
        if (running == 0)
            return EventRead::Broken;
        status = running;
        dataBytes = 1;  // the byte just read was the first one
    }
    running = status;
    const std::uint8_t kind = status & 0xF0;
    const int needed = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    for (; dataBytes < needed; ++dataBytes) {
        const auto data = track.Byte();
        if (!data || !IsData(*data))
            return EventRead::Broken;
    }
    return EventRead::Read;
}

// One event with the time before it.
EventRead SkipEvent(ByteReader& track, std::uint8_t& running)
{
    if (!track.VarLen())
        return EventRead::Broken;
    const auto first = track.Byte();
    if (!first)
        return EventRead::Broken;
    if (*first == 0xFF)
        return SkipMetaEvent(track);
    if (*first == 0xF0 || *first == 0xF7)
        return SkipSystemExclusive(track);
    if (*first >= 0xF0)
        return EventRead::Broken;  // system messages have no place in a file
    return SkipChannelEvent(track, *first, running);
}

// One track's events: every event complete and inside the chunk. The end-of-track
// event ends it; a chunk that simply runs out ends it too.
bool TrackIsWhole(ByteReader track)
{
    std::uint8_t running = 0;  // the channel status that data bytes continue
    while (!track.AtEnd()) {
        switch (SkipEvent(track, running)) {
        case EventRead::Read: break;
        case EventRead::TrackEnded: return true;
        case EventRead::Broken: return false;
        }
    }
    return true;
}

MidiFileState CheckStandardMidi(ByteReader file)
{
    if (!file.Tag("MThd"))
        return MidiFileState::NotMidi;
    const auto headerLength = file.Number(4);
    if (!headerLength || *headerLength < 6)
        return MidiFileState::Broken;
    const auto header = file.Take(*headerLength);
    if (!header)
        return MidiFileState::Broken;
    ByteReader fields = *header;
    const auto format = fields.Number(2);
    const auto tracks = fields.Number(2);
    const auto division = fields.Number(2);
    if (*format > 2 || *tracks == 0 || *division == 0)
        return MidiFileState::Broken;
    // Chunks of other kinds may lie between the tracks; they are skipped.
    for (std::uint32_t found = 0; found < *tracks;) {
        const bool isTrack = file.Tag("MTrk");
        if (!isTrack && !file.Take(4))
            return MidiFileState::Broken;
        const auto length = file.Number(4);
        const auto chunk = length ? file.Take(*length) : std::nullopt;
        if (!chunk)
            return MidiFileState::Broken;
        if (!isTrack)
            continue;
        if (!TrackIsWhole(*chunk))
            return MidiFileState::Broken;
        ++found;
    }
    return MidiFileState::Playable;
}

// A RIFF "RMID" file carries the standard MIDI file in its "data" chunk.
MidiFileState CheckRiffMidi(ByteReader file)
{
    file.Number(4, false);  // the RIFF length, often wrong in old files
    if (!file.Tag("RMID"))
        return MidiFileState::NotMidi;
    while (!file.AtEnd()) {
        const bool isData = file.Tag("data");
        if (!isData && !file.Take(4))
            return MidiFileState::Broken;
        const auto length = file.Number(4, false);
        const auto chunk = length ? file.Take(*length) : std::nullopt;
        if (!chunk)
            return MidiFileState::Broken;
        if (isData) {
            const MidiFileState inside = CheckStandardMidi(*chunk);
            return inside == MidiFileState::NotMidi ? MidiFileState::Broken : inside;
        }
        if (*length % 2 != 0)
            file.Take(1);  // chunks are padded to an even length
    }
    return MidiFileState::Broken;
}

}  // namespace

MidiFileState CheckMidiBytes(std::span<const std::uint8_t> bytes)
{
    ByteReader file(bytes);
    if (file.Tag("RIFF"))
        return CheckRiffMidi(file);
    return CheckStandardMidi(file);
}

MidiFileState ReadMidiFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes)
{
    switch (ReadRegularFile(file, kMaxMidiFileSize, bytes)) {
    case ReadOutcome::Read: return CheckMidiBytes(bytes);
    case ReadOutcome::Unreadable: return MidiFileState::Unreadable;
    case ReadOutcome::TooLarge: break;
    }
    // Too large for a piece of music: damaged if it starts like one, else something else.
    std::array<std::uint8_t, 16> start{};
    const StdioFile stream = OpenRegularFile(file, UINTMAX_MAX);
    if (!stream || std::fread(start.data(), 1, start.size(), stream.get()) != start.size())
        return MidiFileState::Unreadable;
    return CheckMidiBytes(start) == MidiFileState::NotMidi ? MidiFileState::NotMidi : MidiFileState::Broken;
}

MidiFileState CheckMidiFile(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> bytes;
    return ReadMidiFile(file, bytes);
}
