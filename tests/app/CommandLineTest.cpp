// The game's command line: each command line and what it comes to (a start, the help,
// or a refusal in the player's words with status 2), and the real program answering so.
#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/GameLanguage.h"
#include "app/CommandLine.h"

namespace {

// Puts the program name first, as argv holds it, and encodes each word as UTF-8.
QList<QByteArray> Arguments(const QStringList& words)
{
    QList<QByteArray> arguments{"vozerore2"};
    for (const QString& word : words)
        arguments << word.toUtf8();
    return arguments;
}

// A start in one line: the replay, or the net match with every value the request holds.
QString Described(const GameStart& start)
{
    // Stays empty when the start has neither a replay nor a net request, which the "nothing" row
    // expects.
    QString text;
    if (!start.replay.isEmpty())
        text = QStringLiteral("replay %1").arg(start.replay);
    if (const std::optional<NetRequest>& net = start.net) {
        // Host is tested first, then watching by code, watching by address, then joining. Only the
        // two by-address forms carry the address.
        if (net->host)
            text += QStringLiteral("host");
        else if (net->watch && net->byCode)
            text += QStringLiteral("watch-code");
        else if (net->watch)
            text += QStringLiteral("watch %1").arg(QString::fromStdString(net->address));
        else
            text += net->byCode ? QStringLiteral("join-code") : QStringLiteral("join %1").arg(QString::fromStdString(net->address));
        // With every default this reads "port=24716 code= cpu=0 tick=150", the code being empty.
        text += QStringLiteral(" port=%1 code=%2 cpu=%3 tick=%4")
                    .arg(net->port)
                    .arg(QString::fromStdString(net->code))
                    .arg(net->computerLevel)
                    .arg(net->tickMs);
        // The lobby is shown only when one was given, so rows without --lobby end at the tick.
        if (!net->lobby.empty())
            text += QStringLiteral(" lobby=%1").arg(QString::fromStdString(net->lobby));
    }
    return text;
}

// The game itself, built beside the tests, with its settings in `home`.
struct GameRun {
    // A status of -1 means the program ran too long or did not exit normally.
    int status = -1;
    QString out, err;
};

GameRun RunGameProgram(const QString& home, const QStringList& words)
{
    // The directory is removed when the function returns, after the program has finished or been
    // killed.
    const QTemporaryDir runtime;  // mode 0700, as a session's
    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Pointing the config home at the test's own directory makes the program read only the
    // settings the test stored. The offscreen platform and dummy audio driver let it start without
    // a display or sound device.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    game.setProcessEnvironment(environment);
    // The program is expected in the same directory as the test binary.
    game.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vozerore2"), words);
    // After 20 seconds the program is killed and the default run comes back: status -1 and empty
    // output, so the comparisons fail.
    if (!game.waitForFinished(20000)) {
        game.kill();
        game.waitForFinished();
        return {};
    }
    // A crash also gives -1 rather than a meaningless exit code.
    return {game.exitStatus() == QProcess::NormalExit ? game.exitCode() : -1,
            QString::fromUtf8(game.readAllStandardOutput()), QString::fromUtf8(game.readAllStandardError())};
}

// Every Japanese refusal ends with this line after its own message.
const QString kHint = QStringLiteral("使い方は「vozerore2 --help」で表示されます。");

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so the English help test cannot leave English behind for the tests
    // after it.
    void init() { UseLanguage(GameLanguage::Japanese); }

