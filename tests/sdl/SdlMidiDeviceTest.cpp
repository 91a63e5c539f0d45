// The background music on SDL_mixer's MIDI player, recorded by SDL's disk driver; and
// the shipped pieces themselves.
#include <chrono>
#include <map>
#include <set>
#include <optional>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "shell/BackgroundMusic.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"

using namespace std::chrono_literals;

namespace {

// Records what BackgroundMusic reports to its menu: the entry last marked and every message in the
// order shown. The mark starts at 2, so a test expecting 1 or 0 proves an entry was really marked.
class MusicMenuRecorder final : public MusicMenu {
public:
    void MarkMusicEntry(int tag) override { mark = tag; }
    void ShowMusicMessage(const std::string& text) override { messages.push_back(text); }
    int mark = 2;
    std::vector<std::string> messages;
};

// Members are built in declaration order, so both environment variables are set before the SDL
// system exists and it opens SDL's disk driver writing to Recording(). Destruction runs in
// reverse, closing music, device and system before the variables are restored.
class SdlMusicTest : public ::testing::Test {
protected:
    // The disk driver writes the raw mixed output here; tests read it only after CloseSound.
    std::filesystem::path Recording() const { return folder_.Path() / "mix.raw"; }
    // Resets in dependency order, since the music uses the device and the device uses the system.
    // Tests close everything before measuring the recording.
    void CloseSound()
    {
        music.reset();
        device.reset();
        system.reset();
    }
    // Call only after writing the pieces. emplace destroys any previous BackgroundMusic first; its
    // one search folder is the pieces folder.
    void Make(std::int16_t selectBGM)
    {
        options.SelectBGM = selectBGM;
        music.emplace(options, *device, menu, std::vector<std::filesystem::path>{pieces.Path()});
    }

    TempFolder folder_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file_{"SDL_DISKAUDIOFILE", Recording().string()};
    TempFolder pieces;
    GameOptions options;
    MusicMenuRecorder menu;
    TempFolder cache;
    // Kept in std::optional so CloseSound can end them early and a test can emplace a different
    // device.
    std::optional<SdlSystem> system{std::in_place};
    std::optional<SdlMidiDevice> device{std::in_place, *system, SdlMidiDevice::DebianSoundFonts(), cache.Path()};
    std::optional<BackgroundMusic> music;
};

}  // namespace

// Needs a General MIDI soundfont installed; the failure message names a package that provides one.
TEST(SdlMidiDevice, FindsDebiansGeneralMidiSoundfont)
{
    const std::filesystem::path font = SdlMidiDevice::FindSoundFont();
    ASSERT_FALSE(font.empty()) << "install timgm6mb-soundfont";
    EXPECT_TRUE(std::filesystem::exists(font));
    // The font must lie in a subfolder of /usr/share/sounds.
    EXPECT_EQ(font.parent_path().parent_path(), "/usr/share/sounds");
}

// A piece played live (here without a cache folder, so it is never rendered) plays
// once and is started over by the music timer; a rendering loops by itself (see
// RenderedMusicTest).
TEST_F(SdlMusicTest, APieceThatEndsIsRestartedByTheTimer)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    // An empty cache path replaces the fixture's device, so the piece is never rendered.
    device.emplace(*system, SdlMidiDevice::DebianSoundFonts(), std::filesystem::path());
    pieces.Write("ORIGINAL.MID", ShortPiece());
    Make(1);
    music->Start();
    // gtest evaluates the streamed message only on failure, so messages[0] is read only when the
    // vector is not empty.
    ASSERT_TRUE(menu.messages.empty()) << menu.messages[0];
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_FALSE(device->HasStopped());
    music->MidiTimer();  // still playing: nothing to do
    EXPECT_TRUE(device->IsPlaying());

    // WaitFor polls for up to 20 seconds until the short piece has played out.
    ASSERT_TRUE(WaitFor([&] { return device->HasStopped(); }, 20s));
    music->MidiTimer();
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_FALSE(device->HasStopped());

    ASSERT_TRUE(WaitFor([&] { return device->HasStopped(); }, 20s));
    CloseSound();
    // A peak above 1000 shows that real sound, not silence, reached the recording.
    EXPECT_GT(PeakOfRecording(Recording()), 1000);
}

