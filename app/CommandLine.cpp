/*
 * Turns the program's argument bytes into a start for the game, a help text or a refusal, all
 * driven by one table of ten options. Decode makes each argument a word and marks whether it was
 * valid UTF-8. ReadCommandLine passes each word to ReadWord, which finds the word's table entry,
 * gets its value through ValueOf and calls the entry's take function to fill one shared Reading;
 * the first error stops the walk. CheckTogether then judges how the options combine, and
 * CommandLineHelp builds its help from the same table.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringList>

#include "formats/ReplayHeader.h"
#include "routes/Rendezvous.h"

namespace {

// The texts of the command line.
class Texts {
    // Gives this class a static tr whose context is "CommandLine", the same context as the
    // QT_TRANSLATE_NOOP entries of the table, so Tr finds their translations.
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    Texts() = delete;
};

// A text of the option table in the language spoken now.
QString Tr(const char* text) { return Texts::tr(text); }

// A word of the command line as a message shows it: short, control characters escaped.
QString Shown(const QString& word) { return QString::fromStdString(Excerpt(word.toStdString())); }

// A decoded argument; utf8 is false when its bytes were not valid UTF-8 and text holds replacement
// characters.
struct Word {
    QString text;
    bool utf8 = true;
};

// Only --host uses Optional; --help alone uses None.
enum class Value { None, Optional, Required };

// What the options read so far ask for.
struct Reading {
    // Filled by the take functions and copied into the GameStart only when some net option was
    // read.
    NetRequest request;
    bool help = false;
    bool host = false;
    bool join = false;
    bool watch = false;
    bool code = false;
    bool computer = false;
    bool tickMs = false;
    bool byCode = false;  // --join-code: the host found through the lobby
    bool watchByCode = false;  // --watch-code: the host to watch found through the lobby
    // Set by every take function except TakeHelp; with it a replay file is refused and
    // CheckTogether goes on to the net combinations.
    bool net = false;
    bool onlyFiles = false;  // after "--"
    // Every word that is not an option; more than one is refused by CheckTogether.
    std::vector<Word> files;
    // The first message; once it is non-empty no further word is read.
    QString error;
};

// A whole number from `lowest` to `highest` (no sign); nothing when the word is not one.
std::optional<int> NumberIn(const QString& word, int lowest, int highest)
{
    bool isNumber = false;
    const int read = word.toInt(&isNumber, 10);
    // toInt accepts a leading sign, so the sign tests are what refuse "+80", which would otherwise
    // read as 80.
    if (!isNumber || read < lowest || read > highest || word.startsWith(QLatin1Char('+')) ||
        word.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return read;
}

// What each option does with its value (nothing: it has none, or an optional one was
// not given).
using Given = std::optional<QString>;

// The value is ignored; with help set, the combination checks are skipped.
void TakeHelp(Reading& reading, const Given&) { reading.help = true; }

void TakeHost(Reading& reading, const Given& port)
{
    reading.host = reading.net = true;
    // Without a port word, request.port is left as it stands.
    if (!port)
        return;
    // "0" or "70000" fall outside 1..65535 and give the error.
    if (const std::optional<int> number = NumberIn(*port, 1, 65535))
        reading.request.port = static_cast<std::uint16_t>(*number);
    else
        reading.error = Texts::tr("--host: ポートは 1 から 65535 までの数です: %1").arg(Shown(*port));
}

// A Required option reaches its take function only with a value, so value_or here only guards.
void TakeJoin(Reading& reading, const Given& address)
{
    reading.join = reading.net = true;
    // --join and --watch write the same request.address and request.port fields.
    ReadHostAndPort(address.value_or(QString()), reading.request.address, reading.request.port, reading.error);
}

void TakeWatch(Reading& reading, const Given& address)
{
    reading.watch = reading.net = true;
    ReadHostAndPort(address.value_or(QString()), reading.request.address, reading.request.port, reading.error);
}

void TakeCode(Reading& reading, const Given& code)
{
    reading.code = reading.net = true;
    // request.code is written only when the check passes; --code, --join-code and --watch-code all
    // write it, so the last one read stands.
    if (CheckMatchCode(code.value_or(QString()), reading.error))
        reading.request.code = code->toStdString();
}

void TakeComputer(Reading& reading, const Given& level)
{
    reading.net = reading.computer = true;
    // A level outside 1 to 4, or a word that is not a plain number, gives the error.
    if (const std::optional<int> number = NumberIn(level.value_or(QString()), 1, 4))
        reading.request.computerLevel = *number;
    else
        reading.error = Texts::tr("--net-cpu: 強さは 1 から 4 までの数です: %1").arg(Shown(level.value_or(QString())));
}

void TakeTickMs(Reading& reading, const Given& milliseconds)
{
    reading.tickMs = reading.net = true;
    const QString text = milliseconds.value_or(QString());
    // The bounds come from net, and the message repeats both of them with the word given.
    if (const std::optional<int> number = NumberIn(text, net::kMinTickMs, net::kMaxTickMs))
        reading.request.tickMs = static_cast<std::uint16_t>(*number);
    else
        reading.error = Texts::tr("--tick-ms: %1 から %2 までのミリ秒で指定してください: %3")
                            .arg(net::kMinTickMs)
                            .arg(net::kMaxTickMs)
                            .arg(Shown(text));
}

void TakeLobby(Reading& reading, const Given& address)
{
    // No flag of its own: a non-empty request.lobby is what the later checks test.
    reading.net = true;
    const QString text = address.value_or(QString());
    if (net::rendezvous::IsEndpointText(text.toStdString()))
        reading.request.lobby = text.toStdString();
    else
        reading.error = Texts::tr("--lobby: アドレス[:ポート] (IPv4 のアドレスか名前) で指定してください: %1").arg(Shown(text));
}

void TakeJoinCode(Reading& reading, const Given& code)
{
    reading.byCode = reading.net = true;
    if (CheckMatchCode(code.value_or(QString()), reading.error))
        reading.request.code = code->toStdString();
}

void TakeWatchCode(Reading& reading, const Given& code)
{
    reading.watchByCode = reading.net = true;
    if (CheckMatchCode(code.value_or(QString()), reading.error))
        reading.request.code = code->toStdString();
}

// An option of the table: its names, its value, its line in the help (whose %1, %2 …
// are the first `numbers`) and what it does with its value.
struct Option {
    const char* name;       // "--host"
    const char* shortName;  // "-h", or nullptr
    Value value;
    const char* valueName;  // in the help and the messages
    const char* help;
    // The values for %1, %2 and %3 of the help line, in that order; zeros fill unused places.
    std::array<int, 3> numbers;
    // Called only when reading the option left no error.
    void (*take)(Reading& reading, const Given& value);
};

const std::array<Option, 10>& Options()
{
    // Built once, on the first call; the order of the entries is the order of the help's lines.
    static const std::array<Option, 10> options{{
        {"--help", "-h", Value::None, nullptr, QT_TRANSLATE_NOOP("CommandLine", "この説明を表示して終わります"),
         {}, TakeHelp},
        {"--host", nullptr, Value::Optional, QT_TRANSLATE_NOOP("CommandLine", "ポート"),
         QT_TRANSLATE_NOOP("CommandLine", "ネット対戦のホストになります (UDP のポート 1〜65535、既定 %1)"),
         {kDefaultNetPort, 0, 0}, TakeHost},
        {"--join", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "ホスト[:ポート]"),
         QT_TRANSLATE_NOOP("CommandLine", "ホストのネット対戦に参加します (ポートの既定は %1)"),
         {kDefaultNetPort, 0, 0}, TakeJoin},
        {"--watch", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "ホスト[:ポート]"),
         QT_TRANSLATE_NOOP("CommandLine", "ホストのネット対戦を観戦します (--code にはホストの観戦コード、ポートの既定は %1)"),
         {kDefaultNetPort, 0, 0}, TakeWatch},
        {"--code", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "コード"),
         QT_TRANSLATE_NOOP("CommandLine", "対戦コード、1〜32 文字の英数字 (ホストは省くと自動で決まります)"),
         {}, TakeCode},
        {"--net-cpu", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "強さ"),
         QT_TRANSLATE_NOOP("CommandLine", "自分の盤をコンピュータが強さ 1〜4 で打ちます"), {}, TakeComputer},
        {"--tick-ms", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "ミリ秒"),
         QT_TRANSLATE_NOOP("CommandLine", "ホストだけ: 1 手の間隔 (%1〜%2 ミリ秒、既定 %3)"),
         {net::kMinTickMs, net::kMaxTickMs, net::MatchSettings{}.tickMs}, TakeTickMs},
        {"--lobby", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "アドレス[:ポート]"),
         QT_TRANSLATE_NOOP("CommandLine", "待ち合わせに使うロビー (ポートの既定は %1)"),
         {net::rendezvous::kDefaultLobbyPort, 0, 0}, TakeLobby},
        {"--join-code", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "コード"),
         QT_TRANSLATE_NOOP("CommandLine", "ロビーを通して、対戦コードだけでホストの対戦に参加します"), {}, TakeJoinCode},
        {"--watch-code", nullptr, Value::Required, QT_TRANSLATE_NOOP("CommandLine", "観戦コード"),
         QT_TRANSLATE_NOOP("CommandLine", "ロビーを通して、観戦コードだけでホストの対戦を観戦します"), {}, TakeWatchCode},
    }};
    return options;
}

const Option* FindOption(const QString& name)
{
    // The name is compared without any "=value" part; only --help has a short name.
    for (const Option& option : Options())
        if (name == QLatin1String(option.name) || (option.shortName && name == QLatin1String(option.shortName)))
            return &option;
    return nullptr;
}

// The value an option takes: the text after its '=' (`attached`), or from the words after
// `at`, which then moves to the last word used. Nothing when it takes none; the error is
// left in `reading`.
Given ValueOf(const Option& option, const std::vector<Word>& words, std::size_t& at, const Given& attached,
              Reading& reading)
{
    const QString name = QLatin1String(option.name);
    // Such as "--help=x": the error is set, and ReadWord then skips the option's take.
    if (attached && option.value == Value::None)
        reading.error = Texts::tr("%1 は値をとりません: %2").arg(name, Shown(*attached));
    if (attached || option.value == Value::None)
        return attached;
    const bool next = at + 1 < words.size();
    // A Required option takes the next word even when it starts with '-': "--code --host" reads
    // the code "--host".
    if (option.value == Value::Required && next)
        return words[++at].text;
    // "--host --code X" leaves the port untaken because "--code" starts with '-', and `at` stays
    // put.
    if (option.value == Value::Optional && next && !words[at + 1].text.startsWith(QLatin1Char('-')))
        return words[++at].text;
    // Reached only when nothing follows, as with "--code" as the last word.
    if (option.value == Value::Required)
        reading.error = Texts::tr("%1 には%2を続けてください。").arg(name, Tr(option.valueName));
    return std::nullopt;
}

// Reads the word at `at` (and the value after it); returns the index of the last word used.
std::size_t ReadWord(Reading& reading, const std::vector<Word>& words, std::size_t at)
{
    const QString& word = words[at].text;
    // A lone "-" counts as a file, not as an option.
    if (reading.onlyFiles || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
        reading.files.push_back(words[at]);
        return at;
    }
    if (word == QLatin1String("--")) {
        reading.onlyFiles = true;
        return at;
    }
    // The split is at the first '=', so "--code=a=b" gives the value "a=b".
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? word : word.left(equals);
    const Option* option = FindOption(name);
    if (!option) {
        reading.error = Texts::tr("知らないオプションです: %1").arg(Shown(name));
        return at;
    }
    const Given attached = equals < 0 ? Given() : Given(word.mid(equals + 1));
    // ValueOf may move `at` forward to the value it used; the caller's ++at then steps past that
    // word.
    const Given value = ValueOf(*option, words, at, attached, reading);
    if (reading.error.isEmpty())
        option->take(reading, value);
    return at;
}

// Watching: by itself, with the watch code (by address with --code, through a lobby
// with --watch-code); nothing of playing goes with it.
QString CheckWatch(const Reading& reading)
{
    // The name used in the messages below.
    const QString option = reading.watch ? QStringLiteral("--watch") : QStringLiteral("--watch-code");
    // The checks run in order and the first that applies is the one reported.
    if (reading.watch && reading.watchByCode)
        return Texts::tr("--watch と --watch-code は一緒に使えません。");
    if (reading.host || reading.join || reading.byCode)
        return Texts::tr("%1 は --host や --join と一緒に使えません。").arg(option);
    if (reading.watch && !reading.code)
        return Texts::tr("--watch には --code でホストの観戦コードを指定してください。");
    if (reading.watchByCode && reading.code)
        return Texts::tr("--watch-code と --code は一緒に使えません (観戦コードは --watch-code に続けます)。");
    if (reading.tickMs || reading.computer)
        return Texts::tr("観戦には --tick-ms も --net-cpu も使えません。");
    if (reading.watch && !reading.request.lobby.empty())
        return Texts::tr("--watch には --lobby は使えません (ロビーを通すときは --watch-code で観戦します)。");
    if (reading.watchByCode && reading.request.lobby.empty())
        return Texts::tr("--watch-code には --lobby でロビーを指定してください。");
    return {};
}

// What is wrong with the options taken together; empty when nothing is.
QString CheckTogether(const Reading& reading)
{
    // "a.vzreplay b.vzreplay" names b, the first file too many.
    if (reading.files.size() > 1)
        return Texts::tr("リプレイのファイルは一つだけ指定できます: %1").arg(Shown(reading.files[1].text));
    // Without net options, one file or none needs nothing more.
    if (!reading.net)
        return {};
    if (!reading.files.empty())
        return Texts::tr("ネット対戦のオプションとリプレイのファイルは一緒に使えません: %1").arg(Shown(reading.files[0].text));
    if (reading.watch || reading.watchByCode)
        return CheckWatch(reading);
    if (reading.byCode && reading.join)
        return Texts::tr("--join と --join-code は一緒に使えません。");
    if (reading.byCode && reading.request.lobby.empty())
        return Texts::tr("--join-code には --lobby でロビーを指定してください。");
    // Both sides true means --host was given with a join; both false means neither was, as with
    // only "--code X".
    if (reading.host == (reading.join || reading.byCode))
        return reading.host ? Texts::tr("--host と --join は一緒に使えません。") : Texts::tr("--host か --join を指定してください。");
    if (reading.join && !reading.code)
        return Texts::tr("--join には --code で対戦コードを指定してください。");
    if ((reading.join || reading.byCode) && reading.tickMs)
        return Texts::tr("--tick-ms はホストだけが指定できます (ゲストはホストに合わせます)。");
    return {};
}

std::vector<Word> Decode(const QList<QByteArray>& arguments)
{
    std::vector<Word> words;
    // Starts at 1 to skip the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // A new stateless decoder for each word, so an error in one word does not carry into the
        // next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        Word word;
        word.text = decoder.decode(arguments[i]);
        word.utf8 = !decoder.hasError();
        words.push_back(word);
    }
    return words;
}

CommandLine Refused(const QString& error)
{
    CommandLine line;
    line.outcome = CommandLine::Outcome::Refused;
    // Every refusal ends with the hint on how to see the help.
    line.text = error + QLatin1Char('\n') + Texts::tr("使い方は「vozerore2 --help」で表示されます。");
    return line;
}

// How many terminal columns a text takes: East Asian wide characters take two.
qsizetype Columns(const QString& text)
{
    qsizetype columns = 0;
    // Counts UTF-16 units, so a character outside the BMP counts once for each of its two units.
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                          (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                          (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                          (code >= 0xFFE0 && code <= 0xFFE6);
        // "--host [ポート]" takes 15 columns: 8 for "--host [", 6 for the three katakana and 1 for
        // "]".
        columns += wide ? 2 : 1;
    }
    return columns;
}

// The left column of an option's line: its names and its value.
QString OptionNames(const Option& option)
{
    // Gives "-h, --help", "--host [ポート]" or "--join ホスト[:ポート]".
    QString names = option.shortName ? QLatin1String(option.shortName) + QStringLiteral(", ") : QString();
    names += QLatin1String(option.name);
    if (option.value == Value::Optional)
        names += QStringLiteral(" [%1]").arg(Tr(option.valueName));
    else if (option.value == Value::Required)
        names += QLatin1Char(' ') + Tr(option.valueName);
    return names;
}

QString OptionHelp(const Option& option)
{
    QString text = Tr(option.help);
    // arg fills the lowest-numbered placeholder, so going from %1 up fills %1, %2 and %3 of
    // --tick-ms in turn; a help without a placeholder is never passed to arg.
    for (std::size_t i = 0; i < option.numbers.size(); ++i)
        if (text.contains(QLatin1Char('%') + QString::number(i + 1)))
            text = text.arg(option.numbers[i]);
    return text;
}

}  // namespace

CommandLine ReadCommandLine(const QList<QByteArray>& arguments)
{
    const std::vector<Word> words = Decode(arguments);
    Reading reading;
    // Stops at the first error, so "--bogus --help" is refused before --help is seen.
    for (std::size_t at = 0; at < words.size() && reading.error.isEmpty(); ++at)
        at = ReadWord(reading, words, at);
    // With --help the combinations are not judged, but "--help --bogus" is still refused by the
    // reading itself.
    if (reading.error.isEmpty() && !reading.help)
        reading.error = CheckTogether(reading);
    if (!reading.error.isEmpty())
        return Refused(reading.error);
    CommandLine line;
    if (reading.help) {
        line.outcome = CommandLine::Outcome::Help;
        line.text = CommandLineHelp();
        return line;
    }
    // Only the front file: with more than one the reading was refused unless help was asked, and
    // help has already returned.
    if (!reading.files.empty()) {
        line.start.replay = reading.files.front().text;
        line.start.replayGivenAsUtf8 = reading.files.front().utf8;
    }
    if (reading.net) {
        reading.request.host = reading.host;
        // Both lobby routes, joining and watching, reach the host by code.
        reading.request.byCode = reading.byCode || reading.watchByCode;
        // A host started here answers the local network and maps its port; the route
        // taken is told on standard error.
        reading.request.routes = reading.host;
        reading.request.tellRoute = true;
        // Both --watch and --watch-code ask to watch.
        reading.request.watch = reading.watch || reading.watchByCode;
        line.start.net = reading.request;
    }
    return line;
}

QString CommandLineHelp()
{
    // The first row is the file argument, ahead of the table's rows.
    QStringList left{Texts::tr("ファイル")};
    QStringList right{Texts::tr("見るリプレイのファイル (*.vzreplay)")};
    for (const Option& option : Options()) {
        left << OptionNames(option);
        right << OptionHelp(option);
    }
    qsizetype width = 0;
    // The widest left column decides where every right column starts.
    for (const QString& names : left)
        width = std::max(width, Columns(names));
    QString help = Texts::tr("使い方: vozerore2 [ファイル]\n"
                      "        vozerore2 --host [ポート] [--code コード] [--lobby アドレス[:ポート]] [--net-cpu 強さ] [--tick-ms ミリ秒]\n"
                      "        vozerore2 --join ホスト[:ポート] --code コード [--net-cpu 強さ]\n"
                      "        vozerore2 --join-code コード --lobby アドレス[:ポート] [--net-cpu 強さ]\n"
                      "        vozerore2 --watch ホスト[:ポート] --code 観戦コード\n"
                      "        vozerore2 --watch-code 観戦コード --lobby アドレス[:ポート]\n"
                      "\n"
                      "1人でも2人でも遊べる落ち物パズルゲームです。ファイルを指定すると、そのリプレイを見ます。\n"
                      "\n");
    for (qsizetype i = 0; i < left.size(); ++i)
        help += QStringLiteral("  ") + left[i] + QString(width - Columns(left[i]) + 2, QLatin1Char(' ')) + right[i] +
                QLatin1Char('\n');
    return help;
}
