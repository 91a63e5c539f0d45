// Telling a whole MIDI file from a damaged one before it is given to the player.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "sdl/MidiFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given; an empty list gives an empty vector.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Big-endian, as MIDI chunk lengths are stored: 6 becomes 00 00 00 06.
Bytes Be32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Little-endian, as RIFF sizes are stored: 4 becomes 04 00 00 00.
Bytes Le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// An MThd chunk of length 6, format 1, with 480 ticks per quarter note (0x01E0). Only the low byte
// of the track count is written, so counts above 255 would wrap.
Bytes Header(std::uint16_t tracks)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
}

// The stated length defaults to the body's size. Passing one lets a case claim more than follows:
// 4000 for a 20-byte body makes a track longer than the file.
Bytes Chunk(const char* tag, const Bytes& body, std::optional<std::uint32_t> statedLength = std::nullopt)
{
    return Concat({Bytes(tag, tag + 4), Be32(statedLength.value_or(static_cast<std::uint32_t>(body.size()))), body});
}

// Piano, one note with a running-status release, a text event, the end.
const Bytes kEvents = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x60, 60, 0x00, 0x00, 0xFF, 0x01, 0x02,
                       'h',  'i',  0x00, 0xFF, 0x2F, 0x00};
// The smallest whole track: a zero delta and the end-of-track meta event.
const Bytes kEndOnly = {0x00, 0xFF, 0x2F, 0x00};

// A one-track file: the 14-byte header plus an MTrk chunk. With kEvents that is 14 + 8 + 20 = 42
// bytes.
Bytes Piece(const Bytes& events) { return Concat({Header(1), Chunk("MTrk", events)}); }

// Wraps a MIDI file in a RIFF RMID container: a RIFF header, the RMID form type, then a
// little-endian data chunk holding the file.
Bytes Rmid(const Bytes& midi)
{
    const Bytes data = Concat({Bytes{'d', 'a', 't', 'a'}, Le32(static_cast<std::uint32_t>(midi.size())), midi});
    // The RIFF size counts the four bytes of "RMID" as well as the data chunk. For the 42-byte
    // piece the data chunk is 50 bytes, so the stated size is 54.
    return Concat({Bytes{'R', 'I', 'F', 'F'}, Le32(static_cast<std::uint32_t>(data.size() + 4)), Bytes{'R', 'M', 'I', 'D'},
                   data});
}

}  // namespace

