// The background music's rules, on a recording MIDI device.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "shell/BackgroundMusic.h"

namespace {

// Writes down what the music asks of it. Opening fails for a file that is not there,
// or for one named in `broken`.
class FakeMidiDevice final : public MidiDevice {
public:
    // Open records its call before checking anything, so a failed open still appears in `calls`.
    // Failure happens when the file does not exist or when its name is in `broken`, and the error
    // text names the file; the tests expect the menu to show that text unchanged.
    bool Open(const std::filesystem::path& file, std::string& error) override
    {
        calls.push_back("open " + file.filename().string());
        // Reset first, so a failed Open leaves the device closed even when an earlier Open
        // succeeded.
        open = false;
        std::error_code ignored;
        // The error_code overload makes an unreadable place count as missing instead of throwing.
        // `broken` is matched by file name in its exact letter case, so "PLIMBER2.MID" there does
        // not affect a file named "Plimber2.mid".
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
    void Close() override
    {
        calls.push_back("close");
        open = false;
    }
    void Rewind() override { calls.push_back("rewind"); }
    // Returns whatever the test stored in `stopped`; the timer tests set it to stand for a piece
    // that has reached its end.
    bool HasStopped() const override { return stopped; }

    // Every request, in order; "open NAME" holds only the file name, so expected lists do not
    // depend on the temporary folder's path. Tests clear it after Start to see only later calls.
    std::vector<std::string> calls;
    std::set<std::string> broken;
    // Compared with the music's IsOpen() after each case, so the two views of the device must
    // agree.
    bool open = false;
    bool stopped = false;
    // Last path opened successfully; Close does not clear it.
    std::filesystem::path opened;
};

class FakeMusicMenu final : public MusicMenu {
public:
    // Only the latest tag is kept, so tests see the mark the menu ends on, not the sequence of
    // marks.
    void MarkMusicEntry(int tag) override { mark = tag; }
    void ShowMusicMessage(const std::string& text) override { messages.push_back(text); }

    int mark = 2;  // the window's initial mark is on "バトル(&B)"
    std::vector<std::string> messages;
};

using Calls = std::vector<std::string>;

// Members are built in declaration order, so folder, options, device and menu exist before `music`
// takes references to them. Files hold only the four header letters; the fake device never reads
// them, only checks that they exist.
struct MusicSetup {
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
    // The temporary folder is the only search place, so Missing() lists exactly one path.
    BackgroundMusic music{options, device, menu, {folder.Path()}};