    void eachCommandLineComesToOneOutcome_data()
    {
        QTest::addColumn<QStringList>("words");
        // Decides which branch of the test checks the row.
        QTest::addColumn<QString>("outcome");  // "run", "help" or "refused"
        QTest::addColumn<QString>("expected");  // the start described, or the refusal's first line

        const auto run = [](const char* name, const QStringList& words, const QString& start) {
            QTest::newRow(name) << words << "run" << start;
        };
        const auto refused = [](const char* name, const QStringList& words, const QString& error) {
            QTest::newRow(name) << words << "refused" << error;
        };
        // Filled in the order port, code, computer level, tick. The plain --host rows show the
        // defaults: 24716, no code, 0 and 150.
        const QString host = QStringLiteral("host port=%1 code=%2 cpu=%3 tick=%4");
        run("nothing", {}, "");
        run("a replay", {"a.vzreplay"}, "replay a.vzreplay");
        // "--" ends the options, so a following word that starts with a dash is the replay file.
        run("a replay named like an option", {"--", "-a.vzreplay"}, "replay -a.vzreplay");
        run("host", {"--host"}, host.arg(24716).arg("").arg(0).arg(150));
        run("host and port", {"--host", "3000", "--tick-ms", "40"}, host.arg(3000).arg("").arg(0).arg(40));
        // An option's value may also follow an equals sign.
        run("host=port", {"--host=3000", "--code=AB12"}, host.arg(3000).arg("AB12").arg(0).arg(150));
        // A word starting with "--" after --host is the next option, not a port, so the default
        // port stays.
        run("host, then an option", {"--host", "--net-cpu", "2"}, host.arg(24716).arg("").arg(2).arg(150));
        // The port is split off the host after the colon, here 9.
        run("join", {"--join", "h.example:9", "--code", "AB1", "--net-cpu", "4"},
            "join h.example port=9 code=AB1 cpu=4 tick=150");
        // A code keeps a single dash; compare the "code of dashes" row below.
        run("code as shown, with its dash", {"--join", "h", "--code", "abcd-efgh"},
            "join h port=24716 code=abcd-efgh cpu=0 tick=150");
        run("host with a lobby", {"--host", "--lobby", "20.77.0.1"},
            host.arg(24716).arg("").arg(0).arg(150) + " lobby=20.77.0.1");
        run("host with a lobby by name", {"--host", "--lobby", "lobby.example:3000"},
            host.arg(24716).arg("").arg(0).arg(150) + " lobby=lobby.example:3000");
        run("join by code", {"--join-code", "AB12", "--lobby", "20.77.0.1:3000"},
            "join-code port=24716 code=AB12 cpu=0 tick=150 lobby=20.77.0.1:3000");
        // The order of options does not matter: --code before --join gives the same start.
        run("join, default port", {"--code", "Q9", "--join", "10.0.0.2"}, "join 10.0.0.2 port=24716 code=Q9 cpu=0 tick=150");
        run("watch", {"--watch", "h.example:9", "--code", "W4TC-HME2"}, "watch h.example port=9 code=W4TC-HME2 cpu=0 tick=150");
        run("watch, default port", {"--code=AB", "--watch=10.0.0.3"}, "watch 10.0.0.3 port=24716 code=AB cpu=0 tick=150");
        run("watch by code", {"--watch-code", "W4TC-HME2", "--lobby", "20.77.0.1:3000"},
            "watch-code port=24716 code=W4TC-HME2 cpu=0 tick=150 lobby=20.77.0.1:3000");
        run("watch by code, lobby first", {"--lobby=lobby.example", "--watch-code=ab12"},
            "watch-code port=24716 code=ab12 cpu=0 tick=150 lobby=lobby.example");
        // Help rows are added directly, since the run and refused helpers fix their outcome. Help
        // wins even beside a replay file.
        QTest::newRow("help") << QStringList{"--help"} << "help" << "";
        QTest::newRow("-h") << QStringList{"-h"} << "help" << "";
        QTest::newRow("help beside a file") << QStringList{"a.vzreplay", "--help"} << "help" << "";

        refused("join by code without a lobby", {"--join-code", "AB12"}, "--join-code には --lobby でロビーを指定してください。");
        refused("join by code and by address", {"--join", "h", "--join-code", "AB12", "--lobby", "1.2.3.4"},
                "--join と --join-code は一緒に使えません。");
        refused("join by code without a code", {"--join-code"}, "--join-code にはコードを続けてください。");
        refused("lobby, not a name", {"--host", "--lobby", "lobby..example"},
                "--lobby: アドレス[:ポート] (IPv4 のアドレスか名前) で指定してください: lobby..example");
        refused("lobby on port 0", {"--host", "--lobby", "1.2.3.4:0"},
                "--lobby: アドレス[:ポート] (IPv4 のアドレスか名前) で指定してください: 1.2.3.4:0");
        refused("lobby without an address", {"--host", "--lobby"}, "--lobby にはアドレス[:ポート]を続けてください。");
        refused("unknown option", {"--bogus"}, "知らないオプションです: --bogus");
        // An unknown option is named without its value.
        refused("unknown option with a value", {"--bogus=1"}, "知らないオプションです: --bogus");
        refused("unknown short option", {"-x"}, "知らないオプションです: -x");
        // The escape byte is shown in the message as the four characters \x1b, not passed through
        // raw.
        refused("control characters", {"--\x1b[2J"}, "知らないオプションです: --\\x1b[2J");
        // After --host, a word that is not an option is read as a port, not as a file.
        refused("host takes no file", {"--host", "abc"}, "--host: ポートは 1 から 65535 までの数です: abc");
        refused("host port 0", {"--host", "0"}, "--host: ポートは 1 から 65535 までの数です: 0");
        refused("host port too big", {"--host", "65536"}, "--host: ポートは 1 から 65535 までの数です: 65536");
        // A leading plus sign is refused even though the number would be in range.
        refused("host port with a sign", {"--host=+80"}, "--host: ポートは 1 から 65535 までの数です: +80");
        refused("host and a file", {"--host", "3000", "a.vzreplay"},
                "ネット対戦のオプションとリプレイのファイルは一緒に使えません: a.vzreplay");
        // The message names the second file, the one refused.
        refused("two files", {"a.vzreplay", "b.vzreplay"}, "リプレイのファイルは一つだけ指定できます: b.vzreplay");
        refused("help with a value", {"--help=1"}, "--help は値をとりません: 1");
        refused("both", {"--host", "--join", "h", "--code", "A"}, "--host と --join は一緒に使えません。");
        refused("neither", {"--code", "A"}, "--host か --join を指定してください。");
        refused("join without code", {"--join", "h"}, "--join には --code で対戦コードを指定してください。");
        refused("watch without code", {"--watch", "h"}, "--watch には --code でホストの観戦コードを指定してください。");
        refused("watch and host", {"--watch", "h", "--host", "--code", "A"}, "--watch は --host や --join と一緒に使えません。");
        refused("watch and join", {"--watch", "h", "--join", "h", "--code", "A"}, "--watch は --host や --join と一緒に使えません。");
        refused("watch with a pace", {"--watch", "h", "--code", "A", "--tick-ms", "50"}, "観戦には --tick-ms も --net-cpu も使えません。");
        refused("watch with the computer", {"--watch", "h", "--code", "A", "--net-cpu", "2"}, "観戦には --tick-ms も --net-cpu も使えません。");
        refused("watch by address through a lobby", {"--watch", "h", "--code", "A", "--lobby", "20.77.0.1"},
                "--watch には --lobby は使えません (ロビーを通すときは --watch-code で観戦します)。");
        refused("watch by address and by code", {"--watch", "h", "--watch-code", "A", "--lobby", "20.77.0.1"},
                "--watch と --watch-code は一緒に使えません。");
        refused("watch by code without a lobby", {"--watch-code", "A"}, "--watch-code には --lobby でロビーを指定してください。");
        refused("watch by code without a code", {"--lobby", "20.77.0.1", "--watch-code"},
                "--watch-code には観戦コードを続けてください。");
        refused("watch by code with --code", {"--watch-code", "A", "--code", "B", "--lobby", "20.77.0.1"},
                "--watch-code と --code は一緒に使えません (観戦コードは --watch-code に続けます)。");
        refused("watch by code and host", {"--watch-code", "A", "--host", "--lobby", "20.77.0.1"},
                "--watch-code は --host や --join と一緒に使えません。");
        refused("watch by code and join by code", {"--watch-code", "A", "--join-code", "B", "--lobby", "20.77.0.1"},
                "--watch-code は --host や --join と一緒に使えません。");
        refused("watch by code with the computer", {"--watch-code", "A", "--lobby", "20.77.0.1", "--net-cpu", "1"},
                "観戦には --tick-ms も --net-cpu も使えません。");
        refused("watch by code, not a code", {"--watch-code", "a+b", "--lobby", "20.77.0.1"},
                "対戦コードは 1 から 32 文字の英数字で指定してください。");
        refused("watch and join by code", {"--watch", "h", "--code", "A", "--join-code", "B", "--lobby", "20.77.0.1"},
                "--watch は --host や --join と一緒に使えません。");
        refused("watch without host", {"--watch"}, "--watch にはホスト[:ポート]を続けてください。");
        refused("join without host", {"--join"}, "--join にはホスト[:ポート]を続けてください。");
        refused("join bad port", {"--join", "h:99999", "--code", "A"},
                "ポートは 1 から 65535 までの数で指定してください: 99999");
        refused("join bad name", {"--join", "h h", "--code", "A"}, "ホストの名前かアドレスが正しくありません: h h");
        // 33 characters, one more than the 32 allowed.
        refused("code too long", {"--host", "--code", QString(33, QLatin1Char('A'))},
                "対戦コードは 1 から 32 文字の英数字で指定してください。");
        refused("code not letters", {"--host", "--code", "a+b"}, "対戦コードは 1 から 32 文字の英数字で指定してください。");
        // Two dashes in a row are refused, while the single dash of "abcd-efgh" above passes.
        refused("code of dashes", {"--host", "--code", "a--b"}, "対戦コードは 1 から 32 文字の英数字で指定してください。");
        // A bracketed IPv6 address gets its own message rather than the bad-name one.
        refused("join IPv6", {"--join", "[::1]:24716", "--code", "A"},
                "IPv6 のアドレスには対応していません。IPv4 のアドレスかホスト名を指定してください: [::1]:24716");
        refused("code without a value", {"--host", "--code"}, "--code にはコードを続けてください。");
        refused("cpu 5", {"--host", "--net-cpu", "5"}, "--net-cpu: 強さは 1 から 4 までの数です: 5");
        refused("cpu none", {"--host", "--net-cpu"}, "--net-cpu には強さを続けてください。");
        refused("tick too short", {"--host", "--tick-ms", "9"}, "--tick-ms: 10 から 1000 までのミリ秒で指定してください: 9");
        refused("tick too long", {"--host", "--tick-ms", "1001"},
                "--tick-ms: 10 から 1000 までのミリ秒で指定してください: 1001");
        // Only the host sets the pace, so --tick-ms is refused for a guest.
        refused("tick for a guest", {"--join", "h", "--code", "A", "--tick-ms", "50"},
                "--tick-ms はホストだけが指定できます (ゲストはホストに合わせます)。");
    }