// The cases fall into three groups by expected state: Playable, then Broken, then NotMidi.
TEST(MidiFile, TellsWholeFilesFromDamagedOnes)
{
    const Bytes piece = Piece(kEvents);
    struct Case {
        const char* what;
        Bytes bytes;
        MidiFileState expected;
    };
    // "cut off inside the track" drops the last 5 bytes, so the track states 20 bytes while only
    // 15 follow. "fewer tracks than the header says" states 3 tracks but holds one.
    const Case cases[] = {
        {"a whole piece", piece, MidiFileState::Playable},
        {"two tracks and a foreign chunk between", Concat({Header(2), Chunk("MTrk", kEvents), Chunk("XFIH", {1, 2, 3}),
                                                           Chunk("MTrk", kEndOnly)}),
         MidiFileState::Playable},
        {"a track that ends without its end event", Piece({0x00, 0x90, 60, 100}), MidiFileState::Playable},
        {"bytes after the end event", Piece(Concat({kEndOnly, Bytes{0x12, 0x34}})), MidiFileState::Playable},
        {"wrapped in RIFF RMID", Rmid(piece), MidiFileState::Playable},
        {"a system exclusive event", Piece({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xFF, 0x2F, 0x00}),
         MidiFileState::Playable},
        {"running status across a meta and a system exclusive event",
         Piece({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xF7, 0x01, 0x7F, 0x10, 60, 0x00, 0x00, 0xFF, 0x2F,
                0x00}),
         MidiFileState::Playable},
        {"running status of a one-byte event", Piece({0x00, 0xC0, 0x05, 0x00, 0x06, 0x00, 0xD0, 0x40, 0x00, 0x41, 0x00,
                                                      0xFF, 0x2F, 0x00}),
         MidiFileState::Playable},

        {"cut off inside the track", Bytes(piece.begin(), piece.end() - 5), MidiFileState::Broken},
        {"a track longer than the file", Concat({Header(1), Chunk("MTrk", kEvents, 4000)}), MidiFileState::Broken},
        {"fewer tracks than the header says", Concat({Header(3), Chunk("MTrk", kEvents)}), MidiFileState::Broken},
        {"a note cut by the end of its chunk", Piece({0x00, 0x90, 60}), MidiFileState::Broken},
        {"a data byte out of range", Piece({0x00, 0x90, 60, 0xE4, 0x00, 0xFF, 0x2F, 0x00}), MidiFileState::Broken},
        {"data with no status before it", Piece({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}), MidiFileState::Broken},
        {"a system message", Piece({0x00, 0xF3, 0x01, 0x00, 0xFF, 0x2F, 0x00}), MidiFileState::Broken},
        {"a meta event longer than its track", Piece({0x00, 0xFF, 0x01, 0x7F, 'x'}), MidiFileState::Broken},
        {"a meta type with its top bit set", Piece({0x00, 0xFF, 0x81, 0x00, 0x00, 0xFF, 0x2F, 0x00}), MidiFileState::Broken},
        {"a system exclusive event longer than its track", Piece({0x00, 0xF0, 0x05, 0x7E, 0xF7}), MidiFileState::Broken},
        {"a system exclusive event cut in its length", Piece({0x00, 0xF0, 0x81}), MidiFileState::Broken},
        {"a time cut by the end of its chunk", Piece({0x00, 0x90, 60, 100, 0x81}), MidiFileState::Broken},
        {"a delta time of five bytes", Piece({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00}), MidiFileState::Broken},
        {"a header shorter than six bytes", Concat({Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 1}, Chunk("MTrk", kEvents)}),
         MidiFileState::Broken},
        {"a header only", Header(1), MidiFileState::Broken},
        {"no tracks at all", Header(0), MidiFileState::Broken},
        {"RMID with a damaged piece", Rmid(Bytes(piece.begin(), piece.end() - 3)), MidiFileState::Broken},

        {"nothing", {}, MidiFileState::NotMidi},
        {"text", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}, MidiFileState::NotMidi},
        {"a RIFF WAVE file", Concat({Bytes{'R', 'I', 'F', 'F'}, Le32(4), Bytes{'W', 'A', 'V', 'E'}}), MidiFileState::NotMidi},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, since every case runs through the same EXPECT.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckMidiBytes(c.bytes), c.expected);
    }
}

// Only a regular file is read. A missing path, a folder or a pipe counts as Unreadable, and a file
// past the size limit counts as Broken.
TEST(MidiFile, ReadsOnlyPlainFilesOfAMusicFilesSize)
{
    TempFolder folder;
    EXPECT_EQ(CheckMidiFile(folder.Write("piece.mid", Piece(kEvents))), MidiFileState::Playable);
    EXPECT_EQ(CheckMidiFile(folder.Path() / "missing.mid"), MidiFileState::Unreadable);
    EXPECT_EQ(CheckMidiFile(folder.Path()), MidiFileState::Unreadable);
    const std::filesystem::path pipe = folder.Path() / "pipe.mid";
    // A named pipe would block an open call until a writer appears, so it must be turned away
    // without being opened.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(CheckMidiFile(pipe), MidiFileState::Unreadable) << "a pipe is never opened";

    Bytes huge = Piece(kEvents);
    // A whole piece padded with zero bytes to one byte over kMaxMidiFileSize. Only its size makes
    // it Broken.
    huge.resize(kMaxMidiFileSize + 1, 0);
    EXPECT_EQ(CheckMidiFile(folder.Write("huge.mid", huge)), MidiFileState::Broken);
}

TEST(MidiFile, TheShippedPiecesAreWhole)
{
    // The pieces kept in the source tree's resources/music folder, found through
    // VOZERORE_SOURCE_DIR, must pass the same check as the built cases.
    for (const char* name : {"ORIGINAL.MID", "PLIMBER2.MID"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CheckMidiFile(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music" / name),
                  MidiFileState::Playable);
    }
}