TEST_F(SdlMusicTest, AMissingPieceChosenFromTheMenuLeavesThePlayingOne)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    // Only the first piece is present, so choice 2 looks for a file that is missing.
    pieces.Write("ORIGINAL.MID", ReadBytes(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music/ORIGINAL.MID"));
    Make(1);
    music->Start();
    ASSERT_TRUE(device->IsPlaying());
    // The failed choice leaves both the mark and SelectBGM on piece 1, and the current piece keeps
    // playing.
    music->ChooseMusic(2);
    EXPECT_EQ(menu.messages,
              std::vector<std::string>{"ファイルが見つかりません\n" + (pieces.Path() / "Plimber2.mid").string()});
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_EQ(menu.mark, 1);
    EXPECT_EQ(options.SelectBGM, 1);

    // Choice 0 stops the music and marks the "none" entry.
    music->ChooseMusic(0);
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_EQ(menu.mark, 0);
}

// A file that is there but is no MIDI, or a MIDI file whose body is cut short: the
// music says which file and what is wrong with it, and turns itself off. The damaged
// piece never reaches the synthesiser, which would complain on every restart.
TEST_F(SdlMusicTest, AFileThatCannotPlayIsNamedAndTurnsTheMusicOff)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    std::vector<unsigned char> cutShort = ShortPiece();
    // Dropping the last 6 bytes makes the last track's declared length run past the end of the
    // file.
    cutShort.resize(cutShort.size() - 6);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::string_view reason;
    };
    const Case cases[] = {
        {"not music", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}, midi_message::NotMidi},
        {"cut short", cutShort, midi_message::Broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu.messages.clear();
        const std::filesystem::path file = pieces.Write("PLIMBER2.MID", c.bytes);
        Make(2);
        // Captures stderr during Start and the timer ticks; empty output shows the synthesiser
        // never received the file.
        StderrCapture errors(folder_.Path() / "stderr.txt");
        music->Start();
        // Three timer ticks, 100 ms apart, show that the timer does not restart the failed piece.
        for (int second = 0; second < 3; ++second) {
            std::this_thread::sleep_for(100ms);
            music->MidiTimer();
        }
        EXPECT_EQ(errors.Text(), "");
        EXPECT_EQ(menu.messages, std::vector<std::string>{std::string(c.reason) + "\n" + file.string()});
        // While the game runs, SelectBGM reads 0 (off), but Close puts back the choice of 2.
        EXPECT_EQ(options.SelectBGM, 0);
        EXPECT_EQ(menu.mark, 0);
        EXPECT_FALSE(device->IsPlaying());
        music->Close();
        EXPECT_EQ(options.SelectBGM, 2) << "the choice is kept for the next run";
    }
}

// Without a General MIDI soundfont the message says what is missing and which
// Debian packages bring one.
TEST_F(SdlMusicTest, WithoutASoundfontTheMessageNamesThePackages)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    // The only font path given does not exist, so Open fails before anything plays.
    SdlMidiDevice withoutFont(*system, {pieces.Path() / "none.sf2"});
    pieces.Write("ORIGINAL.MID", ShortPiece());
    std::string error;
    EXPECT_FALSE(withoutFont.Open(pieces.Path() / "ORIGINAL.MID", error));
    EXPECT_EQ(error, midi_message::NoSoundFont);
    EXPECT_NE(error.find("General MIDI"), std::string::npos);
    EXPECT_NE(error.find("timgm6mb-soundfont"), std::string::npos);
    EXPECT_NE(error.find("fluid-soundfont-gm"), std::string::npos);
    EXPECT_FALSE(withoutFont.IsPlaying());
}

