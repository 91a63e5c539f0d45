/*
 * These tests check the replay header, a block of "# name value" comment lines that begins with a
 * format line. WriteReplayHeader turns a ReplayHeader into that text, and ReadReplayHeader parses
 * it back or fails with an error text and, in one overload, a ScriptProblem kind. Sample headers
 * for a one-player game, a two-player match, computer against computer and a net match are built
 * by small functions, and each must read back equal to itself. Further tests cover lenient
 * reading, exact refusal messages and kinds, and ReplayFormatOf, which classifies a single first
 * line.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/ReplayHeader.h"

namespace {

// This is the base that the other two-player samples copy and change. Fields left unset keep
// ReplayHeader's defaults, so no "left" or "net" line is written for it.
ReplayHeader TwoPlayerMatch()
{
    ReplayHeader header;
    header.program = "2.52";
    header.date = "2026-12-13T04:12:05+09:00";
    header.players = 2;
    header.rules = 1;
    header.opponent = 3;
    header.ending = ReplayHeader::Ending::GameOver;
    header.winner = 2;
    header.ticks = 412;
    return header;
}

// The computer on both boards: the left one's strength is named as well.
ReplayHeader ComputerAgainstComputer()
{
    ReplayHeader header = TwoPlayerMatch();
    header.leftComputer = 1;
    header.opponent = 4;
    header.winner = 1;
    return header;
}

// A net match as each of its two machines keeps it: the same match, seen from the host
// (the left board) and from the guest (the right one).
ReplayHeader NetMatchKeptBy(int side)
{
    ReplayHeader header = TwoPlayerMatch();
    header.opponent = 0;
    header.netSide = side;
    return header;
}

ReplayHeader OnePlayerGame()
{
    ReplayHeader header;
    header.program = "2.52";
    header.date = "2026-12-13T04:12:05-03:30";
    header.players = 1;
    header.ending = ReplayHeader::Ending::Abandoned;
    header.score = 12345;
    header.level = 7;
    header.highScore = true;
    header.ticks = 9000;
    return header;
}

TEST(ReplayHeader, IsWrittenAsCommentLinesAndReadBack)
{
    // Which lines appear depends on the header. The two-player match has opponent and winner but
    // no score or level. Highscore is written in every case here, as 0 or 1.
    EXPECT_EQ(WriteReplayHeader(TwoPlayerMatch()),
              "# vozerore2 replay format 1\n"
              "# program 2.52\n"
              "# date 2026-12-13T04:12:05+09:00\n"
              "# players 2\n"
              "# rules 1\n"
              "# opponent 3\n"
              "# ending gameover\n"
              "# winner 2\n"
              "# highscore 0\n"
              "# ticks 412\n");
    // The one-player game has score and level but no opponent or winner. Rules was never set and
    // is written as 0.
    EXPECT_EQ(WriteReplayHeader(OnePlayerGame()),
              "# vozerore2 replay format 1\n"
              "# program 2.52\n"
              "# date 2026-12-13T04:12:05-03:30\n"
              "# players 1\n"
              "# rules 0\n"
              "# ending abandoned\n"
              "# score 12345\n"
              "# level 7\n"
              "# highscore 1\n"
              "# ticks 9000\n");
    // The "left" line appears right after opponent only because leftComputer was set.
    EXPECT_EQ(WriteReplayHeader(ComputerAgainstComputer()),
              "# vozerore2 replay format 1\n"
              "# program 2.52\n"
              "# date 2026-12-13T04:12:05+09:00\n"
              "# players 2\n"
              "# rules 1\n"
              "# opponent 4\n"
              "# left 1\n"
              "# ending gameover\n"
              "# winner 1\n"
              "# highscore 0\n"
              "# ticks 412\n");
    EXPECT_EQ(WriteReplayHeader(NetMatchKeptBy(1)),
              "# vozerore2 replay format 1\n"
              "# program 2.52\n"
              "# date 2026-12-13T04:12:05+09:00\n"
              "# players 2\n"
              "# rules 1\n"
              "# opponent 0\n"
              "# net host\n"
              "# ending gameover\n"
              "# winner 2\n"
              "# highscore 0\n"
              "# ticks 412\n");
    EXPECT_NE(WriteReplayHeader(NetMatchKeptBy(2)).find("\n# net guest\n"), std::string::npos);
    for (const ReplayHeader& header : {TwoPlayerMatch(), OnePlayerGame(), ComputerAgainstComputer(),
                                       NetMatchKeptBy(1), NetMatchKeptBy(2)}) {
        std::string error;
        // Script lines and a later comment are appended after the header. The header ends at
        // "set", so "# not header" is ignored, and equality proves that every field survives the
        // round trip.
        const auto read = ReadReplayHeader(WriteReplayHeader(header) + "set EraseMode 0\nboot\n# not header\n", error);
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_EQ(*read, header);
    }
}

// Files written on other systems or by hand: a byte-order mark, CR LF line ends,
// entries this program does not know, comments without a name. The header ends at
// the first line that is not a comment.
TEST(ReplayHeader, ReadsWhatItCanAndSkipsTheRest)
{
    std::string error;
    const auto read = ReadReplayHeader("\xEF\xBB\xBF# vozerore2 replay format 1\r\n"
                                       "# players 2\r\n"
                                       "# colour blue\r\n"
                                       "#\r\n"
                                       "#nospace 5\r\n"
                                       "# winner 1\r\n"
                                       "\r\n"
                                       "# ticks -5\r\n",
                                       error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->players, 2);
    EXPECT_EQ(read->winner, 1);
    // "# ticks -5" comes after the blank line, which already ended the header. It is neither read
    // nor refused, although "# ticks -1" inside a header is refused.
    EXPECT_EQ(read->ticks, 0);
    EXPECT_EQ(read->format, 1);

    // Lines ended by CR alone, as the runner also reads them.
    const auto oldMac = ReadReplayHeader("# vozerore2 replay format 1\r# players 1\r# score 250\rboot\r# ticks 9\r", error);
    ASSERT_TRUE(oldMac.has_value()) << error;
    EXPECT_EQ(oldMac->players, 1);
    EXPECT_EQ(oldMac->score, 250);
    EXPECT_EQ(oldMac->ticks, 0);

    // A text holding only the format line, without a line end, reads as a default-constructed
    // header.
    const auto bare = ReadReplayHeader("# vozerore2 replay format 1", error);
    ASSERT_TRUE(bare.has_value()) << error;
    EXPECT_EQ(*bare, ReplayHeader{});
}

TEST(ReplayHeader, RefusesWhatIsNotAReplayOrOutOfRange)
{
    // The NUL case is built with an explicit length of 48, the whole literal, because a plain char
    // pointer would stop at the NUL and drop "evil\n". The format check runs first: a blank first
    // line is "not a replay", format 2 names the highest format read (1), and format 0 is reported
    // like a non-number. A line over 4096 bytes is refused by its length before its entry is
    // checked.
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "the file is empty"},
        {"\n# vozerore2 replay format 1\n", "not a replay: the first line is not \"# vozerore2 replay format N\""},
        {"set EraseMode 0\n", "not a replay: the first line is not \"# vozerore2 replay format N\""},
        {"# vozerore2 replay format 2\n", "replay format 2 is newer than this program reads (1)"},
        {"# vozerore2 replay format x\n", "the replay format is not a number"},
        {"# vozerore2 replay format 0\n", "the replay format is not a number"},
        {"# vozerore2 replay format 1\n# players 3\n", "bad header entry: # players 3"},
        {"# vozerore2 replay format 1\n# players\n", "bad header entry: # players"},
        {"# vozerore2 replay format 1\n# rules 2\n", "bad header entry: # rules 2"},
        {"# vozerore2 replay format 1\n# opponent 5\n", "bad header entry: # opponent 5"},
        {"# vozerore2 replay format 1\n# left 5\n", "bad header entry: # left 5"},
        {"# vozerore2 replay format 1\n# left -1\n", "bad header entry: # left -1"},
        {"# vozerore2 replay format 1\n# net\n", "bad header entry: # net"},
        {"# vozerore2 replay format 1\n# net 1\n", "bad header entry: # net 1"},
        {"# vozerore2 replay format 1\n# net Host\n", "bad header entry: # net Host"},
        {"# vozerore2 replay format 1\n# net guest \n", "bad header entry: # net guest "},
        {"# vozerore2 replay format 1\n# ending lost\n", "bad header entry: # ending lost"},
        {"# vozerore2 replay format 1\n# winner 3\n", "bad header entry: # winner 3"},
        {"# vozerore2 replay format 1\n# score 99999999999\n", "bad header entry: # score 99999999999"},
        {"# vozerore2 replay format 1\n# level 7x\n", "bad header entry: # level 7x"},
        {"# vozerore2 replay format 1\n# highscore yes\n", "bad header entry: # highscore yes"},
        {"# vozerore2 replay format 1\n# ticks -1\n", "bad header entry: # ticks -1"},
        // A text value shows in the list and in messages: no control characters, UTF-8 only,
        // and the message shows them escaped.
        {std::string("# vozerore2 replay format 1\n# program 2.52\0evil\n", 48), "bad header entry: # program 2.52\\x00evil"},
        {"# vozerore2 replay format 1\n# date 2026\x1b]0;x\x07\n", "bad header entry: # date 2026\\x1b]0;x\\x07"},
        {"# vozerore2 replay format 1\n# program \xc3\n", "bad header entry: # program \\xc3"},
        {"# vozerore2 replay format 1\n# program " + std::string(5000, 'v') + "\n",
         "line too long (more than 4096 bytes)"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each case must return no header and produce exactly the expected message.
        EXPECT_FALSE(ReadReplayHeader(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Callers tell the refusals apart by their kind, not by their words.
TEST(ReplayHeader, RefusalsSayTheirKind)
{
    struct Case {
        std::string text;
        ScriptProblem problem;
    } cases[] = {
        {"", ScriptProblem::NotAReplay},
        {"boot\n", ScriptProblem::NotAReplay},
        {"# vozerore2 replay format 3\n", ScriptProblem::NewerFormat},
        {"# vozerore2 replay format x\n", ScriptProblem::Damaged},
        {"# vozerore2 replay format 1\n# rules 9\n", ScriptProblem::Damaged},
        {"# vozerore2 replay format 1\n# rules 1\n", ScriptProblem::None},
    };
    for (const Case& c : cases) {
        // The kind starts as Damaged, so the None row passes only if the call itself sets None on
        // success.
        ScriptProblem problem = ScriptProblem::Damaged;
        std::string error;
        // A header comes back only when the kind is None. An empty text and a script line are both
        // NotAReplay, while a bad format number is Damaged.
        EXPECT_EQ(ReadReplayHeader(c.text, problem, error).has_value(), c.problem == ScriptProblem::None) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

TEST(ReplayHeader, FormatLinesAreKnownByTheirPrefix)
{
    EXPECT_EQ(ReplayFormatOf("# vozerore2 replay format 1"), 1);
    EXPECT_EQ(ReplayFormatOf("# vozerore2 replay format 12"), 12);
    EXPECT_EQ(ReplayFormatOf("# vozerore2 replay format one"), -1);
    EXPECT_EQ(ReplayFormatOf("# vozerore2 replay format "), -1);
    EXPECT_EQ(ReplayFormatOf("# vozerore2 replay"), std::nullopt);
    EXPECT_EQ(ReplayFormatOf("boot"), std::nullopt);
}

}  // namespace
