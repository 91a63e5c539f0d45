// The background music's rules, on a recording MIDI device.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "core/BackgroundMusic.h"

namespace {

// Writes down what the music asks of it. Opening fails for a file that is not there,
// or for one named in `broken`.
class FakeMidiDevice final : public MidiDevice {
public:
    // Logs the filename first, then clears `open`, so a failed open leaves the device shut. It
    // fails when the file is absent on disk or its filename is in `broken`, and it sets `error` to
    // "cannot play <name>", the text the tables expect the menu to show.
    bool Open(const std::filesystem::path& file, std::string& error) override
    {
        calls.push_back("open " + file.filename().string());
        open = false;
        std::error_code ignored;
        // The error_code overload keeps exists from throwing; a path it cannot check counts as
        // absent.
        if (!std::filesystem::exists(file, ignored) || broken.count(file.filename().string()) != 0) {
            error = "cannot play " + file.filename().string();
            return false;
        }
        open = true;
        opened = file;
        return true;
    }
    void Play() override { calls.push_back("play"); }
    void Stop() override { calls.push_back("stop"); }
    // Clearing `open` here lets each test compare device.open with music.IsOpen() after any
    // sequence of calls.
    void Close() override
    {
        calls.push_back("close");
        open = false;
    }
    void Rewind() override { calls.push_back("rewind"); }
    // Reports only the flag the test sets, so timer tests can pretend a piece has ended without
    // real playback.
    bool HasStopped() const override { return stopped; }

    // Every request in order, with opens written as "open <filename>"; tests clear it after Start
    // to look only at later calls.
    std::vector<std::string> calls;
    // Filenames that exist on disk but whose open still fails.
    std::set<std::string> broken;
    bool open = false;
    bool stopped = false;
    // Full path of the last successful open, kept so the start-up path can be checked against the
    // temporary folder.
    std::filesystem::path opened;
};

class FakeMusicMenu final : public MusicMenu {
public:
    // Keeps only the latest tag, so after several choices `mark` is the entry last marked.
    void MarkMusicEntry(int tag) override { mark = tag; }
    void ShowMusicMessage(const std::string& text) override { messages.push_back(text); }

    int mark = 2;  // the window's initial mark is on "バトル(&B)"
    std::vector<std::string> messages;
};

using Calls = std::vector<std::string>;

// music is declared last because it takes options, device, menu and the folder path, which must
// already be built. The constructor body runs after music exists, so SelectBGM and the files are
// in place only by the time a test calls Start.
struct MusicSetup {
    // Each file gets the four bytes 'M','T','h','d'; the fake device checks only that the file
    // exists, never its content.
    explicit MusicSetup(std::int16_t selectBGM, const std::vector<std::string>& files = {"ORIGINAL.MID", "PLIMBER2.MID"})
    {
        options.SelectBGM = selectBGM;
        for (const std::string& name : files)
            folder.Write(name, {'M', 'T', 'h', 'd'});
    }
    TempFolder folder;
    GameOptions options;
    FakeMidiDevice device;
    FakeMusicMenu menu;
    BackgroundMusic music{options, device, menu, folder.Path()};
};

}  // namespace

