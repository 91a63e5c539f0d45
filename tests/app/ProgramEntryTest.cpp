// The program's entry: an error that escapes the start-up is shown and fails the run;
// SIGTERM, SIGINT and SIGHUP end the game as a normal close does.
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "../window/WindowTestSupport.h"
#include "app/ProgramEntry.h"

namespace {

// The game itself, built beside the tests.
QString GameProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/vozerore2"); }

// Whether a running process has a handler of its own for a signal (Linux's process
// status lists the caught signals as a hexadecimal mask).
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
}

// The present disposition of a signal.
struct sigaction Disposition(int signal)
{
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action;
}

// The environment of a game started by a test: its settings in `home`, no screen, no
// sound, and its runtime folder `runtime` (none when empty).
QProcessEnvironment GameEnvironment(const QString& home, const QString& runtime = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    if (runtime.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Starts the game with one argument given as raw bytes (which need not be UTF-8): the
// shell turns the octal escapes back into the bytes.
void StartWithRawArgument(QProcess& game, const QByteArray& argument)
{
    QByteArray escaped;
    for (const char byte : argument)
        escaped += '\\' + QByteArray::number(static_cast<unsigned char>(byte), 8).rightJustified(3, '0');
    game.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""),
                                          GameProgram(), QString::fromLatin1(escaped)});
}

// Ends a game that runs: SIGTERM, as at a logout.
void EndGame(QProcess& game)
{
    if (game.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(game.processId()), SIGTERM);
    if (!game.waitForFinished(20000))
        game.kill();
    game.waitForFinished();
}

// The signals that end the game: a logout, kill, Ctrl+C in a terminal.
void AddSignalRows()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

}  // namespace

