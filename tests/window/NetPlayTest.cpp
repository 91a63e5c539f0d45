// Net matches in the main window, two windows in one process on 127.0.0.1, each board
// played by the computer at a quick pace: the entries that would break a match are
// closed, a pause on either side holds both, a decided match is kept as a replay on
// both sides that plays to the same end in the runner, a machine falling silent is
// told and the window goes back to offline play; the dialog. (The command line: CommandLineTest.)
#include <memory>
#include <optional>
#include <sstream>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <QUdpSocket>

#include "WindowTestSupport.h"
#include "formats/IniFile.h"
#include "runner/SimRunner.h"
#include "net/UdpRelay.h"
#include "routes/LobbyService.h"
#include "routes/UdpSocket.h"
#include "dialogs/TfrmNetMatch.h"
#include "window/NetRouteChoice.h"
#include "window/NetPlay.h"
#include "window/NetWatch.h"
#include "app/ProgramEntry.h"
#include "window/ReplayKeeper.h"

namespace {

constexpr int kWaitMs = 60'000;

NetRequest HostRequest(int level)
{
    NetRequest request;
    request.host = true;
    request.port = 0;  // any free port
    request.code = "TEST7";
    request.computerLevel = level;
    request.tickMs = 10;
    return request;
}

NetRequest GuestRequest(std::uint16_t port, const std::string& code, int level)
{
    NetRequest request;
    request.host = false;
    request.address = "127.0.0.1";
    request.port = port;
    request.code = code;
    request.computerLevel = level;
    return request;
}

// The runner's output for a replay.
std::string RunReplay(const std::string& text, int& status)
{
    SimRunner runner;
    std::istringstream script(text);
    std::ostringstream out, errors;
    status = runner.Run(script, out, errors);
    return out.str();
}

// A replay without its date line (the two machines write it each at their own time)
// and the line naming the side it was kept on.
std::string WithoutDateAndSide(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("# date ", 0) != 0 && line.rfind("# net ", 0) != 0)
            kept += line + '\n';
    return kept;
}

QString LabelText(TfrmMain& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(QLatin1String(name));
    return label == nullptr ? QStringLiteral("<missing>") : label->text();
}

// Whether a board shows the winner's picture anywhere on its way up (the ten frames of
// the result, the last one resting): where the picture's mask lets it show, every pixel
// is the picture's.
bool ShowsTheWin(const QImage& board)
{
    static const QImage picture = QImage(QStringLiteral(":/images/img2PWin.png")).convertToFormat(QImage::Format_RGB32);
    constexpr int kWidth = 200, kHeight = 80, kFrames = 10;
    const int x = (board.width() - kWidth) / 2;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const int y = 5 * (frame * frame - 14 * frame) + board.height() - 10;
        int matched = 0;
        bool differs = false;
        for (int row = 0; row < kHeight && !differs; ++row)
            for (int column = 0; column < kWidth && !differs; ++column) {
                if ((picture.pixel(column, row + kHeight) & 0xFFFFFF) != 0 || y + row < 0 || y + row >= board.height())
                    continue;
                differs = (board.pixel(x + column, y + row) & 0xFFFFFF) != (picture.pixel(column, row) & 0xFFFFFF);
                ++matched;
            }
        if (!differs && matched > 1000)
            return true;
    }
    return false;
}

// What one side showed of its first match's result until the next match began: the
// tick from which the winner's picture was on the screen without a break, the last tick
// looked at, and whether it was still there then. (While the end is still a guess the
// picture may come and go; what counts is how long it stayed.)
struct ResultSeen {
    std::optional<std::uint32_t> shownSince;
    std::uint32_t lastTick = 0;
    bool shownAtLast = false;

    void Look(TfrmMain& window)
    {
        NetPlay::Peer* peer = window.Net().PeerForTest();
        if (peer == nullptr || peer->matchesBegun() != 1 || peer->session() == nullptr)
            return;
        lastTick = peer->session()->tick();
        shownAtLast = ShowsTheWin(window.Canvas().Shown(0)) || ShowsTheWin(window.Canvas().Shown(1));
        if (!shownAtLast)
            shownSince.reset();
        else if (!shownSince)
            shownSince = lastTick;
    }
    std::uint32_t Ticks() const { return shownSince ? lastTick - *shownSince : 0; }
};