TEST(BackgroundMusic, StartUpPlaysTheStoredChoiceAndMarksItsEntry)
{
    struct Case {
        std::int16_t selectBGM;
        std::vector<std::string> files;
        Calls expectedCalls;
        int expectedMark;
        std::int16_t expectedSelectBGM;
        std::vector<std::string> expectedMessages;
    };
    // Row {3, …} plays PLIMBER2.MID yet keeps SelectBGM 3 and the initial mark 2. Row {1,
    // {"PLIMBER2.MID"}} opens ORIGINAL.MID without checking for it; the open fails, close follows,
    // mark and SelectBGM drop to 0, and the device's error becomes the message.
    const Case cases[] = {
        {1, {"ORIGINAL.MID", "PLIMBER2.MID"}, {"open ORIGINAL.MID", "play"}, 1, 1, {}},
        {2, {"ORIGINAL.MID", "PLIMBER2.MID"}, {"open PLIMBER2.MID", "play"}, 2, 2, {}},
        {0, {"ORIGINAL.MID", "PLIMBER2.MID"}, {}, 0, 0, {}},
        // Any other value plays the battle piece and leaves the initial mark.
        {3, {"ORIGINAL.MID", "PLIMBER2.MID"}, {"open PLIMBER2.MID", "play"}, 2, 3, {}},
        {-1, {"PLIMBER2.MID"}, {"open PLIMBER2.MID", "play"}, 2, -1, {}},
        // Letter case does not matter.
        {1, {"original.mid"}, {"open original.mid", "play"}, 1, 1, {}},
        // Opened without looking first; when it fails the music turns itself off.
        {1, {"PLIMBER2.MID"}, {"open ORIGINAL.MID", "close"}, 0, 0, {"cannot play ORIGINAL.MID"}},
        {3, {}, {"open PLIMBER2.MID", "close"}, 0, 0, {"cannot play PLIMBER2.MID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SelectBGM " << c.selectBGM << ", " << c.files.size() << " files");
        // A fresh setup per row, so no calls, files or flags carry over between rows.
        MusicSetup setup(c.selectBGM, c.files);
        setup.music.Start();
        EXPECT_EQ(setup.device.calls, c.expectedCalls);
        EXPECT_EQ(setup.menu.mark, c.expectedMark);
        EXPECT_EQ(setup.options.SelectBGM, c.expectedSelectBGM);
        EXPECT_EQ(setup.menu.messages, c.expectedMessages);
        // The music's own idea of being open must agree with the fake device in every row.
        EXPECT_EQ(setup.device.open, setup.music.IsOpen());
    }
}

TEST(BackgroundMusic, StartUpPathLiesInTheProgramFolder)
{
    MusicSetup setup(2);
    setup.music.Start();
    // The path is the folder given to the music joined with the piece's filename, both as stored
    // and as opened.
    EXPECT_EQ(setup.music.MusicPath(), setup.folder.Path() / "PLIMBER2.MID");
    EXPECT_EQ(setup.device.opened, setup.folder.Path() / "PLIMBER2.MID");
}

// Choosing an entry while "オリジナル" plays.
TEST(BackgroundMusic, MenuChoicesSwitchThePiece)
{
    struct Case {
        const char* what;
        int tag;
        std::vector<std::string> files;
        std::set<std::string> broken;
        Calls expectedCalls;  // after the start-up's open and play
        int expectedMark;
        std::int16_t expectedSelectBGM;
        std::vector<std::string> expectedMessages;
    };
    // Every row starts with ORIGINAL.MID playing under SelectBGM 1. Unlike start-up, a menu choice
    // looks for the file first: in the missing-battle row there are no device calls, mark and
    // SelectBGM stay 1, and only the not-found message appears. Tag 7 changes nothing at all.
    const Case cases[] = {
        {"battle", 2, {"ORIGINAL.MID", "Plimber2.mid"}, {}, {"stop", "close", "open Plimber2.mid", "play"}, 2, 2, {}},
        {"battle, other case", 2, {"ORIGINAL.MID", "PLIMBER2.MID"}, {}, {"stop", "close", "open PLIMBER2.MID", "play"}, 2, 2, {}},
        {"the same piece again restarts it", 1, {"ORIGINAL.MID"}, {}, {"stop", "close", "open ORIGINAL.MID", "play"}, 1, 1, {}},
        {"none", 0, {"ORIGINAL.MID"}, {}, {"stop", "close"}, 0, 0, {}},
        {"battle missing: nothing changes", 2, {"ORIGINAL.MID"}, {}, {}, 1, 1, {"ファイルが見つかりません"}},
        {"battle present but unplayable", 2, {"ORIGINAL.MID", "PLIMBER2.MID"}, {"PLIMBER2.MID"},
         {"stop", "close", "open PLIMBER2.MID", "close"}, 0, 0, {"cannot play PLIMBER2.MID"}},
        {"not a music entry", 7, {"ORIGINAL.MID", "PLIMBER2.MID"}, {}, {}, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicSetup setup(1, c.files);
        // Set before Start; the unplayable row breaks only PLIMBER2.MID, so the start-up open of
        // ORIGINAL.MID still succeeds, as the assertion requires.
        setup.device.broken = c.broken;
        setup.music.Start();
        ASSERT_TRUE(setup.device.open);
        // Cleared so expectedCalls covers only what the click asks of the device.
        setup.device.calls.clear();

        setup.music.mnuSelBGM1Click(c.tag);
        EXPECT_EQ(setup.device.calls, c.expectedCalls);
        EXPECT_EQ(setup.menu.mark, c.expectedMark);
        EXPECT_EQ(setup.options.SelectBGM, c.expectedSelectBGM);
        EXPECT_EQ(setup.menu.messages, c.expectedMessages);
        EXPECT_EQ(setup.device.open, setup.music.IsOpen());
    }
}

TEST(BackgroundMusic, NoneTwiceStopsOnceThenDoesNothing)
{
    MusicSetup setup(2);
    setup.music.Start();
    setup.device.calls.clear();
    setup.music.mnuSelBGM1Click(0);
    setup.music.mnuSelBGM1Click(0);
    // The second "none" adds no calls because nothing is open any more.
    EXPECT_EQ(setup.device.calls, (Calls{"stop", "close"}));
    EXPECT_EQ(setup.menu.mark, 0);

    // From silence, a piece starts without closing anything.
    setup.music.mnuSelBGM1Click(1);
    // calls was not cleared, so the new open and play follow the first stop and close directly,
    // with no stop or close from silence.
    EXPECT_EQ(setup.device.calls, (Calls{"stop", "close", "open ORIGINAL.MID", "play"}));
    EXPECT_EQ(setup.options.SelectBGM, 1);
}

TEST(BackgroundMusic, TimerRestartsOnlyAPieceThatHasEnded)
{
    struct Case {
        std::int16_t selectBGM;
        bool stopped;
        Calls expectedCalls;
    };
    // An ended piece is rewound and played again; a piece still playing is left alone; with
    // SelectBGM 0 nothing is open, so even an ended device gets no calls.
    for (const Case& c : {Case{1, true, {"rewind", "play"}}, Case{2, false, {}}, Case{0, true, {}}}) {
        SCOPED_TRACE(testing::Message() << "SelectBGM " << c.selectBGM << (c.stopped ? ", ended" : ", playing"));
        MusicSetup setup(c.selectBGM);
        setup.music.Start();
        setup.device.calls.clear();
        setup.device.stopped = c.stopped;
        setup.music.MidiTimer();
        EXPECT_EQ(setup.device.calls, c.expectedCalls);
    }
}

// At exit the music is stopped and closed; the choice stays for the settings.
TEST(BackgroundMusic, ClosingStopsTheMusicAndKeepsTheChoice)
{
    for (const std::int16_t selectBGM : {0, 1, 2, 3}) {
        SCOPED_TRACE(selectBGM);
        MusicSetup setup(selectBGM);
        setup.music.Start();
        setup.device.calls.clear();
        setup.music.Close();
        // Marked as ended after Close, so the late timer event would rewind the piece if the music
        // still counted it as open.
        setup.device.stopped = true;
        setup.music.MidiTimer();  // a late timer event changes nothing
        // SelectBGM 0 never opened anything, so Close makes no device calls; the stored value 3
        // still had an open piece to stop.
        EXPECT_EQ(setup.device.calls, selectBGM == 0 ? Calls{} : (Calls{"stop", "close"}));
        EXPECT_EQ(setup.options.SelectBGM, selectBGM);
        EXPECT_FALSE(setup.device.open);
    }
}

TEST(FindFileIgnoringCase, MatchesNamesOfAnyLetterCase)
{
    struct Case {
        std::vector<std::string> files;
        const char* wanted;
        std::optional<std::string> expected;
    };
    // A match returns the folder joined with the name as it is on disk. With both A.MID and a.mid
    // present, the exact spelling is chosen. ORIGINAL.MI shows that a shorter name does not match.
    const Case cases[] = {
        {{"ORIGINAL.MID"}, "original.mid", "ORIGINAL.MID"},
        {{"Plimber2.mid"}, "PLIMBER2.MID", "Plimber2.mid"},
        {{"plimber2.MID", "other.mid"}, "Plimber2.mid", "plimber2.MID"},
        {{"A.MID", "a.mid"}, "a.mid", "a.mid"},  // the exact name wins
        {{"ORIGINAL.MI"}, "original.mid", std::nullopt},
        {{}, "original.mid", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        TempFolder folder;
        for (const std::string& name : c.files)
            folder.Write(name, {1});
        const auto found = FindFileIgnoringCase(folder.Path(), c.wanted);
        if (c.expected) {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, folder.Path() / *c.expected);
        } else {
            EXPECT_FALSE(found);
        }
    }
}

TEST(FindFileIgnoringCase, IgnoresFoldersAndMissingPlaces)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "ORIGINAL.MID");
    // A folder bearing the wanted name is not a match, and a missing folder or empty path yields
    // nothing rather than an error.
    EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "original.mid"));
    EXPECT_FALSE(FindFileIgnoringCase(folder.Path() / "nowhere", "original.mid"));
    EXPECT_FALSE(FindFileIgnoringCase({}, "original.mid"));
}