    // "ファイルが見つかりません" with the places looked in.
    std::string Missing(const char* name) const { return "ファイルが見つかりません\n" + (folder.Path() / name).string(); }
};

}  // namespace

TEST(BackgroundMusic, StartUpPlaysTheStoredChoiceAndMarksItsEntry)
{
    struct Case {
        std::int16_t selectBGM;
        std::vector<std::string> files;
        std::set<std::string> broken;
        Calls expectedCalls;
        int expectedMark;
        std::int16_t expectedSelectBGM;
        const char* missing;  // the piece reported missing, if any
        std::vector<std::string> expectedMessages;
    };
    const std::vector<std::string> both = {"ORIGINAL.MID", "PLIMBER2.MID"};
    // Reading a row: for SelectBGM 3, the battle piece plays while the mark stays 2 and SelectBGM
    // stays 3. In the missing rows the device sees only "close" and no open, and both mark and
    // SelectBGM become 0.
    const Case cases[] = {
        {1, both, {}, {"open ORIGINAL.MID", "play"}, 1, 1, nullptr, {}},
        {2, both, {}, {"open PLIMBER2.MID", "play"}, 2, 2, nullptr, {}},
        {0, both, {}, {}, 0, 0, nullptr, {}},
        // Any other value plays the battle piece and leaves the initial mark.
        {3, both, {}, {"open PLIMBER2.MID", "play"}, 2, 3, nullptr, {}},
        {-1, {"PLIMBER2.MID"}, {}, {"open PLIMBER2.MID", "play"}, 2, -1, nullptr, {}},
        // Letter case does not matter.
        {1, {"original.mid"}, {}, {"open original.mid", "play"}, 1, 1, nullptr, {}},
        // A piece that is not there, or cannot be played, turns the music off; a missing
        // one is reported with the place it was looked for.
        {1, {"PLIMBER2.MID"}, {}, {"close"}, 0, 0, "ORIGINAL.MID", {}},
        {3, {}, {}, {"close"}, 0, 0, "PLIMBER2.MID", {}},
        {2, both, {"PLIMBER2.MID"}, {"open PLIMBER2.MID", "close"}, 0, 0, nullptr, {"cannot play PLIMBER2.MID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SelectBGM " << c.selectBGM << ", " << c.files.size() << " files");
        MusicSetup setup(c.selectBGM, c.files);
        setup.device.broken = c.broken;
        setup.music.Start();
        std::vector<std::string> expectedMessages = c.expectedMessages;
        // The missing-file message contains the temporary path, which exists only once setup is
        // built, so it is added here rather than in the table.
        if (c.missing != nullptr)
            expectedMessages.push_back(setup.Missing(c.missing));
        EXPECT_EQ(setup.device.calls, c.expectedCalls);
        EXPECT_EQ(setup.menu.mark, c.expectedMark);
        EXPECT_EQ(setup.options.SelectBGM, c.expectedSelectBGM);
        EXPECT_EQ(setup.menu.messages, expectedMessages);
        EXPECT_EQ(setup.device.open, setup.music.IsOpen());
    }
}

// MusicPath() gives the resolved path, which must equal the path the device actually opened.
TEST(BackgroundMusic, StartUpPathLiesInTheProgramFolder)
{
    MusicSetup setup(2);
    setup.music.Start();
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
        std::vector<std::string> expectedMessages;  // "missing NAME": not found where looked for
    };
    // "battle missing" makes no device calls at all, so the running piece goes on and mark and
    // SelectBGM stay 1. "present but unplayable" stops and closes the old piece before the new
    // open fails, leaving the music off at 0. Tag 7 is not a music entry and is ignored.
    const Case cases[] = {
        {"battle", 2, {"ORIGINAL.MID", "Plimber2.mid"}, {}, {"stop", "close", "open Plimber2.mid", "play"}, 2, 2, {}},
        {"battle, other case", 2, {"ORIGINAL.MID", "PLIMBER2.MID"}, {}, {"stop", "close", "open PLIMBER2.MID", "play"}, 2, 2, {}},
        {"the same piece again restarts it", 1, {"ORIGINAL.MID"}, {}, {"stop", "close", "open ORIGINAL.MID", "play"}, 1, 1, {}},
        {"none", 0, {"ORIGINAL.MID"}, {}, {"stop", "close"}, 0, 0, {}},
        {"battle missing: nothing changes", 2, {"ORIGINAL.MID"}, {}, {}, 1, 1, {"missing Plimber2.mid"}},
        {"battle present but unplayable", 2, {"ORIGINAL.MID", "PLIMBER2.MID"}, {"PLIMBER2.MID"},
         {"stop", "close", "open PLIMBER2.MID", "close"}, 0, 0, {"cannot play PLIMBER2.MID"}},
        {"not a music entry", 7, {"ORIGINAL.MID", "PLIMBER2.MID"}, {}, {}, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicSetup setup(1, c.files);
        setup.device.broken = c.broken;
        setup.music.Start();
        // Every row has ORIGINAL.MID, so start-up with 1 must open it; without this the later
        // expectations would measure nothing.
        ASSERT_TRUE(setup.device.open);
        setup.device.calls.clear();

        setup.music.ChooseMusic(c.tag);
        std::vector<std::string> expectedMessages;
        for (const std::string& message : c.expectedMessages)
            expectedMessages.push_back(message.starts_with("missing ") ? setup.Missing(message.substr(8).c_str()) : message);
        EXPECT_EQ(setup.device.calls, c.expectedCalls);
        EXPECT_EQ(setup.menu.mark, c.expectedMark);
        EXPECT_EQ(setup.options.SelectBGM, c.expectedSelectBGM);
        EXPECT_EQ(setup.menu.messages, expectedMessages);
        EXPECT_EQ(setup.device.open, setup.music.IsOpen());
    }
}

// The second ChooseMusic(0) adds no calls. Choosing 1 from silence then adds only open and play,
// with no stop or close before them.
TEST(BackgroundMusic, NoneTwiceStopsOnceThenDoesNothing)
{
    MusicSetup setup(2);
    setup.music.Start();
    setup.device.calls.clear();
    setup.music.ChooseMusic(0);
    setup.music.ChooseMusic(0);
    EXPECT_EQ(setup.device.calls, (Calls{"stop", "close"}));
    EXPECT_EQ(setup.menu.mark, 0);

    // From silence, a piece starts without closing anything.
    setup.music.ChooseMusic(1);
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
    // Only a playing piece that has ended is rewound and played again. A piece still playing, or
    // music set to 0, gets no calls even when the device reports stopped.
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
    // With SelectBGM 0 nothing is open, so Close makes no device calls.
    for (const std::int16_t selectBGM : {0, 1, 2, 3}) {
        SCOPED_TRACE(selectBGM);
        MusicSetup setup(selectBGM);
        setup.music.Start();
        setup.device.calls.clear();
        setup.music.Close();
        setup.device.stopped = true;
        // With stopped set after Close, a timer that restarted pieces would add "rewind"; the
        // expected calls show it does not.
        setup.music.MidiTimer();  // a late timer event changes nothing
        EXPECT_EQ(setup.device.calls, selectBGM == 0 ? Calls{} : (Calls{"stop", "close"}));
        EXPECT_EQ(setup.options.SelectBGM, selectBGM);
        EXPECT_FALSE(setup.device.open);
    }
}

// The result carries the name as spelled on disk. When two names differ only in case, the exact
// spelling wins, and "ORIGINAL.MI" shows that a prefix does not match.
TEST(FindFileIgnoringCase, MatchesNamesOfAnyLetterCase)
{
    struct Case {
        std::vector<std::string> files;
        const char* wanted;
        std::optional<std::string> expected;
    };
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

// A folder with a matching name is not a file, and a folder that does not exist or an empty path
// gives no result instead of an error.
TEST(FindFileIgnoringCase, IgnoresFoldersAndMissingPlaces)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "ORIGINAL.MID");
    EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "original.mid"));
    EXPECT_FALSE(FindFileIgnoringCase(folder.Path() / "nowhere", "original.mid"));
    EXPECT_FALSE(FindFileIgnoringCase({}, "original.mid"));
}