    void eachCommandLineComesToOneOutcome()
    {
        // Only the parser is called here; the real program is started by
        // theProgramAnswersInTheStoredLanguage.
        QFETCH(QStringList, words);
        QFETCH(QString, outcome);
        QFETCH(QString, expected);
        const CommandLine line = ReadCommandLine(Arguments(words));
        if (outcome == QLatin1String("run")) {
            QVERIFY2(line.outcome == CommandLine::Outcome::Run, qPrintable(line.text));
            QCOMPARE(Described(line.start), expected);
            // Every run row, including those without a replay, expects the replay marked as given
            // in UTF-8.
            QVERIFY(line.start.replayGivenAsUtf8);
        } else if (outcome == QLatin1String("help")) {
            QVERIFY(line.outcome == CommandLine::Outcome::Help);
            QCOMPARE(line.text, CommandLineHelp());
        } else {
            QVERIFY(line.outcome == CommandLine::Outcome::Refused);
            // A refusal is exactly its message, a line break and the hint, with no trailing line
            // break.
            QCOMPARE(line.text, expected + QLatin1Char('\n') + kHint);
        }
    }

    // A file whose name is not UTF-8 is started with, and marked so.
    void aFileNameThatIsNotUtf8IsMarked()
    {
        // The 0xff byte is not valid UTF-8: it becomes U+FFFD in the name, and the flag is
        // cleared.
        const CommandLine line = ReadCommandLine({"vozerore2", "/tmp/a\xff.vzreplay"});
        QVERIFY(line.outcome == CommandLine::Outcome::Run);
        QVERIFY(!line.start.replayGivenAsUtf8);
        QCOMPARE(line.start.replay, QStringLiteral("/tmp/a\uFFFD.vzreplay"));
    }