TEST(ChooseProgramFolder, PrefersMusicBesideTheProgram)
{
    TempFolder program, data;
    // Without a plimber2.mid beside the program, or with an empty program path, the data folder is
    // chosen.
    EXPECT_EQ(ChooseProgramFolder(program.Path(), data.Path()), data.Path());
    EXPECT_EQ(ChooseProgramFolder({}, data.Path()), data.Path());
    program.Write("plimber2.mid", {1});
    EXPECT_EQ(ChooseProgramFolder(program.Path(), data.Path()), program.Path());
}

TEST(ChooseProgramFolder, TheTestProgramFindsTheMusicCopiedBesideIt)
{
    // The build copies both pieces beside the programs of the build tree.
    EXPECT_EQ(GetProgramFolder(), ExecutableFolder());
    EXPECT_TRUE(FindFileIgnoringCase(GetProgramFolder(), "ORIGINAL.MID"));
    EXPECT_TRUE(FindFileIgnoringCase(GetProgramFolder(), "PLIMBER2.MID"));
}

// A stored piece that cannot be played at start-up turns the music off for this run
// only: the stored choice is written back at exit unless the user chose again.
TEST(BackgroundMusic, AFailedStartUpKeepsTheStoredChoiceForTheNextRun)
{
    // The stored 2 fails at start-up because only ORIGINAL.MID exists, so SelectBGM reads 0 during
    // the run; Close puts 2 back.
    MusicSetup failed(2, {"ORIGINAL.MID"});
    failed.music.Start();
    EXPECT_EQ(failed.options.SelectBGM, 0);
    EXPECT_FALSE(failed.music.IsOpen());
    failed.music.Close();
    EXPECT_EQ(failed.options.SelectBGM, 2);

    // Same failed start, but the menu choice of 1 afterwards is what Close keeps.
    MusicSetup chosen(2, {"ORIGINAL.MID"});
    chosen.music.Start();
    chosen.music.mnuSelBGM1Click(1);
    ASSERT_EQ(chosen.options.SelectBGM, 1);
    chosen.music.Close();
    EXPECT_EQ(chosen.options.SelectBGM, 1) << "a choice made in the menu wins";

    // Choosing "none" in the menu counts as a choice too, so 0 survives Close.
    MusicSetup none(1, {});
    none.music.Start();
    none.music.mnuSelBGM1Click(0);
    none.music.Close();
    EXPECT_EQ(none.options.SelectBGM, 0);
}