TEST(SdlMidiDeviceWithoutSound, SaysTheGamePlaysWithoutSound)
{
    // An unknown driver name makes AudioOpen fail, so the device cannot play at all.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-sound-driver");
    SdlSystem system;
    ASSERT_FALSE(system.AudioOpen());
    SdlMidiDevice device(system);
    std::string error;
    EXPECT_FALSE(device.Open(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music/ORIGINAL.MID", error));
    EXPECT_EQ(error, kNoSoundDeviceMessage);
}

TEST_F(SdlMusicTest, BothShippedPiecesPlay)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    for (const char* name : {"ORIGINAL.MID", "PLIMBER2.MID"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(device->Open(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music" / name, error)) << error;
        device->Play();
        EXPECT_TRUE(device->IsPlaying());
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(device->IsPlaying());
        device->Stop();
        EXPECT_FALSE(device->IsPlaying());
        // HasStopped is true after Stop, and Close resets it to false.
        EXPECT_TRUE(device->HasStopped());
        device->Close();
        EXPECT_FALSE(device->HasStopped());
    }
    CloseSound();
    EXPECT_GT(PeakOfRecording(Recording()), 1000);
}

namespace {

// What a standard MIDI file holds, as far as the game's loop cares.
struct PieceSummary {
    // Stay -1 and false when the header is missing or a track is malformed.
    int format = -1;
    double seconds = 0;
    std::set<int> noteChannels;       // channels (0 … 15) that play notes
    std::map<int, int> programs;      // channel → General MIDI program
    int notesLeftSounding = 0;        // note-ons without a note-off at the end
    bool wellFormed = false;
};

// Reads a MIDI variable-length number of up to 4 bytes, 7 bits per byte, where a set high bit
// means another byte follows. For example, 0x81 0x00 gives 1 << 7 | 0 = 128. `at` is left after
// the last byte read.
std::uint32_t ReadVarLen(const std::vector<unsigned char>& b, std::size_t& at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && at < b.size(); ++i) {
        const unsigned char byte = b[at++];
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0)
            break;
    }
    return value;
}

PieceSummary Summarise(const std::vector<unsigned char>& b)
{
    PieceSummary piece;
    // Big-endian read. b.at throws std::out_of_range on any read past the end.
    const auto be = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | b.at(at + static_cast<std::size_t>(i));
        return v;
    };
    // The header assumes "MThd", a 4-byte length, then format, track count and division at offsets
    // 8, 10 and 12; tracks start at offset 14.
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd")
        return piece;
    piece.format = static_cast<int>(be(8, 2));
    const std::uint32_t tracks = be(10, 2), division = be(12, 2);
    // 500000 µs per quarter note is the MIDI default tempo. Only the last tempo event seen is
    // applied to the whole piece.
    std::uint32_t tempo = 500000, lastTick = 0;
    std::map<std::pair<int, int>, int> sounding;  // (channel, key) → count
    std::size_t at = 14;
    for (std::uint32_t t = 0; t < tracks; ++t) {
        if (at + 8 > b.size() || std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4) != "MTrk")
            return piece;
        // The track's end comes from its 4-byte length field.
        const std::size_t end = at + 8 + be(at + 4, 4);
        at += 8;
        std::uint32_t tick = 0;
        bool ended = false;
        // Every event is expected to carry its own status byte.
        while (at < end && !ended) {
            tick += ReadVarLen(b, at);
            const unsigned char status = b.at(at++);
            // Meta event: type, length, data. 0x51 holds a 3-byte tempo and 0x2F ends the track.
            if (status == 0xFF) {
                const unsigned char type = b.at(at++);
                const std::uint32_t length = ReadVarLen(b, at);
                if (type == 0x51)
                    tempo = be(at, 3);
                ended = type == 0x2F;
                at += length;
                continue;
            }
            const int channel = status & 0x0F, kind = status & 0xF0;
            // Program change and channel pressure take one data byte; the other channel events
            // take two.
            if (kind == 0xC0 || kind == 0xD0) {
                if (kind == 0xC0)
                    piece.programs[channel] = b.at(at);
                at += 1;
                continue;
            }
            const int key = b.at(at), value = b.at(at + 1);
            at += 2;
            // A note-on with velocity 0 counts as a note-off.
            if (kind == 0x90 && value > 0) {
                ++sounding[{channel, key}];
                piece.noteChannels.insert(channel);
            } else if (kind == 0x80 || kind == 0x90) {
                --sounding[{channel, key}];
            } else if (kind == 0xB0 && (key == 120 || key == 123)) {
                for (auto& [note, count] : sounding)
                    if (note.first == channel)
                        count = 0;
            }
        }
        // A track must close with end-of-track exactly at its declared length.
        if (!ended || at != end)
            return piece;
        lastTick = std::max(lastTick, tick);
    }
    for (const auto& [note, count] : sounding)
        piece.notesLeftSounding += count;
    // For example, lastTick 7680 with division 96 and tempo 500000 gives 80 quarter notes × 0.5 s
    // = 40 seconds.
    piece.seconds = static_cast<double>(lastTick) / division * tempo / 1e6;
    // Well-formed only if no bytes follow the last track.
    piece.wellFormed = at == b.size();
    return piece;
}

}  // namespace

// Each piece is 30 to 90 seconds of melody, bass and drums, and ends with every note
// released, so the restart after its end sounds intended.
TEST(MusicFiles, AreLoopsWithMelodyBassAndDrumsThatEndCleanly)
{
    for (const char* name : {"ORIGINAL.MID", "PLIMBER2.MID"}) {
        SCOPED_TRACE(name);
        const PieceSummary piece = Summarise(ReadBytes(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/music" / name));
        ASSERT_TRUE(piece.wellFormed);
        EXPECT_EQ(piece.format, 1);
        EXPECT_GE(piece.seconds, 30.0);
        EXPECT_LE(piece.seconds, 90.0);
        // Channel index 9 is General MIDI's percussion channel.
        EXPECT_TRUE(piece.noteChannels.count(9)) << "drums on channel 10";
        EXPECT_GE(piece.noteChannels.size(), 3u);
        bool bass = false;
        for (const auto& [channel, program] : piece.programs)
            bass = bass || (program >= 32 && program <= 39 && piece.noteChannels.count(channel));
        EXPECT_TRUE(bass);
        // Zero means every note-on was matched by a note-off or a channel silence.
        EXPECT_EQ(piece.notesLeftSounding, 0);
    }
}
