// The music rendered once into the cache folder and streamed from there on real SDL,
// recorded by SDL's disk driver: the first open plays live while the rendering is
// made, later opens play the rendering without the synthesiser, and a damaged
// rendering, an unwritable folder or a full disk never cost the music.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "shell/BackgroundMusic.h"
#include "sdl/MidiRenderer.h"
#include "sdl/RenderedMusic.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Source = SdlMidiDevice::Source;

bool Asleep(const SdlSystem& system) { return system.AudioAsleep(); }

// What was written on the standard error stream but SDL's disk driver announcing each
// device it opens (the music's own device is one).
std::string WithoutDiskDriverNotes(const std::string& text)
{
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string line = text.substr(at, end - at);
        if (line != "CRITICAL: You are using the SDL disk i/o audio driver!\n" &&
            !line.starts_with("CRITICAL:  Writing to file ["))
            kept += line;
        at = end;
    }
    return kept;
}

class SilentMenu final : public MusicMenu {
public:
    void MarkMusicEntry(int) override {}
    void ShowMusicMessage(const std::string& text) override { ADD_FAILURE() << text; }
};

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes are cut off past `bytes` for the whole process while it lives, as on a full
// disk (the signal such a write raises is ignored, so the write just fails).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// A short piece beside a copy of the system's soundfont (which the tests may change),
// a cache folder of its own and the mix recorded.
class RenderedMusicTest : public ::testing::Test {
protected:
    RenderedMusicTest()
    {
        const fs::path systemFont = fs::canonical(SdlMidiDevice::FindSoundFont());
        font = folder_.Path() / ("gm" + systemFont.extension().string());
        fs::copy_file(systemFont, font);
        piece = folder_.Write("ORIGINAL.MID", ShortPiece());
        MakeDevice(folder_.Path() / "cache");
    }
    void MakeDevice(const fs::path& cacheFolder)
    {
        device.reset();
        device.emplace(*system, std::vector<fs::path>{font}, cacheFolder);
    }
    fs::path CacheFolder() const { return folder_.Path() / "cache"; }
    fs::path Recording() const { return folder_.Path() / "mix.raw"; }
    // Where the piece's rendering belongs with the soundfont as it is now.
    RenderedPiece Expected() const { return *RenderedPieceFor(CacheFolder(), piece, ReadBytes(piece), font); }
    void Open()
    {
        std::string error;
        ASSERT_TRUE(device->Open(piece, error)) << error;
    }
    // The first open: live, with the rendering made meanwhile.
    void OpenAndWaitForTheRendering()
    {
        Open();
        ASSERT_EQ(device->PlaysFrom(), Source::Synthesiser);
        ASSERT_TRUE(WaitFor([&] { return !device->IsRendering(); }, 30s));
    }
    int PeakHeard()
    {
        device.reset();
        system.reset();
        return PeakOfRecording(Recording());
    }

    TempFolder folder_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file_{"SDL_DISKAUDIOFILE", Recording().string()};
    fs::path font;
    fs::path piece;
    std::optional<SdlSystem> system{std::in_place};
    std::optional<SdlMidiDevice> device;
};

}  // namespace

// The first round plays through the synthesiser; the music timer then starts the
// rendering, which goes on round after round by itself, on its own device while the
// mixer's sleeps.
TEST_F(RenderedMusicTest, TheFirstRoundPlaysLiveAndTheNextRoundsPlayTheRendering)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    GameOptions options;
    options.SelectBGM = 1;
    SilentMenu menu;
    BackgroundMusic music(options, *device, menu, {folder_.Path()});
    music.Start();
    EXPECT_EQ(device->PlaysFrom(), Source::Synthesiser);
    ASSERT_TRUE(WaitFor([&] { return !device->IsRendering(); }, 30s));
    EXPECT_TRUE(IsIntactRendering(Expected()));
    EXPECT_EQ(FileNames(CacheFolder()), std::vector<std::string>{Expected().file.filename().string()});

    ASSERT_TRUE(WaitFor([&] { return device->HasStopped(); }, 20s));
    music.MidiTimer();
    EXPECT_EQ(device->PlaysFrom(), Source::Rendering);
    EXPECT_TRUE(device->IsPlaying());
    // The piece is shorter than 1.25 s (see below): a few rounds, and it still plays.
    for (int second = 0; second < 3; ++second) {
        EXPECT_TRUE(WaitFor([&] { return Asleep(*system); }, 2s)) << "second " << second;
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(device->HasStopped()) << "second " << second;
        music.MidiTimer();
    }
    EXPECT_TRUE(device->IsPlaying());
    music.Close();
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_GT(PeakHeard(), 1000);
}

