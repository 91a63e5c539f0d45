// One game per user and session: a second start hands its replay file to the game that
// runs, through a socket in the runtime folder, and the game shows it or says why not.
// Both starts live in this process: the second one talks from a thread of its own.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "../window/WindowTestSupport.h"
#include "shell/MatchRecorder.h"
#include "runner/SimRunner.h"
#include "app/ProgramEntry.h"
#include "window/ReplayWatch.h"
#include "app/SingleInstance.h"

namespace {

// XDG_RUNTIME_DIR set to a value while it lives, and put back after.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::optional<QByteArray>& value)
        : hadBefore_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), before_(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (value)
            qputenv("XDG_RUNTIME_DIR", *value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder()
    {
        if (hadBefore_)
            qputenv("XDG_RUNTIME_DIR", before_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    bool hadBefore_;
    QByteArray before_;
};

// A scratch runtime folder (mode 0700) and the socket path in it.
struct ScratchRuntime {
    QTemporaryDir folder;
    QString Socket() const { return folder.filePath(QStringLiteral("vozerore2-%1").arg(::getuid())); }
};

// The requests a listening game received.
struct Received {
    std::vector<QString> replays;
    SingleInstance::Request Handler()
    {
        return [this](const QString& replay) { replays.push_back(replay); };
    }
};

// A second start sending from its own thread while this one runs the event loop.
SingleInstance::HandOver SendFromAnotherStart(const QString& socket, const QString& replay, int answerMilliseconds = 3000)
{
    auto sent = std::async(std::launch::async, [socket, replay, answerMilliseconds] {
        return SingleInstance::Send(socket, replay, answerMilliseconds);
    });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();  // the request is handed on from the event loop
    return sent.get();
}

// Raw bytes from another start; true when the game answered them as taken.
bool SendRawBytes(const QString& socket, const QByteArray& bytes)
{
    auto sent = std::async(std::launch::async, [socket, bytes] {
        QLocalSocket peer;
        peer.connectToServer(socket);
        if (!peer.waitForConnected(2000))
            return false;
        peer.write(bytes);
        peer.waitForBytesWritten(2000);
        QByteArray answer;
        while (answer.isEmpty() && peer.waitForReadyRead(3000))
            answer += peer.readAll();
        return answer == "k";
    });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return sent.get();
}

// A socket file whose game has gone: bound once, closed without removing it.
bool LeaveStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (descriptor < 0 || name.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound && QFile::exists(path);
}

// A short two-player match, recorded as the window records it.
QByteArray ShortMatchReplay()
{
    SimRunner runner;
    std::string text;
    MatchRecorder recorder(
        [] {
            ReplayHeader header;
            header.program = "test";
            header.date = "2026-12-13T04:00:00+00:00";
            return header;
        },
        [&text](MatchRecorder::Replay replay) { text = replay.text; });
    std::ostringstream ignored;
    long number = 0;
    for (const std::string line : {"set Players 2", "set SelectBGM 0", "boot", "start", "tick 20"}) {
        if (runner.RunLine(line, ++number, ignored))
            return {};
        if (line == "boot")
            runner.Form().SetRecorder(&recorder);
    }
    runner.Form().AbandonMatch();
    return QByteArray::fromStdString(text);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    // The socket lives in the runtime folder, named for the user; without a folder that
    // only the user may enter there is none (and every start is a game of its own).
    void socketPath_data()
    {
        QTest::addColumn<QString>("setUp");  // what XDG_RUNTIME_DIR names
        QTest::addColumn<bool>("used");
        QTest::newRow("a folder of the user's, 0700") << "0700" << true;
        QTest::newRow("unset") << "unset" << false;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("a relative path") << "relative" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a regular file") << "file" << false;
        QTest::newRow("open to the group") << "0750" << false;
        QTest::newRow("open to everyone") << "0777" << false;
        QTest::newRow("another user's folder") << "other user" << false;
    }

    void socketPath()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, used);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        std::optional<QByteArray> value = QFile::encodeName(folder);
        if (setUp == "unset")
            value.reset();
        else if (setUp == "empty")
            value = QByteArray();
        else if (setUp == "relative")
            value = QByteArray("run");
        else if (setUp == "missing")
            value = QFile::encodeName(scratch.filePath(QStringLiteral("gone")));
        else if (setUp == "file") {
            QFile file(scratch.filePath(QStringLiteral("plain")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            value = QFile::encodeName(file.fileName());
        } else if (setUp.startsWith('0'))
            QVERIFY(::chmod(value->constData(), static_cast<mode_t>(setUp.toUInt(nullptr, 8))) == 0);
        else if (setUp == "other user") {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder away");
            QVERIFY(::chown(value->constData(), ::getuid() + 1, ::getgid()) == 0);
        }
        const RuntimeFolder runtime(value);
        const QString expected = folder + QStringLiteral("/vozerore2-%1").arg(::getuid());
        QCOMPARE(SingleInstance::SocketPath(), used ? expected : QString());
    }

    // What a message may be: a path (or nothing), NUL-terminated, within the bound.
    void messagesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("replay");
        QTest::newRow("a path") << QByteArray("/home/ada/match.vzreplay\0", 25) << true << "/home/ada/match.vzreplay";
        QTest::newRow("come forward") << QByteArray("\0", 1) << true << "";
        QTest::newRow("a path in Japanese") << (QStringLiteral("/ホーム/試合.vzreplay").toUtf8() + '\0') << true
                                            << "/ホーム/試合.vzreplay";
        QTest::newRow("the longest") << (QByteArray(1, '/') + QByteArray(4094, 'a') + '\0') << true
                                     << (QStringLiteral("/") + QString(4094, QLatin1Char('a')));
        QTest::newRow("one byte too long") << (QByteArray(1, '/') + QByteArray(4095, 'a') + '\0') << false << "";
        QTest::newRow("no end") << QByteArray("/home/ada/match.vzreplay") << false << "";
        QTest::newRow("nothing") << QByteArray() << false << "";
        QTest::newRow("a relative path") << QByteArray("match.vzreplay\0", 15) << false << "";
        QTest::newRow("two texts") << QByteArray("/a\0/b\0", 6) << false << "";
        QTest::newRow("a line break") << QByteArray("/a\nb\0", 5) << false << "";
        QTest::newRow("not UTF-8") << QByteArray("/a\xff\xfe\0", 5) << false << "";
    }

    void messagesAreChecked()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, taken);
        QFETCH(QString, replay);
        const std::optional<QString> request = SingleInstanceRequest(message);
        QCOMPARE(request.has_value(), taken);
        if (taken)
            QCOMPARE(*request, replay);
        // What a second start sends reads back as what it sent.
        if (taken)
            QCOMPARE(SingleInstanceRequest(SingleInstanceMessage(replay)), std::optional<QString>(replay));
    }

    // A refusal names the problem and the name to show, and is no path; anything else
    // that starts like one is no refusal.
    void refusalsAreChecked()
    {
        using Problem = SingleInstance::PathProblem;
        for (const Problem problem : {Problem::TooLong, Problem::ControlCharacter, Problem::NotUtf8}) {
            const QByteArray message = SingleInstanceRefusalMessage(problem, QStringLiteral("試合.vzreplay"));
            const std::optional<SingleInstanceRefusal> refusal = SingleInstanceRefusalOf(message);
            QVERIFY(refusal.has_value());
            QCOMPARE(refusal->problem, problem);
            QCOMPARE(refusal->shownName, QStringLiteral("試合.vzreplay"));
            QVERIFY(!SingleInstanceRequest(message).has_value());
        }
        for (const QByteArray& bad : {QByteArray("!Xa.vzreplay\0", 13), QByteArray("!\0", 2), QByteArray("!La\x1b\0", 5),
                                      QByteArray("!La\xff\0", 5), QByteArray("!La"), QByteArray("/a\0", 3)})
            QVERIFY2(!SingleInstanceRefusalOf(bad).has_value(), bad.constData());
        // A name too long for a message is no message.
        QVERIFY(SingleInstanceRefusalMessage(Problem::TooLong, QString(5000, QLatin1Char('a'))).isEmpty());
    }

    // A second start's file reaches the listening game as an absolute path; without a
    // file the game is only asked to come forward.
    void aSecondStartHandsOverItsFile_data()
    {
        QTest::addColumn<QString>("replay");
        QTest::addColumn<QString>("received");
        QTest::newRow("an absolute path") << "/home/ada/match.vzreplay" << "/home/ada/match.vzreplay";
        QTest::newRow("relative to where it started")
            << "replays/match.vzreplay" << QDir::current().absoluteFilePath(QStringLiteral("replays/match.vzreplay"));
        QTest::newRow("no file") << "" << "";
    }

    void aSecondStartHandsOverItsFile()
    {
        QFETCH(QString, replay);
        QFETCH(QString, received);
        ScratchRuntime runtime;
        Received first;
        SingleInstance listening(first.Handler());
        QVERIFY(listening.Listen(runtime.Socket()));
        QCOMPARE(QFileInfo(runtime.Socket()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), replay), SingleInstance::HandOver::Taken);
        QCOMPARE(first.replays, std::vector<QString>{received});
    }

    // Runtime folders of their own (other users, other sessions) do not meet; a socket
    // left behind is taken over; a game that does not answer is left alone.
    void separateFoldersStaySeparate()
    {
        ScratchRuntime mine;
        ScratchRuntime others;
        Received first;
        SingleInstance listening(first.Handler());
        QVERIFY(listening.Listen(mine.Socket()));
        QCOMPARE(SendFromAnotherStart(others.Socket(), QStringLiteral("/a.vzreplay")),
                 SingleInstance::HandOver::NoneThere);
        QVERIFY(first.replays.empty());
        Received second;
        SingleInstance alsoListening(second.Handler());
        QVERIFY(alsoListening.Listen(others.Socket()));
        QCOMPARE(SendFromAnotherStart(others.Socket(), QStringLiteral("/b.vzreplay")), SingleInstance::HandOver::Taken);
        QCOMPARE(second.replays, std::vector<QString>{QStringLiteral("/b.vzreplay")});
        QVERIFY(first.replays.empty());
        // A second listener in the same folder does not take the first one's place.
        SingleInstance intruder(second.Handler());
        QVERIFY(!intruder.Listen(mine.Socket()));
    }

    void aSocketLeftBehindIsTakenOver()
    {
        ScratchRuntime runtime;
        QVERIFY(LeaveStaleSocket(runtime.Socket()));
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), QString()), SingleInstance::HandOver::NoneThere);
        Received first;
        SingleInstance listening(first.Handler());
        QVERIFY(listening.Listen(runtime.Socket()));
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), QStringLiteral("/a.vzreplay")), SingleInstance::HandOver::Taken);
        QCOMPARE(first.replays.size(), std::size_t(1));
    }

    void aGameThatDoesNotAnswerIsLeftAlone()
    {
        ScratchRuntime runtime;
        QLocalServer silent;
        QVERIFY(silent.listen(runtime.Socket()));
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), QStringLiteral("/a.vzreplay"), 300),
                 SingleInstance::HandOver::NoAnswer);
        Received second;
        SingleInstance listening(second.Handler());
        QVERIFY(!listening.Listen(runtime.Socket()));  // the silent one keeps its socket
        QVERIFY(silent.isListening());
    }

    // Bytes that are no message are turned away unanswered and reach the game not at all.
    void hostileMessagesAreTurnedAway_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("endless") << QByteArray(64 * 1024, 'a');
        QTest::newRow("too long, then an end") << (QByteArray(1, '/') + QByteArray(5000, 'a') + '\0');
        QTest::newRow("a relative path") << QByteArray("../../etc/passwd\0", 17);
        QTest::newRow("control characters") << QByteArray("/a\x1b[2J\0", 8);
    }

    void hostileMessagesAreTurnedAway()
    {
        QFETCH(QByteArray, bytes);
        ScratchRuntime runtime;
        Received first;
        SingleInstance listening(first.Handler());
        QVERIFY(listening.Listen(runtime.Socket()));
        QVERIFY(!SendRawBytes(runtime.Socket(), bytes));
        QVERIFY(first.replays.empty());
        // The game still listens.
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), QStringLiteral("/a.vzreplay")), SingleInstance::HandOver::Taken);
    }

    // The whole run: a second RunGame hands over and ends at once with 0, while the
    // first one's window watches the file.
    void theRunningWindowWatchesWhatASecondStartHandsOver()
    {
        ScratchRuntime runtime;
        QTemporaryDir files;
        const QString replay = files.filePath(QStringLiteral("match.vzreplay"));
        QFile file(replay);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ShortMatchReplay()) > 0);
        file.close();

        TfrmMain window(SettingsFor(2));
        SingleInstance listening([&window](const QString& path) { window.AnotherStart(path); });
        QVERIFY(listening.Listen(runtime.Socket()));
        window.showMinimized();
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), QString()), SingleInstance::HandOver::Taken);
        QVERIFY(window.isVisible() && !window.isMinimized());
        QVERIFY(!window.Watch().Watching());

        QCOMPARE(SendFromAnotherStart(runtime.Socket(), replay), SingleInstance::HandOver::Taken);
        QVERIFY(window.Watch().Watching());
        window.Watch().Stop();

        // A second run of the game hands over and ends at once, with 0, before it makes
        // any window.
        GameStart start;
        start.replay = replay;
        auto secondRun = std::async(std::launch::async, [&] { return RunGame(start, runtime.Socket()); });
        QTRY_VERIFY(window.Watch().Watching());
        QCOMPARE(secondRun.get(), 0);
        window.Watch().Stop();
    }

    // A second start whose file cannot be handed over ends with 2 and makes no window of
    // its own; the running window comes forward and says why, and watches nothing.
    void theRunningWindowSaysWhyAFileCannotBeHandedOver_data()
    {
        QTest::addColumn<QString>("replay");
        QTest::addColumn<bool>("givenAsUtf8");
        QTest::addColumn<QString>("told");
        QTest::newRow("too long") << (QStringLiteral("/tmp/") + QString(5035, QLatin1Char('b'))) << true
                                  << QStringLiteral("リプレイ「%1…」を開けません。\n"
                                                    "ファイルのパスが長すぎて、動いているゲームに渡せません（4095 バイトまで）。")
                                         .arg(QString(32, QLatin1Char('b')));
        QTest::newRow("a line break") << QStringLiteral("/tmp/a\nb.vzreplay") << true
                                      << QStringLiteral("リプレイ「a\\x0ab.vzreplay」を開けません。\n"
                                                        "ファイルのパスに制御文字があるので、動いているゲームに渡せません。");
        QTest::newRow("not UTF-8") << QStringLiteral("/tmp/a\uFFFD.vzreplay") << false
                                   << QStringLiteral("リプレイ「a\uFFFD.vzreplay」を開けません。\n"
                                                     "ファイルのパスが UTF-8 ではないので、ゲームでは開けません。");
    }

    void theRunningWindowSaysWhyAFileCannotBeHandedOver()
    {
        QFETCH(QString, replay);
        QFETCH(bool, givenAsUtf8);
        QFETCH(QString, told);
        ScratchRuntime runtime;
        TfrmMain window(SettingsFor(2));
        SingleInstance listening([&window](const QString& path) { window.AnotherStart(path); },
                                 [&window](SingleInstance::PathProblem problem, const QString& shownName) {
                                     window.AnotherStartRefused(HandOverRefusalText(problem, shownName));
                                 });
        QVERIFY(listening.Listen(runtime.Socket()));
        window.showMinimized();
        MessageBoxAnswerer answer(QMessageBox::Ok);
        GameStart start;
        start.replay = replay;
        start.replayGivenAsUtf8 = givenAsUtf8;
        auto secondRun = std::async(std::launch::async, [&] { return RunGame(start, runtime.Socket()); });
        while (secondRun.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCOMPARE(secondRun.get(), 2);
        QTRY_COMPARE(answer.Count(), 1);
        QCOMPARE(answer.Last().text, told);
        QVERIFY(window.isVisible() && !window.isMinimized());
        QVERIFY(!window.Watch().Watching());
    }

    // Where a replay cannot be watched now, the window says why and the match stands
    // still meanwhile; nothing is watched.
    void theWindowSaysWhyItCannotNow()
    {
        ScratchRuntime runtime;
        QTemporaryDir files;
        const QString replay = files.filePath(QStringLiteral("match.vzreplay"));
        QFile file(replay);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ShortMatchReplay()) > 0);
        file.close();

        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        SingleInstance listening([&window](const QString& path) { window.AnotherStart(path); });
        QVERIFY(listening.Listen(runtime.Socket()));
        window.ChooseStart();
        QString said;
        bool timerDuringMessage = true;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            said = box->text();
            timerDuringMessage = window.TimerEnabled(Timer::Main);
            box->accept();
        });
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), replay), SingleInstance::HandOver::Taken);
        QTRY_VERIFY(!said.isEmpty());
        QVERIFY(said.contains(QStringLiteral("ゲームの途中")));
        QVERIFY(said.contains(QStringLiteral("「match.vzreplay」")));
        QVERIFY(!timerDuringMessage);
        QVERIFY(!window.Watch().Watching());
        QTRY_VERIFY(window.TimerEnabled(Timer::Main));  // the match goes on

        // Paused, the replay may be watched (as from the replay list).
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), replay), SingleInstance::HandOver::Taken);
        QVERIFY(window.Watch().Watching());
        // While one is watched, another is refused with a word why.
        MessageBoxAnswerer refusal(QMessageBox::Ok);
        QCOMPARE(SendFromAnotherStart(runtime.Socket(), replay), SingleInstance::HandOver::Taken);
        QTRY_COMPARE(refusal.Count(), 1);
        QVERIFY(window.Watch().Watching());
        QVERIFY(refusal.Last().text.contains(QStringLiteral("リプレイを見ているところ")));
        QVERIFY(refusal.Last().text.contains(QStringLiteral("match.vzreplay")));
        window.Watch().Stop();
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
