// Watching a net match in the window: two windows play (the computer at both boards, a
// quick pace), a third watches with the host's watch code (by address, or through a
// lobby by the watch code alone). The players see that
// somebody watches; the watcher's caption says 観戦, its boards show the match, it keeps
// the same replay as the players, and Esc leaves, giving the window back.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>

#include "WindowTestSupport.h"
#include "window/NetPlay.h"
#include "window/NetWatch.h"
#include "window/ReplayKeeper.h"

namespace {

constexpr int kWaitMs = 60'000;

// A replay without its date line (each machine writes it at its own time).
// A replay without its date and the side a player played (a watcher played none).
std::string WithoutDateAndSide(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("# date ", 0) != 0 && line.rfind("# net ", 0) != 0)
            kept += line + '\n';
    return kept;
}

// What the process writes on standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(2))
    {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
    int saved_;
};

}  // namespace

class NetWatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void AWatcherSeesTheMatchKeepsItsReplayAndLeavesWithEsc()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        TfrmMain watcher(SettingsFor(1));
        std::vector<std::string> kept[2];
        host.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept[0].push_back(replay.text); };
        watcher.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept[1].push_back(replay.text); };

        NetRequest hosting;
        hosting.host = true;
        hosting.port = 0;
        hosting.code = "TEST7";
        hosting.computerLevel = 4;
        hosting.tickMs = 10;
        QVERIFY(host.Net().Begin(hosting));
        QVERIFY(!host.Net().WatchCode().empty());
        QVERIFY(host.Net().StatusText().contains(QString::fromStdString(host.Net().WatchCode())));

        NetRequest watching;
        watching.watch = true;
        watching.host = false;
        watching.address = "127.0.0.1";
        watching.port = host.Net().Port();
        watching.code = host.Net().WatchCode();
        NetWatch& watch = NetWatch::Of(watcher);
        QCOMPARE(&NetWatch::Of(watcher), &watch);
        QVERIFY(watch.Begin(watching));
        QCOMPARE(watcher.windowTitle(), QStringLiteral("Vozerore! 2 - 観戦"));
        QVERIFY(!watcher.Menu().mnuOnePlayer->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("1 人が観戦中")), kWaitMs);

        NetRequest joining;
        joining.host = false;
        joining.address = "127.0.0.1";
        joining.port = host.Net().Port();
        joining.code = "TEST7";
        joining.computerLevel = 1;
        QVERIFY(guest.Net().Begin(joining));

        // The watcher's boards follow the match, a moment behind.
        QTRY_VERIFY_WITH_TIMEOUT(watch.SessionForTest()->shownTicks() > 100, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!kept[0].empty() && !kept[1].empty(), kWaitMs);
        QCOMPARE(WithoutDateAndSide(kept[1].front()), WithoutDateAndSide(kept[0].front()));
        QVERIFY(kept[1].front().find("\n# net ") == std::string::npos);  // the watcher played neither side
        // Its boards show the end a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(watch.SessionForTest()->shown()->ended, kWaitMs);

        QTest::keyClick(&watcher, Qt::Key_Escape);
        QVERIFY(!watch.Active());
        QVERIFY(!watcher.windowTitle().contains(QStringLiteral("観戦")));
        QVERIFY(watcher.Menu().mnuOnePlayer->isEnabled());
        QCOMPARE(kept[1].size(), std::size_t{1});
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("観戦コード")) &&
                                     !host.Net().StatusText().contains(QStringLiteral("観戦中")),
                                 kWaitMs);
        QVERIFY(host.Net().Active());
        host.Net().Leave();
        guest.Net().Leave();
    }

    // Through a lobby a watcher needs only the watch code: the lobby finds the host by it,
    // while the window goes on and says so in its caption; two watchers see the match and
    // keep the players' replay. The lobby finds the host by either code, but the match
    // code presented by a watcher and the watch code presented by a player stay wrong
    // codes at the host; a watch code nobody hosts is told. A third watcher comes in the
    // middle of the match.
    void WatchersFindTheHostByTheWatchCodeAlone()
    {
        // Every machine of the test has the one address 127.0.0.1: the lobby's limit of
        // messages per address is made the whole test's.
        net::rendezvous::LobbyLimits limits;
        limits.messagesPerSecond = 500;
        limits.messageBurst = 1000;
        LoopbackLobby lobby(limits);
        TfrmMain host(SettingsFor(2));
        std::vector<std::string> hostKept;
        host.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { hostKept.push_back(replay.text); };
        NetRequest hosting;
        hosting.host = true;
        hosting.port = 0;
        hosting.code = "TEST7";
        hosting.computerLevel = 4;
        hosting.tickMs = 10;
        hosting.lobby = lobby.Address();
        QVERIFY(host.Net().Begin(hosting));
        QTRY_VERIFY_WITH_TIMEOUT(lobby.service.registrations() == 2, kWaitMs);

        NetRequest watching;
        watching.watch = true;
        watching.host = false;
        watching.byCode = true;
        watching.lobby = lobby.Address();

        // The match code presented by a watcher, the watch code by a player.
        TfrmMain stranger(SettingsFor(1));
        NetWatch& wrongWatch = NetWatch::Of(stranger);
        watching.code = "TEST7";
        QVERIFY(wrongWatch.Begin(watching));
        QTRY_VERIFY_WITH_TIMEOUT(!wrongWatch.Active(), kWaitMs);
        QVERIFY2(wrongWatch.LastMessage().contains(QStringLiteral("観戦を断られました")), qPrintable(wrongWatch.LastMessage()));
        NetRequest joining;
        joining.host = false;
        joining.byCode = true;
        joining.lobby = lobby.Address();
        joining.code = host.Net().WatchCode();
        QVERIFY(stranger.Net().Begin(joining));
        QTRY_VERIFY_WITH_TIMEOUT(!stranger.Net().Active(), kWaitMs);
        QVERIFY2(stranger.Net().LastMessage().contains(QStringLiteral("対戦コードがちがいます")),
                 qPrintable(stranger.Net().LastMessage()));
        // A watch code nobody hosts.
        watching.code = "NOBODY1";
        QVERIFY(wrongWatch.Begin(watching));
        QTRY_VERIFY_WITH_TIMEOUT(!wrongWatch.Active(), kWaitMs);
        QVERIFY2(wrongWatch.LastMessage().contains(QStringLiteral("この観戦コードのホストがいません")),
                 qPrintable(wrongWatch.LastMessage()));
        QVERIFY(stranger.Menu().mnuOnePlayer->isEnabled());

        std::vector<std::unique_ptr<TfrmMain>> watchers;
        std::vector<std::vector<std::string>> kept(2);
        watching.code = host.Net().WatchCode();
        // Started from the command line, a watcher names the route on standard error.
        watching.tellRoute = true;
        StandardErrorCapture standardError;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            watchers.push_back(std::make_unique<TfrmMain>(SettingsFor(1)));
            watchers[i]->Replays().onFinished = [&kept, i](const MatchRecorder::Replay& replay) { kept[i].push_back(replay.text); };
            QVERIFY(NetWatch::Of(*watchers[i]).Begin(watching));
            QVERIFY(NetWatch::Of(*watchers[i]).Active());
            QVERIFY2(watchers[i]->windowTitle().contains(QStringLiteral("ロビーで観戦コードのホストを探しています")),
                     qPrintable(watchers[i]->windowTitle()));
            QVERIFY(!watchers[i]->Menu().mnuOnePlayer->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("2 人が観戦中")), kWaitMs);
        for (auto& watcher : watchers)
            QCOMPARE(watcher->windowTitle(), QStringLiteral("Vozerore! 2 - 観戦"));
        const std::string routeLine = "vozerore2: route punched, peer 127.0.0.1:" + std::to_string(host.Net().Port()) + "\n";
        const auto routeLines = [&] {
            const std::string text = standardError.Text();
            std::size_t count = 0;
            for (std::size_t at = text.find(routeLine); at != std::string::npos; at = text.find(routeLine, at + 1))
                ++count;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(routeLines(), std::size_t{2}, kWaitMs);

        TfrmMain guest(SettingsFor(2));
        joining.code = "TEST7";
        joining.computerLevel = 1;
        QVERIFY(guest.Net().Begin(joining));
        // The host stays registered under the watch code while it plays: a watcher may
        // come in the middle of the match.
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing(), kWaitMs);
        kept.emplace_back();
        watchers.push_back(std::make_unique<TfrmMain>(SettingsFor(1)));
        watchers.back()->Replays().onFinished = [&kept](const MatchRecorder::Replay& replay) { kept[2].push_back(replay.text); };
        QVERIFY(NetWatch::Of(*watchers.back()).Begin(watching));
        QTRY_VERIFY_WITH_TIMEOUT(!hostKept.empty() && !kept[0].empty() && !kept[1].empty() && !kept[2].empty(), kWaitMs);
        for (const auto& watcherKept : kept)
            QCOMPARE(WithoutDateAndSide(watcherKept.front()), WithoutDateAndSide(hostKept.front()));
        for (auto& watcher : watchers) {
            QTest::keyClick(watcher.get(), Qt::Key_Escape);
            QVERIFY(!NetWatch::Of(*watcher).Active());
        }
        guest.Net().Leave();
        host.Net().Leave();
    }

    // Esc and F2 both leave, also before any match: the host sees the watcher go.
    void EscOrF2Leaves_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }

    void EscOrF2Leaves()
    {
        QFETCH(int, key);
        TfrmMain host(SettingsFor(2));
        TfrmMain watcher(SettingsFor(2));
        NetRequest hosting;
        hosting.host = true;
        hosting.port = 0;
        QVERIFY(host.Net().Begin(hosting));
        NetRequest watching;
        watching.watch = true;
        watching.host = false;
        watching.address = "127.0.0.1";
        watching.port = host.Net().Port();
        watching.code = host.Net().WatchCode();
        NetWatch& watch = NetWatch::Of(watcher);
        QVERIFY(watch.Begin(watching));
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("1 人が観戦中")), kWaitMs);
        QTest::keyClick(&watcher, static_cast<Qt::Key>(key));
        QVERIFY(!watch.Active());
        QVERIFY(watch.LastMessage().isEmpty());
        QVERIFY(!watcher.windowTitle().contains(QStringLiteral("観戦")));
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().StatusText().contains(QStringLiteral("観戦中")), kWaitMs);
        host.Net().Leave();
    }

    // Nobody at the address: told, and the window is given back.
    void NoHostIsTold()
    {
        TfrmMain watcher(SettingsFor(1));
        NetRequest watching;
        watching.watch = true;
        watching.host = false;
        watching.address = "127.0.0.1";
        watching.port = 9;  // discard: nobody answers
        watching.code = "ABCD-EFGH";
        NetWatch& watch = NetWatch::Of(watcher);
        QVERIFY(watch.Begin(watching));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.Active(), kWaitMs);
        QVERIFY(watch.LastMessage().contains(QStringLiteral("応答がありません")));
        QVERIFY(watcher.Menu().mnuOnePlayer->isEnabled());
    }
};

QTEST_MAIN(NetWatchTest)
#include "NetWatchTest.moc"