// With its rendering in the cache a piece plays without the synthesiser: here the
// soundfont has been spoiled (same size and time), and the piece still sounds and
// nothing complains.
TEST_F(RenderedMusicTest, ARenderingPlaysWithoutLoadingTheSoundfont)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    OpenAndWaitForTheRendering();
    device->Close();

    const fs::file_time_type time = fs::last_write_time(font);
    folder_.Write(font.filename().string(), std::vector<unsigned char>(fs::file_size(font), 0));
    fs::last_write_time(font, time);

    StderrCapture errors(folder_.Path() / "stderr.txt");
    Open();
    EXPECT_EQ(device->PlaysFrom(), Source::Rendering);
    EXPECT_FALSE(device->IsRendering());
    device->Play();
    EXPECT_TRUE(device->IsPlaying());
    std::this_thread::sleep_for(1500ms);  // longer than the piece
    EXPECT_TRUE(device->IsPlaying());
    device->Stop();
    EXPECT_TRUE(device->HasStopped());
    EXPECT_EQ(WithoutDiskDriverNotes(errors.Text()), "");
    EXPECT_GT(PeakHeard(), 1000);
}

// The rendering holds the quarter-second note and its release, and ends where the
// sound does: the silence after it is cut off, so that the loop has no gap, and the
// sound has faded, so that it has no click.
TEST_F(RenderedMusicTest, TheRenderingEndsWhereTheSoundDoes)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    OpenAndWaitForTheRendering();
    const std::vector<unsigned char> bytes = ReadBytes(Expected().file);
    ASSERT_GT(bytes.size(), kRenderingHeaderSize);
    const double seconds = static_cast<double>(bytes.size() - kRenderingHeaderSize) / (kRenderedRate * kRenderedChannels * 2);
    EXPECT_GE(seconds, 0.25);
    EXPECT_LE(seconds, 1.25);
    // The last 10 ms still sound (above the synthesiser's dither, a sample or two).
    int endLoudness = 0;
    for (std::size_t at = bytes.size() - 441 * 4; at < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        endLoudness = std::max(endLoudness, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(endLoudness, 16) << "silence at the end";
    // Where the piece loops, its end meets its start: the sound has faded by then
    // (the last 10 ms quieter than -42 dB) and the first frame is silent, so the step
    // between them cannot click.
    EXPECT_LE(endLoudness, 256) << "cut off while it still sounds";
    EXPECT_EQ(bytes[kRenderingHeaderSize] | bytes[kRenderingHeaderSize + 1] << 8, 0);
    EXPECT_EQ(bytes[kRenderingHeaderSize + 2] | bytes[kRenderingHeaderSize + 3] << 8, 0);
}

// A rendering that is cut short, changed, or not one at all is never played: the
// piece plays live and is rendered again.
TEST_F(RenderedMusicTest, ADamagedRenderingIsMadeAgainNotPlayed)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    OpenAndWaitForTheRendering();
    device->Close();
    const RenderedPiece rendering = Expected();
    const std::vector<unsigned char> good = ReadBytes(rendering.file);
    ASSERT_TRUE(IsIntactRendering(rendering));

    std::vector<unsigned char> cutShort(good.begin(), good.end() - 4000);
    std::vector<unsigned char> sampleChanged = good;
    sampleChanged[good.size() / 2] ^= 0x40;
    std::vector<unsigned char> longer = good;
    longer.insert(longer.end(), {1, 2, 3, 4});
    std::vector<unsigned char> otherKey = good;
    otherKey[52] ^= 1;  // inside the key of the check chunk
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"cut short", cutShort},          {"a sample changed", sampleChanged}, {"longer", longer},
        {"another key", otherKey},        {"empty", {}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + kRenderingHeaderSize)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.Write((fs::path("cache") / rendering.file.filename()).string(), c.bytes);
        EXPECT_FALSE(IsIntactRendering(rendering));
        Open();
        EXPECT_EQ(device->PlaysFrom(), Source::Synthesiser);
        ASSERT_TRUE(WaitFor([&] { return !device->IsRendering(); }, 30s));
        EXPECT_TRUE(IsIntactRendering(rendering));
        device->Close();
    }
}