class ProgramEntryTest : public QObject {
    Q_OBJECT

private slots:
    void anErrorIsShownAndFailsTheRun_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("message");
        QTest::newRow("standard exception") << true << "設定を開けません";
        QTest::newRow("anything else") << false << "予期しないエラーが起きたため、ゲームを終了します。";
    }

    void anErrorIsShownAndFailsTheRun()
    {
        QFETCH(bool, standard);
        QFETCH(QString, message);
        MessageBoxAnswerer answer(QMessageBox::Ok);
        const int status = RunShowingErrors([standard]() -> int {
            if (standard)
                throw std::runtime_error("設定を開けません");
            throw 42;
        });
        QCOMPARE(status, EXIT_FAILURE);
        QCOMPARE(answer.Count(), 1);
        QCOMPARE(answer.Last().title, QStringLiteral("Vozerore! 2"));
        QCOMPARE(answer.Last().text, message);
        QCOMPARE(answer.Last().icon, QMessageBox::Critical);
    }

    void aRunThatEndsGivesItsOwnStatus()
    {
        MessageBoxAnswerer answer(QMessageBox::Ok);
        QCOMPARE(RunShowingErrors([] { return 0; }), 0);
        QCOMPARE(RunShowingErrors([] { return 3; }), 3);
        QTest::qWait(20);
        QCOMPARE(answer.Count(), 0);
    }

    void signalsArePassedToTheEventLoop_data()
    {
        AddSignalRows();
    }

    void signalsArePassedToTheEventLoop()
    {
        QFETCH(int, signal);
        const struct sigaction before = Disposition(signal);
        QList<int> received;
        {
            TerminationSignals watch([&received](int number) { received << number; });
            QVERIFY(!watch.Received());
            QCOMPARE(::raise(signal), 0);
            QCOMPARE(received, QList<int>());  // not inside the handler: from the event loop
            QTRY_COMPARE(received, QList<int>{signal});
            QVERIFY(watch.Received());
            QVERIFY_THROWS_EXCEPTION(std::logic_error, TerminationSignals([](int) {}));
        }
        // Afterwards the signal does what it did before.
        QVERIFY(Disposition(signal).sa_handler == before.sa_handler);
    }

    // Started with a signal ignored (nohup), the game leaves it ignored.
    void aSignalIgnoredFromTheStartStaysIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        QCOMPARE(::sigaction(SIGHUP, &ignore, &before), 0);
        {
            TerminationSignals watch([](int) {});
            QVERIFY(Disposition(SIGHUP).sa_handler == SIG_IGN);
            QVERIFY(Disposition(SIGTERM).sa_handler != Disposition(SIGHUP).sa_handler);
        }
        ::sigaction(SIGHUP, &before, nullptr);
    }

    // Logout, kill or Ctrl+C in a terminal close the game as 終了 does: the settings
    // are written and the run ends with status 0. (With a dialog open: MainCommandsTest.)
    void theGameEndsOnASignalAsOnAClose_data()
    {
        AddSignalRows();
    }

    void theGameEndsOnASignalAsOnAClose()
    {
        QFETCH(int, signal);
        QVERIFY2(QFile::exists(GameProgram()), qPrintable(GameProgram()));
        QTemporaryDir home;
        const QString settingsFile = home.filePath(QStringLiteral("VU Vevovaru.conf"));
        {
            QSettings stored(settingsFile, QSettings::IniFormat);
            stored.setValue(QStringLiteral("Vozerore2/SelectBGM"), QStringLiteral("0"));
        }
        QProcess game;
        game.setProcessEnvironment(GameEnvironment(home.path()));
        game.start(GameProgram(), {});
        QVERIFY(game.waitForStarted());

        const QDeadlineTimer deadline(20000);
        while (!Catches(game.processId(), signal) && !deadline.hasExpired() && game.state() == QProcess::Running)
            QThread::msleep(10);
        QVERIFY2(Catches(game.processId(), signal), "the game catches the signal");
        QCOMPARE(::kill(static_cast<pid_t>(game.processId()), signal), 0);

        QVERIFY(game.waitForFinished(20000));
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.exitCode(), 0);
        const QSettings stored(settingsFile, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("Vozerore2/Players")).toString(), QStringLiteral("2"));
        QCOMPARE(stored.value(QStringLiteral("Vozerore2/SelectBGM")).toString(), QStringLiteral("0"));
    }

    // Ended by a signal, the game writes a save that fails on standard error and ends at
    // once: no message box waits for someone who is not there (a logout).
    void aSignalEndsAtOnceWhenTheSettingsCannotBeSaved_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("obstacle");  // what takes the settings file's place
        QTest::newRow("SIGTERM, a folder") << SIGTERM << "folder";
        QTest::newRow("SIGTERM, a FIFO") << SIGTERM << "fifo";
        QTest::newRow("SIGINT, a FIFO") << SIGINT << "fifo";
        QTest::newRow("SIGHUP, a folder") << SIGHUP << "folder";
    }

    void aSignalEndsAtOnceWhenTheSettingsCannotBeSaved()
    {
        QFETCH(int, signal);
        QFETCH(QString, obstacle);
        QTemporaryDir home;
        const QString settingsFile = home.filePath(QStringLiteral("VU Vevovaru.conf"));
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(settingsFile));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(settingsFile).constData(), 0600), 0);
        QProcess game;
        game.setProcessEnvironment(GameEnvironment(home.path()));
        game.start(GameProgram(), {});
        QVERIFY(game.waitForStarted());
        const QDeadlineTimer deadline(20000);
        while (!Catches(game.processId(), signal) && !deadline.hasExpired() && game.state() == QProcess::Running)
            QThread::msleep(10);
        QVERIFY2(Catches(game.processId(), signal), "the game catches the signal");
        QCOMPARE(::kill(static_cast<pid_t>(game.processId()), signal), 0);

        // Generous: only a game that waits for an answer takes longer.
        const bool ended = game.waitForFinished(20000);
        if (!ended) {
            game.kill();
            game.waitForFinished();
        }
        QVERIFY2(ended, "the game ends without waiting for an answer");
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.exitCode(), 0);
        const QString told = QString::fromLocal8Bit(game.readAllStandardError());
        QVERIFY2(told.contains(QStringLiteral("設定を保存できませんでした。\n")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("保存先: ") + settingsFile), qPrintable(told));
    }

    // With a game running, a start whose file cannot be handed over (a path longer than
    // the hand-over takes, a control character, bytes that are not UTF-8) opens no
    // second game: it says why on standard error and ends with 2.
    void aFileThatCannotBeHandedOverMakesNoSecondGame_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("told");
        QTest::newRow("5,040 bytes") << (QByteArray("/tmp/") + QByteArray(5035, 'a'))
                                     << QStringLiteral("リプレイ「%1…」を開けません。\n"
                                                       "ファイルのパスが長すぎて、動いているゲームに渡せません（4095 バイトまで）。")
                                            .arg(QString(32, QLatin1Char('a')));
        QTest::newRow("a control character") << QByteArray("/tmp/a\x1b[2Jb.vzreplay")
                                             << QStringLiteral("リプレイ「a\\x1b[2Jb.vzreplay」を開けません。\n"
                                                               "ファイルのパスに制御文字があるので、動いているゲームに渡せません。");
        QTest::newRow("not UTF-8") << QByteArray("/tmp/a\xff\xfe.vzreplay")
                                   << QStringLiteral("リプレイ「a\uFFFD\uFFFD.vzreplay」を開けません。\n"
                                                     "ファイルのパスが UTF-8 ではないので、ゲームでは開けません。");
    }

    void aFileThatCannotBeHandedOverMakesNoSecondGame()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, told);
        QTemporaryDir home;
        QTemporaryDir runtime;  // made with mode 0700
        const QString socket = runtime.filePath(QStringLiteral("vozerore2-%1").arg(::getuid()));
        QProcess first;
        first.setProcessEnvironment(GameEnvironment(home.path(), runtime.path()));
        first.start(GameProgram(), {});
        QVERIFY(first.waitForStarted());
        const QDeadlineTimer deadline(20000);
        while (!QFile::exists(socket) && !deadline.hasExpired() && first.state() == QProcess::Running)
            QThread::msleep(10);
        QVERIFY2(QFile::exists(socket), "the first game listens");

        QProcess second;
        second.setProcessEnvironment(GameEnvironment(home.path(), runtime.path()));
        StartWithRawArgument(second, argument);
        // Generous: only a second game that stays up takes longer.
        const bool ended = second.waitForFinished(20000);
        EndGame(second);
        QVERIFY2(ended, "the second start ends by itself");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(second.readAllStandardError()), told + QLatin1Char('\n'));
        QCOMPARE(first.state(), QProcess::Running);
        EndGame(first);
    }
};

QTEST_MAIN(ProgramEntryTest)
#include "ProgramEntryTest.moc"