// The program folder comes first and the data folder second; an empty program path is dropped, and
// a repeated folder appears once.
TEST(MusicFolders, BesideTheProgramFirstThenTheInstalledFolder)
{
    const std::filesystem::path program = "/opt/game", data = "/usr/share/vozerore2";
    using Folders = std::vector<std::filesystem::path>;
    EXPECT_EQ(MusicFolders(program, data), (Folders{program, data}));
    EXPECT_EQ(MusicFolders({}, data), (Folders{data}));
    EXPECT_EQ(MusicFolders(data, data), (Folders{data}));
}

// A piece is taken from the first folder that has it, whatever the other piece does;
// a piece found nowhere names every place looked in.
TEST(MusicFolders, EachPieceComesFromTheFirstFolderThatHasIt)
{
    // Both folders hold the first piece in different letter case; the program folder, searched
    // first, must win.
    TempFolder program, data;
    program.Write("original.mid", {'M', 'T', 'h', 'd'});
    data.Write("ORIGINAL.MID", {'M', 'T', 'h', 'd'});
    GameOptions options;
    FakeMidiDevice device;
    FakeMusicMenu menu;
    BackgroundMusic music(options, device, menu, {program.Path(), data.Path()});

    options.SelectBGM = 1;
    music.Start();
    EXPECT_EQ(device.opened, program.Path() / "original.mid");
    EXPECT_TRUE(menu.messages.empty());

    music.ChooseMusic(2);
    // The message lists every place looked in, in search order, separated by newlines.
    const std::string missing = "ファイルが見つかりません\n" + (program.Path() / "Plimber2.mid").string() + "\n" +
                                (data.Path() / "Plimber2.mid").string();
    EXPECT_EQ(menu.messages, std::vector<std::string>{missing});
    EXPECT_EQ(options.SelectBGM, 1);

    // Each choice searches again, so a piece added after start-up is found in the second folder.
    data.Write("PLIMBER2.MID", {'M', 'T', 'h', 'd'});
    music.ChooseMusic(2);
    EXPECT_EQ(device.opened, data.Path() / "PLIMBER2.MID");
    EXPECT_EQ(options.SelectBGM, 2);
}

// Depends on the build tree: the files must sit in ExecutableFolder(), which must also be the
// first folder searched.
TEST(MusicFolders, TheTestProgramFindsTheMusicCopiedBesideIt)
{
    // The build copies both pieces beside the programs of the build tree.
    const std::vector<std::filesystem::path> folders = GetMusicFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), ExecutableFolder());
    EXPECT_TRUE(FindFileIgnoringCase(folders.front(), "ORIGINAL.MID"));
    EXPECT_TRUE(FindFileIgnoringCase(folders.front(), "PLIMBER2.MID"));
}

// A stored piece that cannot be played at start-up turns the music off for this run
// only: the stored choice is written back at exit unless the user chose again.
TEST(BackgroundMusic, AFailedStartUpKeepsTheStoredChoiceForTheNextRun)
{
    // During the run SelectBGM reads 0 because start-up failed; Close writes back the stored 2.
    MusicSetup failed(2, {"ORIGINAL.MID"});
    failed.music.Start();
    EXPECT_EQ(failed.options.SelectBGM, 0);
    EXPECT_FALSE(failed.music.IsOpen());
    failed.music.Close();
    EXPECT_EQ(failed.options.SelectBGM, 2);

    MusicSetup chosen(2, {"ORIGINAL.MID"});
    chosen.music.Start();
    chosen.music.ChooseMusic(1);
    ASSERT_EQ(chosen.options.SelectBGM, 1);
    chosen.music.Close();
    EXPECT_EQ(chosen.options.SelectBGM, 1) << "a choice made in the menu wins";

    // No files exist, so start-up with 1 fails. Choosing 0 in the menu then counts as the user's
    // choice, and 0 stays after Close.
    MusicSetup none(1, {});
    none.music.Start();
    none.music.ChooseMusic(0);
    none.music.Close();
    EXPECT_EQ(none.options.SelectBGM, 0);
}