// A new soundfont (here: the same file, touched) makes a new rendering, which takes
// the old one's place in the folder.
TEST_F(RenderedMusicTest, ANewSoundfontReplacesTheOldRendering)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    OpenAndWaitForTheRendering();
    device->Close();
    const RenderedPiece old = Expected();
    fs::last_write_time(font, fs::last_write_time(font) + 1h);
    const RenderedPiece renewed = Expected();
    ASSERT_NE(renewed.key, old.key);

    OpenAndWaitForTheRendering();
    EXPECT_EQ(FileNames(CacheFolder()), std::vector<std::string>{renewed.file.filename().string()});
    EXPECT_TRUE(IsIntactRendering(renewed));
}

// A cache folder that cannot be made or written, or none at all: the piece plays
// live, also when it starts over, and leaves no file behind.
TEST_F(RenderedMusicTest, WithoutAWritableCacheFolderTheMusicStaysLive)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    const fs::path aFile = folder_.Write("not-a-folder", {'x'});
    for (const fs::path& cacheFolder : {aFile / "vozerore2", fs::path()}) {
        SCOPED_TRACE(cacheFolder);
        MakeDevice(cacheFolder);
        Open();
        EXPECT_EQ(device->PlaysFrom(), Source::Synthesiser);
        ASSERT_TRUE(WaitFor([&] { return !device->IsRendering(); }, 30s));
        device->Play();
        ASSERT_TRUE(WaitFor([&] { return device->HasStopped(); }, 20s));
        device->Rewind();
        device->Play();
        EXPECT_EQ(device->PlaysFrom(), Source::Synthesiser);
        EXPECT_TRUE(device->IsPlaying());
        device->Close();
    }
    EXPECT_EQ(FileNames(folder_.Path()), (std::vector<std::string>{"ORIGINAL.MID", font.filename().string(),
                                                                    "mix.raw", "not-a-folder"}));
    EXPECT_GT(PeakHeard(), 1000);
}

// A disk that fills up while the rendering is written: the music stays live and the
// unfinished file is removed. Once there is room again the rendering is made.
TEST(RenderedMusicOnAFullDisk, TheMusicStaysLiveAndNoPartIsLeft)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    TempFolder folder;
    const fs::path piece = folder.Write("PLIMBER2.MID", ShortPiece());
    const fs::path cache = folder.Path() / "cache";
    SdlSystem system;
    ASSERT_TRUE(system.AudioOpen()) << system.AudioError();
    SdlMidiDevice device(system, SdlMidiDevice::DebianSoundFonts(), cache);
    std::string error;
    {
        const FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(device.Open(piece, error)) << error;
        EXPECT_EQ(device.PlaysFrom(), Source::Synthesiser);
        ASSERT_TRUE(WaitFor([&] { return !device.IsRendering(); }, 30s));
        device.Play();
        EXPECT_TRUE(device.IsPlaying());
        EXPECT_EQ(FileNames(cache), std::vector<std::string>{});
        device.Close();
    }
    ASSERT_TRUE(device.Open(piece, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return !device.IsRendering(); }, 30s));
    EXPECT_EQ(FileNames(cache).size(), 1u);
}

