#include <gtest/gtest.h>

#include <string>

#include "formats/IniText.h"

namespace {

using namespace std::string_literals;

// Each value as the settings file has always held it (the escaping of Qt's INI
// files), and back.
TEST(IniText, ValuesAreWrittenAsEarlierFilesHoldThem)
{
    struct Case {
        std::string text, written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"a,b", "\"a,b\""},
        {"a;b", "\"a;b\""},
        {"a=b", "\"a=b\""},
        {"q\"uote", "q\\\"uote"},
        {"back\\slash", "back\\\\slash"},
        {"\x01"s + "1x", "\\x1\\x31x"},
        {"\x1f"s + "z", "\\x1fz"},
        {"tab\there", "tab\\there"},
        {"nl\nx\r", "nl\\nx\\r"},
        {"@at", "@@at"},
        {"@@two", "@@@two"},
        {"@Variant(x)", "@@Variant(x)"},
        {"日本語", "日本語"},
        {"\x7f" "del", "\x7f" "del"},
        {"#hash [br]", "#hash [br]"},
        {"a\0b"s, "@String(a\\0\\x62)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeIniValue(c.text), c.written) << c.text;
        EXPECT_EQ(UnescapeIniValue(c.written), c.text) << c.written;
    }
}

// The corners of the escapes: numbers end at the first character that is no digit of
// their base, a numeric escape escapes the hex digits after it, a backslash at the end
// keeps what came before, escaped line ends join lines, unknown escapes are dropped.
TEST(IniText, EscapesReadAndWriteAsBefore)
{
    struct Read {
        std::string raw;
        std::optional<std::string> text;
    } reads[] = {
        {"ab\\", "ab"},
        {"ab  \\", "ab  "},  // cut off at the backslash: the blanks stay
        {"\\101\\1018", "AA8"},
        {"\\x41g", "Ag"},
        {"\\xg", "g"},
        {"\\x263a!", "☺!"},
        {"\\7777", "\u0FFF"},
        {"\\0\\x", "\0"s},
        {"a\\\r\nb", "ab"},
        {"a\\\n\rb", "ab"},
        {"a\\\n\nb", "a\nb"},
        {"a\\qb", "ab"},
        {"a\\,b", "ab"},
        {"a\\ ", "a"},
        {"  a \\t  ", "a \t"},
        {"  \" a \"  ", " a "},
        {"\"a,b\"", "a,b"},
        {"\"a,b\" , c", std::nullopt},
        {", x", std::nullopt},
    };
    for (const Read& c : reads)
        EXPECT_EQ(UnescapeIniValue(c.raw), c.text) << c.raw;
    struct Written {
        std::string text, written;
    } writes[] = {
        {"\x01" "a", "\\x1\\x61"},   {"\x01" "1a", "\\x1\\x31\\x61"}, {"a\0" "12"s, "@String(a\\0\\x31\\x32)"},
        {"\x1f" "F", "\\x1f\\x46"}, {"\x1f" "g", "\\x1fg"},          {" ", "\" \""},
        {"\\", "\\\\"},            {"a\x1b[2J", "a\\x1b[2J"},
    };
    for (const Written& c : writes)
        EXPECT_EQ(EscapeIniValue(c.text), c.written) << c.text;
}

// Where a line ends: at a line end or ';' outside quotes; a comment line may follow
// blanks; '=' inside quotes is no separator; a backslash joins CR LF as one line end.
TEST(IniText, LinesEndAsBefore)
{
    struct Case {
        std::string text;
        std::string key;
        std::optional<std::string> value;
        std::size_t size;
    } cases[] = {
        {"[S]\nk=v;c\n", "S/k", "v", 1},
        {"[S]\nk=\"v;c\"\n", "S/k", "v;c", 1},
        {"[S]\n  ;c\n\tk=1", "S/k", "1", 1},
        {"[S]\n;c=1\nk=2", "S/k", "2", 1},
        {"[S]\nk=\"a=b\"\n", "S/k", "a=b", 1},
        {"[S]\nk\"=\"x=1\n", "S/k\"=\"x", "1", 1},
        {"[S]\nk=a\\\r\nb\n", "S/k", "ab", 1},
        {"[S]\nk=a\\\n\rb\n", "S/k", "ab", 1},
        {"[S]\r\rk=1\r", "S/k", "1", 1},
        {"[S]\nk=1;c\r\nj=2", "S/j", "2", 2},
        {"[S]\nk=\"a\nb\"\n", "S/k", "a\nb", 1},
        {"[S]\nk=1\\", "S/k", "1", 1},
    };
    for (const Case& c : cases) {
        const IniDocument document = IniDocument::Parse(c.text);
        EXPECT_FALSE(document.Damaged()) << c.text;
        EXPECT_EQ(document.Size(), c.size) << c.text;
        EXPECT_EQ(document.Text(c.key), c.value) << c.text;
    }
}

TEST(IniText, AFileIsWrittenAsEarlierVersionsWroteIt)
{
    IniDocument document;
    document.SetText("Vozerore2/Players", "2");
    document.SetText("Vozerore2/isSousai", "0");
    document.SetText("Vozerore2/key/1Pkey0", "31");
    document.SetText("Vozerore2/HighScore1/Name1", "Penguin");
    document.SetText("Other/x y", "1");
    document.SetText("top", "1");
    EXPECT_EQ(document.Serialize(),
              "[General]\ntop=1\n\n"
              "[Other]\nx%20y=1\n\n"
              "[Vozerore2]\nHighScore1\\Name1=Penguin\nPlayers=2\nisSousai=0\nkey\\1Pkey0=31\n");
}

// Text edited by hand reads as Qt's INI reader reads it.
TEST(IniText, HandWrittenTextReadsAsBefore)
{
    const IniDocument document = IniDocument::Parse(
        "\xEF\xBB\xBF"
        "; a comment\r\n"
        "[S]\r\n"
        "  a b = x y  ;comment\r\n"
        "c=\"q;1\"\r\n"
        "d = \"x\" y \n"
        "multi=\"line1\nline2\"\n"
        "joined=ab\\\ncd\n"
        "codes=\\x41\\x4a\\101z\\u\n"
        "k%41\\sub=1\n"
        "[general]\ng=1\n"
        "[%general]\nh=2\n"
        "[S]\nlast=1\n"
        "last=2\n");
    EXPECT_FALSE(document.Damaged());
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"S/a b", "x y"}, {"S/c", "q;1"},     {"S/d", "xy "},     {"S/multi", "line1\nline2"},
        {"S/joined", "abcd"}, {"S/codes", "AJAz"}, {"S/kA/sub", "1"}, {"g", "1"},
        {"general/h", "2"}, {"S/last", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(document.Text(c.key), std::optional<std::string>(c.text)) << c.key;
    EXPECT_EQ(document.Size(), std::size(cases));
}

// Every value is plain text: typed values and lists are never decoded (a stored
// variant can announce a list of 2 G values, 64 GB), they read as missing.
TEST(IniText, TypedValuesAndListsReadAsMissing)
{
    const IniDocument document = IniDocument::Parse(
        "[S]\n"
        "huge=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
        "bytes=@ByteArray(1)\n"
        "rect=@Rect(1 1 2 2)\n"
        "time=@DateTime(\\0)\n"
        "invalid=@Invalid()\n"
        "list=1, 1\n"
        "text=@String(ok)\n"
        "other=@Foo(x)\n"
        "doubled=@@x\n");
    for (const char* key : {"S/huge", "S/bytes", "S/rect", "S/time", "S/invalid", "S/list"})
        EXPECT_EQ(document.Text(key), std::nullopt) << key;
    EXPECT_EQ(document.Text("S/text"), "ok");
    EXPECT_EQ(document.Text("S/other"), "@Foo(x)");
    EXPECT_EQ(document.Text("S/doubled"), "@x");
}

TEST(IniText, LinesThatAreNoSectionValueOrCommentMarkTheTextDamaged)
{
    struct Case {
        std::string text;
        bool damaged;
    } cases[] = {
        {"; note\n\n[S]\nk=1\n", false},
        {"[S\nk=1\n", true},
        {"[S]\nno equals sign\n", true},
        {"[S]\n=5\n", true},
        {"[S]\nk=a\0b\n"s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniDocument::Parse(c.text).Damaged(), c.damaged) << c.text;
    EXPECT_EQ(IniDocument::Parse("[S\nk=1\n").Text("S/k"), "1") << "what can be read is read";
}

// Rewriting keeps what the game does not know, sections in their places, and does
// not count a value set to what it already was as a change.
TEST(IniText, RewritingKeepsForeignValuesAndTheOrderOfSections)
{
    IniDocument document = IniDocument::Parse("[Z]\nb=@Rect(1 2 3 4)\na = x\n\n[A]\nk=1\nl=1, 2\n");
    EXPECT_FALSE(document.SetText("Z/a", "x"));
    EXPECT_TRUE(document.SetText("A/k", "2"));
    EXPECT_TRUE(document.SetText("New/x", "1"));
    EXPECT_TRUE(document.SetText("A/l", "3")) << "a list replaced by text";
    EXPECT_EQ(document.Serialize(), "[Z]\na= x\nb=@Rect(1 2 3 4)\n\n[A]\nk=2\nl=3\n\n[New]\nx=1\n");
}

TEST(IniText, KeysWithOtherCharactersAreEscapedBothWays)
{
    IniDocument document;
    document.SetText("S/a b%ü😀", "1");
    const std::string text = document.Serialize();
    EXPECT_EQ(text, "[S]\na%20b%25%FC%UD83D%UDE00=1\n");
    EXPECT_EQ(IniDocument::Parse(text).Text("S/a b%ü😀"), "1");
}

}  // namespace