// Both sides still showed the result when the next match began, after the ten frames of
// its picture at least.
void CheckTheResultStayed(const ResultSeen (&seen)[2])
{
    for (int side = 0; side < 2; ++side) {
        const QString what = QStringLiteral("%1: shown for %2 ticks up to tick %3")
                                 .arg(side == 0 ? "host" : "guest")
                                 .arg(seen[side].Ticks())
                                 .arg(seen[side].lastTick);
        QVERIFY2(seen[side].shownAtLast, qPrintable(what));
        QVERIFY2(seen[side].Ticks() >= 10, qPrintable(what));
    }
}

}  // namespace

class NetPlayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // A whole match: closed entries, a pause from the guest, the replays of both sides.
    void AMatchIsPlayedPausedAndKeptOnBothSides()
    {
        TfrmMain host(SettingsFor(1));
        TfrmMain guest(SettingsFor(2));
        std::vector<std::string> kept[2];
        host.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept[0].push_back(replay.text); };
        guest.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept[1].push_back(replay.text); };

        QVERIFY(host.Net().Begin(HostRequest(4)));
        // The host's status line tells what to give the friend: address, port and code.
        const QString waiting = host.Net().StatusText();
        QVERIFY2(waiting.contains(ThisMachinesAddresses().first()), qPrintable(waiting));
        QVERIFY2(waiting.contains(QString::number(host.Net().Port())), qPrintable(waiting));
        QVERIFY2(waiting.contains(QStringLiteral("TEST7")), qPrintable(waiting));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 1)));
        for (TfrmMain* window : {&host, &guest}) {
            const MainMenu& menu = window->Menu();
            for (const QAction* closed :
                 {menu.mnuOnePlayer, menu.mnuTwoPlayers, menu.mnuHandicap, menu.mnuReplay, menu.mnuNetMatch})
                QVERIFY2(!closed->isEnabled(), qPrintable(closed->objectName()));
            QVERIFY(!menu.mnuOpponent->isEnabled());
            QVERIFY(menu.mnuDisconnect->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing() && guest.Net().Playing(), kWaitMs);
        QVERIFY(host.windowTitle().contains(QStringLiteral("ネット対戦")));
        // Each side is told which board is its own.
        QVERIFY(host.Net().StatusText().contains(QStringLiteral("あなたは左の盤です")));
        QVERIFY(guest.Net().StatusText().contains(QStringLiteral("あなたは右の盤です")));
        // The guest's start would do nothing: only the host starts a match.
        QVERIFY(!guest.Menu().mnuStart->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("接続中")), kWaitMs);

        // F9 on the guest's side holds both, with a line saying who.
        guest.Menu().mnuPause->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().PeerForTest()->session()->paused() &&
                                     guest.Net().PeerForTest()->session()->paused(),
                                 kWaitMs);
        const std::uint32_t pausedAt = host.Net().PeerForTest()->session()->tick();
        QCOMPARE(guest.Net().PeerForTest()->session()->tick(), pausedAt);
        QVERIFY(host.Net().StatusText().contains(QStringLiteral("ゲストが一時停止")));
        // Both sides tick the pause entry while the match stands still.
        QTRY_VERIFY_WITH_TIMEOUT(host.Menu().mnuPause->isChecked() && guest.Menu().mnuPause->isChecked(), kWaitMs);
        QVERIFY(host.Menu().mnuPause->isEnabled() && guest.Menu().mnuPause->isEnabled());
        QTest::qWait(300);
        QCOMPARE(host.Net().PeerForTest()->session()->tick(), pausedAt);
        host.Menu().mnuPause->trigger();  // either side goes on
        QTRY_VERIFY_WITH_TIMEOUT(guest.Net().PeerForTest()->session()->tick() > pausedAt, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!host.Menu().mnuPause->isChecked() && !guest.Menu().mnuPause->isChecked(), kWaitMs);

        QTRY_VERIFY_WITH_TIMEOUT(!kept[0].empty() && !kept[1].empty(), kWaitMs);
        QCOMPARE(host.Net().Wins(), guest.Net().Wins());
        QCOMPARE(host.Net().Wins()[0] + host.Net().Wins()[1], 1);
        QCOMPARE(WithoutDateAndSide(kept[0].front()), WithoutDateAndSide(kept[1].front()));
        // Each side's replay says whose it is, so that each lists its own win or loss.
        QVERIFY(kept[0].front().find("\n# net host\n") != std::string::npos);
        QVERIFY(kept[1].front().find("\n# net guest\n") != std::string::npos);
        int status = -1;
        const std::string end = RunReplay(kept[0].front(), status);
        QCOMPARE(status, 0);
        QVERIFY(end.find("\"lblWin") != std::string::npos);

        guest.Net().Leave();
        QVERIFY(!guest.Net().Active());
        QVERIFY(guest.Menu().mnuHandicap->isEnabled());
        QVERIFY(!guest.Menu().mnuDisconnect->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().Active(), kWaitMs);
        QVERIFY(host.Net().LastMessage().contains(QStringLiteral("相手が切断")));
        QVERIFY(host.Menu().mnuOnePlayer->isEnabled());
    }

    // The result of a match stays on both machines until the next match begins: the
    // computer on the other machine goes on pressing keys for its new pieces, and the
    // guesses about them that turn out wrong (each side's keys reach the other a few
    // ticks late, through a relay) must not draw the boards over the result. A host that
    // starts the next match as soon as it may (F2 at once): the guest, which learns of
    // the end later than the host when the host's keys decided it, still shows the
    // result as long as the ten frames of its picture.
    void TheResultStaysOnBothSidesUntilTheNextMatch_data()
    {
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("nextAtOnce");
        QTest::newRow("the next match when the host likes") << 10 << 30 << false;
        QTest::newRow("the next match as soon as it may") << 40 << 60 << true;
    }
    void TheResultStaysOnBothSidesUntilTheNextMatch()
    {
        QFETCH(int, tickMs);
        QFETCH(int, delayMs);
        QFETCH(bool, nextAtOnce);
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        NetRequest hosting = HostRequest(4);
        hosting.tickMs = static_cast<std::uint16_t>(tickMs);
        QVERIFY(host.Net().Begin(hosting));
        std::string error;
        net::UdpRelay relay(host.Net().Port(), net::NetConditions{.delayMs = delayMs}, error);
        QVERIFY2(relay.valid(), error.c_str());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(guest.Net().Begin(GuestRequest(relay.port(), "TEST7", 1)));
        ResultSeen seen[2];
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            relay.Pump(clock.elapsed());
            seen[0].Look(host);
            seen[1].Look(guest);
            if (nextAtOnce)
                host.Net().StartPressed();
        });
        look.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().PeerForTest()->matchesBegun() >= 2 &&
                                     guest.Net().PeerForTest()->matchesBegun() >= 2,
                                 kWaitMs);
        look.stop();
        CheckTheResultStayed(seen);
    }

    // A local match paused, then a net match hosted and left by the guest: the host is
    // idle again as after any match. Nothing ticked or greyed is left of the pause, the
    // boards show the window's own game again, F2 starts without a question and F9
    // pauses that match.
    void AHostLeftByItsGuestIsIdleAgain()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        QVERIFY(Activate(host));
        host.Menu().mnuStart->trigger();
        for (int tick = 0; tick < 30; ++tick)
            host.tmrMainTimer();
        host.Menu().mnuPause->trigger();
        QVERIFY(host.Menu().mnuPause->isChecked());
        const QImage ownBoard = host.Canvas().Shown(0).copy();

        QVERIFY(host.Net().Begin(HostRequest(0)));
        QVERIFY(!host.Menu().mnuPause->isChecked());
        QVERIFY2(!host.Menu().mnuStart->isEnabled(), "no guest yet");
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 0)));
        QTRY_VERIFY_WITH_TIMEOUT(host.Menu().mnuStart->isEnabled(), kWaitMs);
        QVERIFY(!guest.Menu().mnuStart->isEnabled());
        host.Menu().mnuStart->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing() && guest.Net().Playing(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().PeerForTest()->session()->tick() > 20, kWaitMs);
        QVERIFY2(!host.Menu().mnuStart->isEnabled(), "a match runs");
        QVERIFY(host.Canvas().Shown(0) != ownBoard);

        guest.Net().Leave();
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().Active(), kWaitMs);
        QCOMPARE(host.Mode(), WindowMode::Idle);
        QVERIFY(!host.Menu().mnuPause->isChecked());
        QVERIFY(!host.Menu().mnuPause->isEnabled());
        QVERIFY(host.Menu().mnuStart->isEnabled());
        QVERIFY(host.Menu().mnuReplay->isEnabled());
        QCOMPARE(host.windowTitle(), QStringLiteral("Vozerore! 2"));
        QVERIFY(!host.TimerEnabled(Timer::Main));
        QVERIFY(host.Canvas().Shown(0) == ownBoard);

        // The player reads why the match ended, closes the message and plays on.
        QTRY_VERIFY(host.findChild<QMessageBox*>(QStringLiteral("netMessage")) != nullptr);
        host.findChild<QMessageBox*>(QStringLiteral("netMessage"))->close();
        QVERIFY(Activate(host));
        MessageBoxAnswerer answer(QMessageBox::No);
        QTest::keyClick(&host, Qt::Key_F2);
        QCOMPARE(answer.Count(), 0);
        QVERIFY(host.TimerEnabled(Timer::Main));
        QTest::keyClick(&host, Qt::Key_F9);
        QVERIFY(host.Menu().mnuPause->isChecked());
        QVERIFY(!host.TimerEnabled(Timer::Main));
        QCOMPARE(host.windowTitle(), QStringLiteral("Vozerore! 2 - Pause"));
    }

    // The wins of a net connection are its own: the window's own matches go on from
    // their own count, on the labels and on the boards.
    void TheWinsOfANetMatchStayWithIt()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        QVERIFY(host.Net().Begin(HostRequest(4)));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 1)));
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Wins()[0] + host.Net().Wins()[1] == 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(LabelText(host, "lblWin1") != LabelText(host, "lblWin2"), kWaitMs);
        host.Net().Leave();
        QTRY_VERIFY_WITH_TIMEOUT(!guest.Net().Active(), kWaitMs);
        for (TfrmMain* window : {&host, &guest}) {
            QCOMPARE(LabelText(*window, "lblWin1"), QStringLiteral("0"));
            QCOMPARE(LabelText(*window, "lblWin2"), QStringLiteral("0"));
            window->Menu().mnuStart->trigger();
            QCOMPARE(window->Form().Game().board1P.wins, 0);
            QCOMPARE(window->Form().Game().board2P.wins, 0);
            QCOMPARE(LabelText(*window, "lblWin1"), QStringLiteral("0"));
            QCOMPARE(LabelText(*window, "lblWin2"), QStringLiteral("0"));
        }
    }

    // A machine that falls silent: after five seconds the other is told the connection
    // was lost, keeps the replay and plays offline again.
    void ALostConnectionIsToldAndTheReplayKept()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        std::vector<MatchRecorder::Replay> kept;
        host.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept.push_back(replay); };
        QVERIFY(host.Net().Begin(HostRequest(1)));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 1)));
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing(), kWaitMs);
        const std::uint32_t checkpoint = host.Net().PeerForTest()->session()->checkpointEvery();
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().PeerForTest()->session()->confirmedTicks() > checkpoint + 20, kWaitMs);
        guest.Net().FallSilentForTest();
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().Active(), kWaitMs);
        QVERIFY(host.Net().LastMessage().contains(QStringLiteral("接続が切れました")));
        QVERIFY(host.Net().LastMessage().contains(QStringLiteral("リプレイは保存しました")));
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(kept.front().header.ending, ReplayHeader::Ending::Abandoned);
        // A match cut short ends at its last checkpoint.
        QVERIFY(kept.front().header.ticks >= checkpoint);
        QCOMPARE(kept.front().header.ticks % checkpoint, std::int64_t{0});
        int status = -1;
        RunReplay(kept.front().text, status);
        QCOMPARE(status, 0);
        QVERIFY(host.Menu().mnuReplay->isEnabled());
        QVERIFY(!host.windowTitle().contains(QStringLiteral("ネット対戦")));
    }

    // A connection lost before the match's first checkpoint leaves nothing to replay:
    // the loss is told, and no replay is said to be saved.
    void ALostConnectionBeforeAnyCheckpointKeepsNoReplay()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        std::vector<MatchRecorder::Replay> kept;
        host.Replays().onFinished = [&](const MatchRecorder::Replay& replay) { kept.push_back(replay); };
        NetRequest request = HostRequest(1);
        request.tickMs = 1000;  // twenty seconds to the first checkpoint (20 ticks)
        QVERIFY(host.Net().Begin(request));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 1)));
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing(), kWaitMs);
        guest.Net().FallSilentForTest();
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().Active(), kWaitMs);
        QVERIFY(host.Net().LastMessage().contains(QStringLiteral("接続が切れました")));
        QVERIFY2(!host.Net().LastMessage().contains(QStringLiteral("リプレイ")), qPrintable(host.Net().LastMessage()));
        QVERIFY(kept.empty());
    }

    // States that differ stop the match on both sides, naming the tick; both keep
    // their replay and play offline again.
    void ADesyncStopsBothNamingTheTick()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        int kept[2] = {0, 0};
        host.Replays().onFinished = [&](const MatchRecorder::Replay&) { ++kept[0]; };
        guest.Replays().onFinished = [&](const MatchRecorder::Replay&) { ++kept[1]; };
        QVERIFY(host.Net().Begin(HostRequest(1)));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "TEST7", 1)));
        QTRY_VERIFY_WITH_TIMEOUT(guest.Net().Playing(), kWaitMs);
        auto* session = guest.Net().PeerForTest()->session();
        const std::uint32_t falsified = (session->tick() / 20 + 2) * 20;
        session->CorruptHashForTest(falsified);
        QTRY_VERIFY_WITH_TIMEOUT(!host.Net().Active() && !guest.Net().Active(), kWaitMs);
        const QString tick = QString::number(falsified);
        QVERIFY2(host.Net().LastMessage().contains(tick + QStringLiteral(" ティック目")),
                 qPrintable(host.Net().LastMessage()));
        QVERIFY2(guest.Net().LastMessage().contains(tick + QStringLiteral(" ティック目")),
                 qPrintable(guest.Net().LastMessage()));
        QCOMPARE(kept[0], 1);
        QCOMPARE(kept[1], 1);
    }

    // A wrong code is refused: the guest is told, the host is told and goes on waiting.
    void AWrongCodeIsRefusedAndTold()
    {
        TfrmMain host(SettingsFor(2));
        TfrmMain guest(SettingsFor(2));
        QVERIFY(host.Net().Begin(HostRequest(0)));
        QVERIFY(guest.Net().Begin(GuestRequest(host.Net().Port(), "WRONG", 0)));
        QTRY_VERIFY_WITH_TIMEOUT(!guest.Net().Active(), kWaitMs);
        QVERIFY(guest.Net().LastMessage().contains(QStringLiteral("対戦コードがちがいます")));
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("参加を断りました")), kWaitMs);
        // The host is told on its status line, without a box to close.
        QVERIFY(host.Net().StatusText().contains(QStringLiteral("対戦コードがちがいます")));
        QVERIFY(host.Net().LastMessage().isEmpty());
        QVERIFY(host.findChild<QMessageBox*>(QStringLiteral("netMessage")) == nullptr);
        QVERIFY(host.Net().Active());
        host.Net().Leave();
    }

    // A join where nobody hosts is told as no answer from that address (within five
    // seconds), not as a lost connection of a match that never was.
    void AJoinWhereNobodyHostsIsToldNoAnswer()
    {
        QUdpSocket placeholder;  // a free port on loopback, then nobody there
        QVERIFY(placeholder.bind(QHostAddress::LocalHost, 0));
        const quint16 port = placeholder.localPort();
        placeholder.close();
        TfrmMain guest(SettingsFor(2));
        QVERIFY(guest.Net().Begin(GuestRequest(port, "ABCD-EFGH", 0)));
        QTRY_VERIFY_WITH_TIMEOUT(!guest.Net().Active(), kWaitMs);
        const QString told = guest.Net().LastMessage();
        QVERIFY2(told.contains(QStringLiteral("127.0.0.1:%1 から応答がありません").arg(port)), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("接続が切れました")), qPrintable(told));
    }

    // With a lobby the guest gives only the code: the window goes on while the lobby is
    // asked, the two meet through it and name the route; a code nobody hosts is told.
    void AGuestWithOnlyTheCodeJoinsThroughALobby()
    {
        LoopbackLobby lobby;
        TfrmMain host(SettingsFor(1));
        TfrmMain guest(SettingsFor(2));
        NetRequest hosting = HostRequest(4);
        hosting.lobby = lobby.Address();
        QVERIFY(host.Net().Begin(hosting));
        // The match code and the watch code.
        QTRY_VERIFY_WITH_TIMEOUT(lobby.service.registrations() == 2, kWaitMs);

        NetRequest joining = GuestRequest(0, "TEST7", 1);
        joining.address.clear();
        joining.byCode = true;
        joining.lobby = lobby.Address();
        QVERIFY(guest.Net().Begin(joining));
        QVERIFY(guest.Net().Active());
        QVERIFY(!guest.Menu().mnuNetMatch->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(host.Net().Playing() && guest.Net().Playing(), kWaitMs);
        // Nothing stands between two sockets of one machine: the probes get through.
        QVERIFY2(guest.Net().StatusText().contains(QStringLiteral("(ロビーの紹介で直接)")), qPrintable(guest.Net().StatusText()));
        QVERIFY2(host.Net().StatusText().contains(QStringLiteral("(ロビーの紹介で直接)")), qPrintable(host.Net().StatusText()));
        guest.Net().Leave();
        host.Net().Leave();

        TfrmMain stranger(SettingsFor(3));
        joining.code = "NOBODY1";
        QVERIFY(stranger.Net().Begin(joining));
        QTRY_VERIFY_WITH_TIMEOUT(!stranger.Net().Active(), kWaitMs);
        QVERIFY2(stranger.Net().LastMessage().contains(QStringLiteral("ホストがいません")),
                 qPrintable(stranger.Net().LastMessage()));
        QVERIFY(stranger.Menu().mnuNetMatch->isEnabled());
    }

    // The dialog: hosting shows the code and this machine's addresses; joining needs an
    // address and a code before OK opens.
    void TheDialogOffersHostingAndJoining()
    {
        TfrmNetMatch dialog(nullptr, {QStringLiteral("192.0.2.7")}, QStringLiteral("K7Q2X"), 24716);
        QVERIFY(dialog.lblCode->text().contains(QStringLiteral("K7Q2X")));
        QVERIFY(dialog.lblAddresses->text().contains(QStringLiteral("192.0.2.7")));
        QVERIFY(dialog.btnOK->isEnabled());
        QCOMPARE(dialog.Choice().host, true);
        QCOMPARE(dialog.Choice().code, QStringLiteral("K7Q2X"));
        dialog.rdoJoin->setChecked(true);
        QVERIFY(!dialog.spnPort->isEnabled());
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.edtAddress->setText(QStringLiteral("example.net:3000"));
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.edtCode->setText(QStringLiteral(" ABCDE "));
        QVERIFY(dialog.btnOK->isEnabled());
        const NetMatchChoice choice = dialog.Choice();
        QCOMPARE(choice.host, false);
        QCOMPARE(choice.address, QStringLiteral("example.net:3000"));
        QCOMPARE(choice.code, QStringLiteral("ABCDE"));
    }

    // Watching takes the join side's fields, with the watch code: the code's caption says
    // which code is asked for, OK needs a code and a place, and the choice says to watch.
    void TheDialogOffersWatching()
    {
        TfrmNetMatch dialog(nullptr, {QStringLiteral("192.0.2.7")}, QStringLiteral("K7Q2X"), 24716);
        QCOMPARE(dialog.lblJoinCode->text(), QStringLiteral("対戦コード:"));
        dialog.rdoWatch->setChecked(true);
        QCOMPARE(dialog.lblJoinCode->text(), QStringLiteral("観戦コード:"));
        QVERIFY(!dialog.spnPort->isEnabled());
        QVERIFY(dialog.edtAddress->isEnabled());
        QVERIFY(dialog.lstGames->isEnabled());
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.edtAddress->setText(QStringLiteral("192.0.2.9:3000"));
        dialog.edtCode->setText(QStringLiteral("WXYZ-2345"));
        QVERIFY(dialog.btnOK->isEnabled());
        NetMatchChoice choice = dialog.Choice();
        QCOMPARE(choice.host, false);
        QCOMPARE(choice.watch, true);
        QCOMPARE(choice.code, QStringLiteral("WXYZ-2345"));
        QCOMPARE(choice.address, QStringLiteral("192.0.2.9:3000"));
        dialog.rdoJoin->setChecked(true);
        QCOMPARE(dialog.lblJoinCode->text(), QStringLiteral("対戦コード:"));
        QCOMPARE(dialog.Choice().watch, false);
        dialog.rdoHost->setChecked(true);
        QCOMPARE(dialog.Choice().watch, false);
    }

    // Chosen in the net dialog, watching begins as from the command line, by the host's
    // address or, with a lobby and no address, by the watch code alone: the caption says
    // 観戦 and the players see somebody watch. The play code given as a watch code is
    // simply a wrong code, and the window is given back.
    void TheDialogStartsWatching_data()
    {
        QTest::addColumn<bool>("watchCode");
        QTest::addColumn<bool>("throughLobby");
        QTest::newRow("the watch code") << true << false;
        QTest::newRow("the play code") << false << false;
        QTest::newRow("the watch code through a lobby") << true << true;
    }
    void TheDialogStartsWatching()
    {
        QFETCH(bool, watchCode);
        QFETCH(bool, throughLobby);
        // Every machine of the test has the one address 127.0.0.1.
        net::rendezvous::LobbyLimits limits;
        limits.messagesPerSecond = 500;
        limits.messageBurst = 1000;
        LoopbackLobby lobby(limits);
        TfrmMain host(SettingsFor(2));
        NetRequest hosting = HostRequest(4);
        if (throughLobby)
            hosting.lobby = lobby.Address();
        QVERIFY(host.Net().Begin(hosting));
        if (throughLobby)
            QTRY_VERIFY_WITH_TIMEOUT(lobby.service.registrations() == 2, kWaitMs);
        TfrmMain watcher(SettingsFor(3));
        QVERIFY(Activate(watcher));
        const QString where = throughLobby ? QString() : QStringLiteral("127.0.0.1:%1").arg(host.Net().Port());
        const QString code = QString::fromStdString(watchCode ? host.Net().WatchCode() : std::string("TEST7"));
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmNetMatch*>(modal);
            dialog->rdoWatch->setChecked(true);
            dialog->edtAddress->setText(where);
            dialog->edtLobby->setText(throughLobby ? QString::fromStdString(lobby.Address()) : QString());
            dialog->edtCode->setText(code);
            dialog->btnOK->click();
        });
        watcher.Menu().mnuNetMatch->trigger();
        NetWatch& watch = NetWatch::Of(watcher);
        QVERIFY(!watcher.Net().Active());
        if (watchCode) {
            QVERIFY(watch.Active());
            QVERIFY(watcher.windowTitle().startsWith(QStringLiteral("Vozerore! 2 - 観戦")));
            QTRY_VERIFY_WITH_TIMEOUT(host.Net().StatusText().contains(QStringLiteral("1 人が観戦中")), kWaitMs);
            QCOMPARE(watcher.windowTitle(), QStringLiteral("Vozerore! 2 - 観戦"));
            QTest::keyClick(&watcher, Qt::Key_Escape);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!watch.Active(), kWaitMs);
            QVERIFY2(watch.LastMessage().contains(QStringLiteral("断られました")), qPrintable(watch.LastMessage()));
        }
        QVERIFY(!watch.Active());
        QVERIFY(watcher.Menu().mnuNetMatch->isEnabled());
        host.Net().Leave();
    }

    // An address or code that cannot be read is told over the dialog, which stays open
    // with what was typed; nothing is opened meanwhile.
    void AnAddressThatCannotBeReadKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("bad port") << "127.0.0.1:99999" << "ABCDE" << "ポート";
        QTest::newRow("bad name") << "a host" << "ABCDE" << "ホストの名前";
        QTest::newRow("bad code") << "127.0.0.1" << "AB+DE" << "英数字";
    }
    void AnAddressThatCannotBeReadKeepsTheDialogOpen()
    {
        QFETCH(QString, address);
        QFETCH(QString, code);
        QFETCH(QString, told);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QString shownAfter[2];
        bool openAfter = false;
        MessageBoxAnswerer answer;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmNetMatch*>(modal);
            dialog->rdoJoin->setChecked(true);
            dialog->edtAddress->setText(address);
            dialog->edtCode->setText(code);
            dialog->btnOK->click();  // the refusal is answered inside
            openAfter = dialog->isVisible();
            shownAfter[0] = dialog->edtAddress->text();
            shownAfter[1] = dialog->edtCode->text();
            dialog->reject();
        });
        window.Menu().mnuNetMatch->trigger();
        QCOMPARE(answer.Count(), 1);
        QVERIFY2(answer.Last().text.contains(told), qPrintable(answer.Last().text));
        QVERIFY(openAfter);
        QCOMPARE(shownAfter[0], address);
        QCOMPARE(shownAfter[1], code);
        QVERIFY(!window.Net().Active());
    }

    // A random code is 8 letters and digits without look-alikes, shown as XXXX-XXXX,
    // and a valid code as it is shown.
    void ARandomCodeIsEightCharactersWithoutLookAlikes()
    {
        static const QRegularExpression shown(QStringLiteral("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"));
        for (int i = 0; i < 50; ++i) {
            const QString code = QString::fromStdString(RandomMatchCode());
            QVERIFY2(shown.match(code).hasMatch(), qPrintable(code));
            QString error;
            QVERIFY(CheckMatchCode(code, error));
        }
    }

    // With a lobby the code alone opens OK; a game listed from the local network fills in
    // its address; the lobby is kept in the settings once chosen, and only an IPv4
    // address or a host name with an optional port is one.
    void TheDialogListsGamesAndKeepsTheLobby()
    {
        TfrmNetMatch dialog(nullptr, {}, QStringLiteral("K7Q2X"), 24716, QStringLiteral("20.77.0.1"));
        QCOMPARE(dialog.edtLobby->text(), QStringLiteral("20.77.0.1"));
        dialog.rdoJoin->setChecked(true);
        dialog.edtCode->setText(QStringLiteral("ABCDE"));
        QVERIFY(dialog.btnOK->isEnabled());
        QCOMPARE(dialog.Choice().address, QString());
        QCOMPARE(dialog.Choice().lobby, QStringLiteral("20.77.0.1"));
        dialog.edtLobby->clear();
        QVERIFY(!dialog.btnOK->isEnabled());

        dialog.SetLanGames({{QStringLiteral("たろう (192.168.1.5:24716)"), QStringLiteral("192.168.1.5:24716")},
                            {QStringLiteral("はなこ (192.168.1.6:3000)"), QStringLiteral("192.168.1.6:3000")}});
        QCOMPARE(dialog.lstGames->count(), 2);
        dialog.lstGames->setCurrentRow(1);
        QCOMPARE(dialog.edtAddress->text(), QStringLiteral("192.168.1.6:3000"));
        QVERIFY(dialog.btnOK->isEnabled());

        MemoryIniFile settings;
        QCOMPARE(StoredLobby(settings), QString());
        StoreLobby(settings, QStringLiteral("20.77.0.1:3000"));
        QCOMPARE(StoredLobby(settings), QStringLiteral("20.77.0.1:3000"));
        QString error;
        for (const char* good : {"", "20.77.0.1", "20.77.0.1:24718", "lobby.example", "lobby.example:3000"})
            QVERIFY2(CheckLobby(QString::fromLatin1(good), error), good);
        for (const char* bad : {"lobby example", "-lobby.example", "lobby.example:0", "20.77.0.1:0", "20.77.0.1:70000",
                                "[::1]:24718", "1.2.3"}) {
            QVERIFY2(!CheckLobby(QString::fromLatin1(bad), error), bad);
            QVERIFY(error.contains(QStringLiteral("IPv4")));
        }
        settings.WriteText("Vozerore2", "Lobby", "not an address");
        QCOMPARE(StoredLobby(settings), QString());
    }
};

QTEST_MAIN(NetPlayTest)
#include "NetPlayTest.moc"