    // The help has one line for the file and one for each option, in the language spoken.
    void theHelpListsEveryOptionOnceInTheLanguageSpoken_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("entries");
        // Each entry keeps its trailing space, so it must be followed by one, not only start the
        // line.
        QTest::newRow("Japanese") << false
                                  << QStringList{"ファイル ", "-h, --help ", "--host [ポート] ", "--join ホスト[:ポート] ",
                                                 "--watch ホスト[:ポート] ", "--watch-code 観戦コード ", "--code コード ", "--net-cpu 強さ ", "--tick-ms ミリ秒 "};
        QTest::newRow("English") << true
                                 << QStringList{"FILE ", "-h, --help ", "--host [PORT] ", "--join HOST[:PORT] ",
                                                "--watch HOST[:PORT] ", "--watch-code WATCHCODE ", "--code CODE ", "--net-cpu LEVEL ", "--tick-ms MS "};
    }

    void theHelpListsEveryOptionOnceInTheLanguageSpoken()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, entries);
        // The language switched here is reset by init before the next test.
        UseLanguage(english ? GameLanguage::English : GameLanguage::Japanese);
        const QString help = CommandLineHelp();
        const QStringList lines = help.split(QLatin1Char('\n'));
        for (const QString& entry : entries) {
            // An entry counts only on a line that starts with two spaces and then the entry; each
            // must be found exactly once.
            const auto count = std::count_if(lines.begin(), lines.end(),
                                             [&entry](const QString& line) { return line.startsWith("  " + entry); });
            QVERIFY2(count == 1, qPrintable(entry + QStringLiteral(" in:\n") + help));
        }
        if (english) {
            // Japanese kana and kanji lie at U+3000 and above, so the English help must hold none
            // of them.
            for (const QChar character : help)
                QVERIFY2(character.unicode() < 0x3000, qPrintable(help));
            QVERIFY(help.contains(QStringLiteral("Usage: vozerore2 [FILE]")));
        }
    }

    // The program itself: the help on standard output with 0; a wrong command line on
    // standard error, in the stored language, with 2 and no window.
    void theProgramAnswersInTheStoredLanguage_data()
    {
        // With an empty language no settings file is written and the program uses its default.
        QTest::addColumn<QString>("language");  // stored in the settings; empty: none
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // "help" in the out column stands for the help text; the test replaces it with
        // CommandLineHelp().
        QTest::newRow("help") << "" << QStringList{"--help"} << 0 << "help" << "";
        QTest::newRow("help in English") << "en" << QStringList{"-h"} << 0 << "help" << "";
        // Refusals go to standard error with a final line break after the hint, unlike the
        // parser's text.
        QTest::newRow("an unknown option") << "" << QStringList{"--bogus"} << 2 << ""
                                           << "知らないオプションです: --bogus\n" + kHint + "\n";
        QTest::newRow("an unknown option in English")
            << "en" << QStringList{"--bogus"} << 2 << ""
            << "Unknown option: --bogus\nSee \"vozerore2 --help\" for how to start the game.\n";
        QTest::newRow("a file after --host") << "" << QStringList{"--host", "abc"} << 2 << ""
                                             << "--host: ポートは 1 から 65535 までの数です: abc\n" + kHint + "\n";
    }

    void theProgramAnswersInTheStoredLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, words);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        if (!language.isEmpty()) {
            // The file and key the language is stored under, inside the temporary config home
            // given to the program.
            QSettings stored(home.filePath(QStringLiteral("VU Vevovaru.conf")), QSettings::IniFormat);
            stored.setValue(QStringLiteral("Vozerore2/Language"), language);
        }
        // The expected help is built in the language the program should pick from the stored
        // setting.
        UseLanguage(language == QLatin1String("en") ? GameLanguage::English : GameLanguage::Japanese);
        const GameRun run = RunGameProgram(home.path(), words);
        QCOMPARE(run.status, status);
        // Comparing the whole output checks that help in the matching language is all that is
        // printed.
        QCOMPARE(run.out, out == QLatin1String("help") ? CommandLineHelp() : out);
        QCOMPARE(run.err, err);
    }
};

// QTEST_MAIN creates the application object that applicationDirPath needs in RunGameProgram.
QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
