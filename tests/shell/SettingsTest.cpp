/*
 * Tests settings storage against an in-memory INI store. They cover ParseDecimal's strict number
 * reading, what LoadSettings and SaveSettings read and write under the Vozerore2 section and its
 * HighScore, Joy and key subsections, and how key bindings fall back to default sets. Each test
 * fills a MemoryIniFile with WriteText, loads it into GameRecords or KeyBindings, then compares
 * fields or the store's flat values map, whose keys join section and name with a backslash. One
 * test drives MainForm from creation to game over with headless platform fakes, to show a stored
 * rule set reaching the high-score table.
 */
#include <gtest/gtest.h>

#include "shell/MainForm.h"
#include "shell/Settings.h"
#include "runner/SimRunner.h"
#include "shell/GameRecords.h"

namespace {

// A number is read only when the whole text is an optional sign followed by decimal digits that
// fit in 32 bits. Spaces on either side, a hex prefix, a fraction, a trailing letter or 2147483648
// (one past the largest value) all fail.
TEST(ParseDecimal, AcceptsOnlyWholeSignedDecimalNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {{"0", true, 0},          {"-1", true, -1},     {"+7", true, 7},        {"10000", true, 10000},
                 {"2147483647", true, 2147483647}, {"", false, 0}, {"-", false, 0},     {"x", false, 0},
                 {"12a", false, 0},       {" 5", false, 0},     {"5 ", false, 0},       {"2147483648", false, 0},
                 {"0x10", false, 0},      {"1.5", false, 0}};
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << '"' << c.text << '"';
        // The value is checked only on success; on failure the test makes no claim about what
        // ParseDecimal leaves in it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(Settings, FirstRunWritesEveryOptionHighScoreAndJoystickValueButNoKeys)
{
    MemoryIniFile stored;
    GameRecords records;
    // Loading from an empty store leaves every option at its default, so the save that follows
    // writes the full default set. The expected map has no key bindings because SaveSettings
    // writes none of them.
    LoadSettings(stored, records);
    SaveSettings(stored, records);

    std::map<std::string, std::string> expected{
        {"Vozerore2\\EraseMode", "0"},        {"Vozerore2\\Players", "2"},
        {"Vozerore2\\Diff1P", "1"},           {"Vozerore2\\SelectBGM", "1"},
        {"Vozerore2\\ItemInterval1P", "2"},   {"Vozerore2\\ItemInterval2P", "2"},
        {"Vozerore2\\ItemIntervalSingle", "2"}, {"Vozerore2\\Attack1P", "3"},
        {"Vozerore2\\Attack2P", "3"},         {"Vozerore2\\isTitleValid", "1"},
        {"Vozerore2\\isSousai", "0"},
    };
    // Default high-score rows fall by 1000 points and one level per rank: rank 1 is 10000 at level
    // 10 and rank 5 is 6000 at level 6, in both tables.
    for (const char* table : {"1", "2"})
        for (int n = 1; n <= 5; ++n) {
            const std::string section = std::string("Vozerore2\\HighScore") + table + "\\";
            expected[section + "Score" + std::to_string(n)] = std::to_string(10000 - 1000 * (n - 1));
            expected[section + "Name" + std::to_string(n)] = "Penguin";
            expected[section + "Level" + std::to_string(n)] = std::to_string(10 - (n - 1));
        }
    // Joystick keys run the player prefix straight into the field name, as in Joy\\1PLeft.
    for (const char* player : {"1P", "2P"}) {
        const std::string section = std::string("Vozerore2\\Joy\\") + player;
        expected[section + "ExButtons"] = "0";
        expected[section + "Enabled"] = "0";
        expected[section + "Left"] = "1";
        expected[section + "Right"] = "2";
        expected[section + "Quick"] = "3";
        expected[section + "Pause"] = "0";
    }
    EXPECT_EQ(stored.values, expected);
}

TEST(Settings, StoredValuesAreReadWithTheirDefaultsForAnythingUnreadable)
{
    MemoryIniFile stored;
    stored.WriteText("Vozerore2", "Players", "1");
    stored.WriteText("Vozerore2", "EraseMode", "x");
    stored.WriteText("Vozerore2", "Diff1P", "65539");  // a 16-bit option keeps the low 16 bits
    stored.WriteText("Vozerore2", "ItemInterval1P", "9");
    stored.WriteText("Vozerore2", "Attack2P", "5");
    stored.WriteText("Vozerore2", "isTitleValid", "0");
    // Any nonzero number reads as true for a flag, and the later save writes this 7 back as 1.
    stored.WriteText("Vozerore2", "isSousai", "7");
    stored.WriteText("Vozerore2\\HighScore1", "Name3", "");
    stored.WriteText("Vozerore2\\HighScore2", "Score2", "123456");
    stored.WriteText("Vozerore2\\HighScore2", "Name1", "<b>名前</b>");
    GameRecords records;
    LoadSettings(stored, records);

    const GameOptions& o = records.options;
    EXPECT_EQ(o.Players, 1);
    EXPECT_EQ(o.EraseMode, 0);
    EXPECT_EQ(o.Diff1P, 3);
    EXPECT_EQ(o.ItemInterval1P, 2) << "an index outside the item table takes the default";
    EXPECT_EQ(o.Attack2P, 5);
    EXPECT_FALSE(o.isTitleValid);
    EXPECT_TRUE(o.isSousai);
    EXPECT_EQ(records.match.highScores[0][2].Name, "") << "a stored empty name stays empty";
    // Rank 2 of table 1 was not stored, so it keeps its default of 9000.
    EXPECT_EQ(records.match.highScores[0][1].Score, 9000);
    EXPECT_EQ(records.match.highScores[1][1].Score, 123456);
    EXPECT_EQ(records.match.highScores[1][0].Name, "<b>名前</b>");

    // A second load into the same records takes the default 2 for an unreadable count rather than
    // keeping the 1 loaded before.
    stored.WriteText("Vozerore2", "Players", "x");
    LoadSettings(stored, records);
    EXPECT_EQ(records.options.Players, 2);

    MemoryIniFile saved;
    SaveSettings(saved, records);
    EXPECT_EQ(saved.values.at("Vozerore2\\isTitleValid"), "0");
    EXPECT_EQ(saved.values.at("Vozerore2\\isSousai"), "1");
}

// Values the dialogs never produce are kept and behave as the rules say; only a
// number of players or an item interval that would pick no mode or index outside
// the item table takes its default. A 16-bit option keeps the low 16 bits.
TEST(Settings, StoredOptionsOutsideTheDialogsRangesAreKeptUnlessTheyIndexNothing)
{
    // Worked cases: 65541 is 65536 + 5, so Diff1P loads 5, and -40000 + 65536 gives 25536. For
    // Players, 65537 keeps 1, a valid count, while 3 and 0 pick no mode and fall back to 2.
    struct Case {
        const char* name;
        const char* stored;
        std::int32_t loaded;
    } cases[] = {
        {"EraseMode", "7", 7},           {"EraseMode", "-1", -1},         {"EraseMode", "65536", 0},
        {"EraseMode", "65537", 1},       {"Diff1P", "4", 4},              {"Diff1P", "65541", 5},
        {"Diff1P", "-40000", 25536},     {"SelectBGM", "9", 9},           {"Attack1P", "9", 9},
        {"Attack2P", "-1", -1},          {"Attack2P", "2147483647", 2147483647},
        {"Players", "3", 2},             {"Players", "0", 2},             {"Players", "65537", 1},
        {"ItemInterval1P", "4", 2},      {"ItemInterval2P", "-1", 2},     {"ItemIntervalSingle", "65536", 2},
    };
    // Each case starts from a fresh store holding one option, so every other field is at its
    // default.
    for (const Case& c : cases) {
        MemoryIniFile stored;
        stored.WriteText(kSection, c.name, c.stored);
        GameRecords records;
        LoadSettings(stored, records);
        const GameOptions& o = records.options;
        const std::map<std::string, std::int32_t> fields{
            {"EraseMode", o.EraseMode},   {"Diff1P", o.Diff1P},
            {"SelectBGM", o.SelectBGM},   {"Attack1P", o.Attack1P},
            {"Attack2P", o.Attack2P},     {"Players", o.Players},
            {"ItemInterval1P", o.ItemInterval1P}, {"ItemInterval2P", o.ItemInterval2P},
            {"ItemIntervalSingle", o.ItemIntervalSingle},
        };
        EXPECT_EQ(fields.at(c.name), c.loaded) << c.name << " stored as " << c.stored;

        MemoryIniFile saved;
        SaveSettings(saved, records);
        // The save writes exactly the loaded value, so a truncated 16-bit option is stored
        // truncated; for example, 65541 is saved as 5.
        EXPECT_EQ(saved.values.at(std::string(kSection) + "\\" + c.name), std::to_string(c.loaded))
            << "written back as loaded";
    }
}

// A stored rule set of 2 plays "ぽよぽよ" and ranks a one-player score in the second
// high-score table, from the settings file to the end of the game.
TEST(Settings, AStoredRuleSetOtherThanZeroPlaysGroupsAndRanksInTheSecondTable)
{
    MemoryIniFile stored;
    stored.WriteText(kSection, "EraseMode", "2");
    stored.WriteText(kSection, "Players", "1");
    stored.WriteText(kSection, "Diff1P", "5");
    // A score of -1 in every rank of both tables lets any finished game rank first, so the name
    // and level land in row 0.
    for (const char* table : {kHighScoreSection1, kHighScoreSection2})
        for (int n = 1; n <= 5; ++n)
            stored.WriteText(table, "Score" + std::to_string(n), "-1");
    GameRecords records;
    HeadlessView view;
    TextLabels labels;
    NullBoardCanvas canvas;
    ScriptedKeyboard keyboard;
    NoJoysticks joysticks;
    RecordedWaves waves;
    MainForm form(records, Platform{view, labels, canvas, keyboard, joysticks, waves});
    // FormCreate reads the settings, so the bonus label names the stored rule set before any
    // start.
    form.FormCreate(stored);
    EXPECT_EQ(WordLabel(form.Game().board1P.bonusText), "ぽよぽよ\n ルール");

    form.ChooseStart();
    view.nextName = "Tester";
    keyboard.Press(records.keys.keyCode[2]);  // the drop key, held until the end
    // The loop stops once the main timer is switched off, which the game's end does; 10000 ticks
    // bound it otherwise.
    for (int tick = 0; tick < 10000 && view.TimerEnabled(Timer::Main); ++tick)
        form.MainTimer();
    ASSERT_FALSE(view.TimerEnabled(Timer::Main)) << "the game ended";
    EXPECT_EQ(records.match.highScores[1][0].Name, "Tester");
    EXPECT_EQ(records.match.highScores[1][0].Level, 41) << "a stored starting choice of 5 starts at level 41";
    EXPECT_EQ(records.match.highScores[0][0].Score, -1) << "the first table stays as stored";
}

TEST(Settings, KeyBindingsFallBackToTheDefaultSetsByTheFirstSlot)
{
    MemoryIniFile stored;
    // Player 1 has no slot 0, so all six of its slots take the default set even though slot 3 is
    // stored. Player 2's slot 0 is stored, so only its stored slots are used.
    stored.WriteText("Vozerore2\\key", "1Pkey3", "57");  // player 1's first slot missing
    stored.WriteText("Vozerore2\\key", "2Pkey0", "22");
    stored.WriteText("Vozerore2\\key", "2Pkey4", "10");
    stored.WriteText("Vozerore2\\key", "2Pkey2", "99");  // no such row
    // Any nonzero Enabled counts as on. The unstored buttons keep their defaults, Right 2 and
    // Quick 3.
    stored.WriteText("Vozerore2\\Joy", "1PEnabled", "2");
    stored.WriteText("Vozerore2\\Joy", "1PLeft", "0");
    KeyBindings keys;
    LoadKeyBindings(stored, keys);

    EXPECT_EQ((std::vector<int>(keys.keyItem.begin(), keys.keyItem.begin() + 6)),
              (std::vector<int>{40, 25, 45, 28, 29, 23}));
    EXPECT_EQ((std::vector<int>(keys.keyCode.begin(), keys.keyCode.begin() + 6)),
              (std::vector<int>{'S', 'D', 'X', 'G', 'H', 'B'}));
    EXPECT_EQ(keys.keyItem[6], 22);
    EXPECT_EQ(keys.keyCode[6], 'A');
    EXPECT_EQ(keys.keyItem[7], -1) << "other missing slots are not filled in";
    EXPECT_EQ(keys.keyCode[7], 0) << "a slot without a row has no key";
    EXPECT_EQ(keys.keyCode[8], 0);
    EXPECT_EQ(keys.keyCode[10], 0x63) << "row 10 is NUM 3";
    EXPECT_TRUE(keys.joystick[0].enabled);
    EXPECT_EQ(keys.joystick[0].turnLeftButton, 0);
    EXPECT_EQ(keys.joystick[0].turnRightButton, 2);
    EXPECT_EQ(keys.joystick[1].quickTurnButton, 3);
    EXPECT_FALSE(keys.joystick[1].enabled);
}

TEST(Settings, NothingStoredGivesBothPlayersTheirDefaultKeys)
{
    MemoryIniFile stored;
    KeyBindings keys;
    LoadKeyBindings(stored, keys);
    // Player 2's defaults mix arrow virtual keys with raw numeric key codes.
    EXPECT_EQ((std::vector<int>(keys.keyCode.begin(), keys.keyCode.end())),
              (std::vector<int>{'S', 'D', 'X', 'G', 'H', 'B', vk::Left, vk::Right, vk::Down, 0x62, 0x63, 0x66}));
}

TEST(Settings, TheControlsDialogWritesTheKeyboardHalf)
{
    MemoryIniFile stored;
    // Twelve slots plus two templete values make 14 entries. Slots 6 to 11 are player 2's 0 to 5,
    // so 2Pkey2 holds slot 8's 4 and 2Pkey5 holds slot 11's -1. Nothing is written for joysticks.
    SaveKeyboardBindings(stored, {31, 32, 34, 47, 45, 40, 5, 6, 4, 9, 10, -1}, 2, -1);
    EXPECT_EQ(stored.values.at("Vozerore2\\key\\1Pkey0"), "31");
    EXPECT_EQ(stored.values.at("Vozerore2\\key\\2Pkey2"), "4");
    EXPECT_EQ(stored.values.at("Vozerore2\\key\\2Pkey5"), "-1");
    EXPECT_EQ(stored.values.at("Vozerore2\\key\\1PTemplete"), "2");
    EXPECT_EQ(stored.values.at("Vozerore2\\key\\2PTemplete"), "-1");
    EXPECT_EQ(stored.values.size(), 14u);
}

TEST(KeyNames, TableKeepsItsOrderAndCodes)
{
    EXPECT_EQ(KeyNameTable[19].name, "NUM .");
    EXPECT_EQ(KeyNameTable[19].code, 0x6E);
    EXPECT_EQ(KeyNameTable[20].code, 0x6D);
    EXPECT_EQ(KeyNameTable[48].name, "1");
    EXPECT_EQ(KeyNameTable[57].name, "0");
    // keyCodeOf turns a table row into its key code. Row 58 and -1 both give 0, like a binding to
    // an unknown row.
    EXPECT_EQ(keyCodeOf(57), '0');
    EXPECT_EQ(keyCodeOf(58), 0);
    EXPECT_EQ(keyCodeOf(-1), 0);
}

}  // namespace