TEST(MusicCacheFolder, FollowsXdgCacheHomeElseHome)
{
    struct Case {
        std::optional<std::string> xdgCacheHome, home;
        fs::path folder;
    };
    const Case cases[] = {
        {"/var/cache/player", "/home/player", "/var/cache/player/vozerore2"},
        {std::nullopt, "/home/player", "/home/player/.cache/vozerore2"},
        {"", "/home/player", "/home/player/.cache/vozerore2"},
        {"relative/cache", "/home/player", "/home/player/.cache/vozerore2"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ScopedEnvironment cacheHome("XDG_CACHE_HOME", c.xdgCacheHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(MusicCacheFolder(), c.folder);
    }
}

// The soundfont has gone since the piece was rendered: the rendering plays, and nobody
// is told that a soundfont is missing. A piece without a rendering still says so.
TEST_F(RenderedMusicTest, WithoutTheSoundfontARenderingPlaysWithoutAMessage)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    OpenAndWaitForTheRendering();
    device->Close();
    fs::remove(font);
    MakeDevice(CacheFolder());

    GameOptions options;
    options.SelectBGM = 1;
    SilentMenu menu;  // any message fails the test
    BackgroundMusic music(options, *device, menu, {folder_.Path()});
    music.Start();
    EXPECT_EQ(device->PlaysFrom(), Source::Rendering);
    EXPECT_TRUE(device->IsPlaying());
    EXPECT_FALSE(device->IsRendering());
    EXPECT_EQ(options.SelectBGM, 1);
    std::this_thread::sleep_for(1500ms);  // longer than the piece
    EXPECT_TRUE(device->IsPlaying());
    music.Close();

    std::vector<unsigned char> otherPiece = ShortPiece();
    std::replace(otherPiece.begin() + 22, otherPiece.end(), static_cast<unsigned char>(60),
                 static_cast<unsigned char>(62));  // another note
    folder_.Write(piece.filename().string(), otherPiece);
    std::string error;
    EXPECT_FALSE(device->Open(piece, error));
    EXPECT_EQ(error, midi_message::NoSoundFont);
    EXPECT_EQ(device->PlaysFrom(), Source::Nothing);
    EXPECT_GT(PeakHeard(), 1000);
}

// A FIFO or a folder where the game expects the rendering, the piece or the soundfont:
// opening the piece never waits, and the game goes on as with a damaged file: live
// music (a FIFO in the cache gives way to the rendering) or none, with the message.
TEST_F(RenderedMusicTest, AFifoOrAFolderInPlaceOfAFileNeverHangs)
{
    ASSERT_TRUE(system->AudioOpen()) << system->AudioError();
    const fs::path systemFont = fs::canonical(SdlMidiDevice::FindSoundFont());
    const RenderedPiece rendering = Expected();
    const fs::file_time_type fontTime = fs::last_write_time(font);
    enum class Kind { Fifo, Folder };
    enum class Place { Rendering, Piece, Soundfont };
    struct Case {
        const char* what;
        Place place;
        Kind kind;
        Source plays;
        std::string message;
        bool renderedAfter;
    };
    const std::string unreadable = std::string(midi_message::Unreadable) + "\n" + piece.string();
    const Case cases[] = {
        {"FIFO as the rendering", Place::Rendering, Kind::Fifo, Source::Synthesiser, "", true},
        {"folder as the rendering", Place::Rendering, Kind::Folder, Source::Synthesiser, "", false},
        {"FIFO as the piece", Place::Piece, Kind::Fifo, Source::Nothing, unreadable, false},
        {"folder as the piece", Place::Piece, Kind::Folder, Source::Nothing, unreadable, false},
        {"FIFO as the soundfont", Place::Soundfont, Kind::Fifo, Source::Nothing, std::string(midi_message::NoSoundFont), false},
        {"folder as the soundfont", Place::Soundfont, Kind::Folder, Source::Nothing, std::string(midi_message::NoSoundFont), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(CacheFolder(), ignored);
        fs::create_directories(CacheFolder());
        const fs::path place = c.place == Place::Rendering ? rendering.file : c.place == Place::Piece ? piece : font;
        fs::remove_all(place, ignored);
        if (c.kind == Kind::Fifo)
            ASSERT_EQ(mkfifo(place.c_str(), 0600), 0);
        else
            fs::create_directory(place);

        std::string error;
        bool opened = false;
        EXPECT_TRUE(FinishesWithoutWaitingOn(place, [&] { opened = device->Open(piece, error); }, 10s));
        EXPECT_EQ(opened, c.message.empty());
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(device->PlaysFrom(), c.plays);
        ASSERT_TRUE(WaitFor([&] { return !device->IsRendering(); }, 30s));
        EXPECT_EQ(IsIntactRendering(rendering), c.renderedAfter);
        device->Close();

        fs::remove_all(place, ignored);
        if (c.place == Place::Piece)
            folder_.Write(piece.filename().string(), ShortPiece());
        if (c.place == Place::Soundfont)
            fs::copy_file(systemFont, font);
        fs::last_write_time(font, fontTime, ignored);  // the same soundfont as far as the key goes
    }
}
