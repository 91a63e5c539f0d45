// Watching a replay in the main window: its keys and caption, the menus it holds, the
// live game it leaves exactly as it was, the list entry, the files it refuses, the
// saves that fail beside a running game, and a replay named on the command line.
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "shell/MatchRecorder.h"
#include "runner/SimRunner.h"
#include "dialogs/TfrmReplay.h"
#include "qt/ReplayLibrary.h"
#include "app/ProgramEntry.h"
#include "window/ReplayKeeper.h"
#include "window/ReplayWatch.h"

namespace {

constexpr const char* kWatchingCaption = "Vozerore! 2 - リプレイ";

// A match played through the runner with the window's recorder, as the window records
// it; a match still running after the lines is abandoned. Empty text when a line was
// refused.
MatchRecorder::Replay Record(const std::vector<std::string>& lines, const std::string& date = "2026-12-13T04:00:00+00:00")
{
    SimRunner runner;
    std::optional<MatchRecorder::Replay> kept;
    MatchRecorder recorder(
        [date] {
            ReplayHeader header;
            header.program = "test";
            header.date = date;
            return header;
        },
        [&kept](MatchRecorder::Replay replay) {
            if (!kept)
                kept = std::move(replay);
        });
    std::ostringstream ignored;
    long number = 0;
    for (const std::string& line : lines) {
        if (runner.RunLine(line, ++number, ignored))
            return {};
        if (line == "boot")
            runner.Form().SetRecorder(&recorder);
    }
    runner.Form().AbandonMatch();
    return kept.value_or(MatchRecorder::Replay{});
}

// One player drops every pair straight down until the board is full; the score enters
// the high-score table under the name Ada.
MatchRecorder::Replay OnePlayerGameOver()
{
    return Record({"set Players 1", "set SelectBGM 0", "boot", "restore highScore 0 5 -1 1 Last", "start",
                   "name Ada", "tick 3000 2"});
}

// Two people play a little and the match is abandoned.
MatchRecorder::Replay ShortTwoPlayerMatch(const std::string& date = "2026-12-13T04:00:00+00:00")
{
    return Record({"set Players 2", "set SelectBGM 0", "boot", "start", "tick 20", "tick 5 1 7", "tick 15 2 8"}, date);
}

// Stored settings with the number of players and no music, kept by the test.
MemoryIniFile StoredSettings(int players)
{
    MemoryIniFile store;
    store.WriteInteger(kSection, "Players", players);
    store.WriteInteger(kSection, "SelectBGM", 0);
    return store;
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString WriteReplay(const DataHome& home, const MatchRecorder::Replay& replay, const QString& name = "match.vzreplay")
{
    return WriteFile(home.Path(name), QByteArray::fromStdString(replay.text));
}

// Every entry of the menu bar, the menus themselves included.
std::vector<QAction*> MenuEntries(const TfrmMain& window)
{
    const MainMenu& m = window.Menu();
    std::vector<QAction*> entries{
        m.mnuStart,     m.mnuPause,     m.mnuHighScore, m.mnuReplay,    m.mnuOnePlayer,     m.mnuTwoPlayers,
        m.mnuExit,      m.mnuHandicap,  m.mnuKeycustom, m.mnuOpponent0, m.mnuOpponent1, m.mnuOpponent2,
        m.mnuOpponent3, m.mnuOpponent4, m.mnuSelBGM0,   m.mnuSelBGM1,   m.mnuSelBGM2,   m.mnuWave,
        m.mnuZoom1,     m.mnuZoom2,     m.mnuZoom3,     m.mnuCallHelp,  m.mnuAbout};
    for (const QMenu* menu : {m.mnuGame, m.mnuOption, m.mnuOpponent, m.mnuMusic, m.mnuZoom, m.mnuHelp})
        entries.push_back(menu->menuAction());
    return entries;
}

// Everything of the live game a player or the settings file could tell apart.
struct LiveLook {
    std::string state;  // the game, as the runner dumps it
    std::map<QString, QString> labels;  // name → text, with "(hidden)" for a hidden one
    QString caption;
    QPoint place;  // of the window on the screen
    QImage picture;  // the client area as drawn
    std::map<std::string, std::string> settings;
    std::map<QString, QString> entries;  // name → enabled and marked
    bool mainTimer = false;
    bool joystickTimer = false;
};

LiveLook LookOf(TfrmMain& window, const MemoryIniFile& store)
{
    LiveLook look;
    look.state = DumpState(window.Form(), 0, {});
    for (const QLabel* label : window.findChildren<QLabel*>())
        look.labels[label->objectName()] = label->text() + (label->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    look.caption = window.windowTitle();
    look.place = window.pos();
    look.picture = window.centralWidget()->grab().toImage();
    look.settings = store.values;
    for (const QAction* entry : MenuEntries(window))
        look.entries[entry->objectName() + entry->text()] =
            QStringLiteral("%1 %2").arg(entry->isEnabled() ? "enabled" : "disabled", entry->isChecked() ? "marked" : "");
    look.mainTimer = window.TimerEnabled(Timer::Main);
    look.joystickTimer = window.TimerEnabled(Timer::Joystick);
    return look;
}

// Compares two looks field by field, naming the first that differs.
bool SameLook(const LiveLook& a, const LiveLook& b, QString& difference)
{
    if (a.state != b.state)
        difference = QStringLiteral("game state:\n%1\n%2").arg(QString::fromStdString(a.state), QString::fromStdString(b.state));
    else if (a.labels != b.labels)
        difference = QStringLiteral("labels");
    else if (a.caption != b.caption)
        difference = QStringLiteral("caption: %1 / %2").arg(a.caption, b.caption);
    else if (a.place != b.place)
        difference = QStringLiteral("place: %1,%2 / %3,%4").arg(a.place.x()).arg(a.place.y()).arg(b.place.x()).arg(b.place.y());
    else if (a.picture != b.picture)
        difference = QStringLiteral("picture");
    else if (a.settings != b.settings)
        difference = QStringLiteral("settings");
    else if (a.entries != b.entries) {
        difference = QStringLiteral("menu entries:");
        for (const auto& [name, state] : a.entries)
            if (b.entries.at(name) != state)
                difference += QStringLiteral(" %1 (%2 / %3)").arg(name, state, b.entries.at(name));
    }
    else if (a.mainTimer != b.mainTimer || a.joystickTimer != b.joystickTimer)
        difference = QStringLiteral("timers");
    else
        return true;
    return false;
}

QTimer* ReplayTimer(TfrmMain& window) { return window.Watch().findChild<QTimer*>(QStringLiteral("tmrReplay")); }

// A live match that has been played a while, the pairs dropped by the keys.
void PlayLiveMatch(TfrmMain& window, int ticks)
{
    window.ChooseStart();
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick % 7 == 3) {
            QTest::keyPress(&window, Qt::Key_X);
            QTest::keyPress(&window, Qt::Key_Down);
        }
        window.tmrMainTimer();
        if (tick % 7 == 3) {
            QTest::keyRelease(&window, Qt::Key_X);
            QTest::keyRelease(&window, Qt::Key_Down);
        }
    }
}

// A message box as it opened: its name, text and whether it held the window.
struct OpenedBox {
    QString name, text;
    bool modal = false;
};

// Remembers every message box shown while it lives.
class BoxWatcher final : public QObject {
public:
    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    int Count(const QString& name) const
    {
        int count = 0;
        for (const OpenedBox& box : opened)
            count += box.name == name ? 1 : 0;
        return count;
    }

    std::vector<OpenedBox> opened;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box != nullptr && seen_.insert(box).second)
            opened.push_back({box->objectName(), box->text(), box->isModal() || box->windowModality() != Qt::NonModal});
        return false;
    }

private:
    std::set<QObject*> seen_;
};

}  // namespace

class ReplayWatchTest : public QObject {
    Q_OBJECT

private slots:
    void recordedReplaysAreWhole()
    {
        // The fixtures the tests below watch: whole replays the runner takes.
        for (const MatchRecorder::Replay& replay : {OnePlayerGameOver(), ShortTwoPlayerMatch()}) {
            QVERIFY(!replay.text.empty());
            SimRunner runner;
            std::istringstream in(replay.text);
            std::ostringstream out, errors;
            QCOMPARE(runner.Run(in, out, errors), 0);
        }
        QCOMPARE(OnePlayerGameOver().header.ending, ReplayHeader::Ending::GameOver);
        QVERIFY(OnePlayerGameOver().header.highScore);
    }

    // 1, 2 and 4 set the speed, also while paused; F9 pauses and resumes; the caption
    // follows.
    void keysSetTheSpeedAndPause()
    {
        const DataHome home;
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        const QString path = WriteReplay(home, OnePlayerGameOver());
        QVERIFY(window.WatchReplayFile(path));
        QVERIFY(window.Watch().Watching());
        QTimer* timer = ReplayTimer(window);
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 150);
        QCOMPARE(window.windowTitle(), QString::fromUtf8(kWatchingCaption));

        struct SpeedKey {
            Qt::Key key;
            int speed, interval;
            const char* caption;
        };
        const SpeedKey keys[] = {
            {Qt::Key_2, 2, 75, "Vozerore! 2 - リプレイ (×2)"},
            {Qt::Key_4, 4, 37, "Vozerore! 2 - リプレイ (×4)"},
            {Qt::Key_1, 1, 150, "Vozerore! 2 - リプレイ"},
            {Qt::Key_4, 4, 37, "Vozerore! 2 - リプレイ (×4)"},
        };
        for (const SpeedKey& k : keys) {
            QTest::keyClick(&window, k.key);
            QCOMPARE(window.Watch().Speed(), k.speed);
            QCOMPARE(timer->interval(), k.interval);
            QCOMPARE(window.windowTitle(), QString::fromUtf8(k.caption));
            QVERIFY(timer->isActive());
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() >= 3, 3000);

        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(window.Watch().Paused());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ (×4) - Pause"));
        const std::int64_t shown = window.Watch().TicksShown();
        QTest::keyClick(&window, Qt::Key_2);
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ (×2) - Pause"));
        QVERIFY(!timer->isActive());
        QTest::qWait(300);
        QCOMPARE(window.Watch().TicksShown(), shown);

        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!window.Watch().Paused());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ (×2)"));
        QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() > shown, 3000);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.Watch().Watching());
    }

    // Esc and F2 end watching, idle or with a live match paused: every menu entry is
    // held while watching and comes back as it was, and the keys pressed meanwhile never
    // reach the live match.
    void endingKeysGiveTheWindowBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("liveMatch");
        QTest::newRow("Esc, idle") << int(Qt::Key_Escape) << false;
        QTest::newRow("F2, idle") << int(Qt::Key_F2) << false;
        QTest::newRow("Esc, match paused") << int(Qt::Key_Escape) << true;
        QTest::newRow("F2, match paused") << int(Qt::Key_F2) << true;
    }

    void endingKeysGiveTheWindowBack()
    {
        QFETCH(int, key);
        QFETCH(bool, liveMatch);
        const DataHome home;
        MemoryIniFile store = StoredSettings(1);
        TfrmMain window(std::make_unique<SharedSettings>(store));
        std::vector<std::string> finished;
        window.Replays().onFinished = [&finished](const MatchRecorder::Replay& replay) {
            finished.push_back(replay.text);
        };
        QVERIFY(Activate(window));
        if (liveMatch) {
            PlayLiveMatch(window, 40);
            QTest::keyClick(&window, Qt::Key_F9);
            QVERIFY(window.Menu().mnuPause->isChecked());
        }
        const LiveLook before = LookOf(window, store);

        QVERIFY(window.WatchReplayFile(WriteReplay(home, ShortTwoPlayerMatch())));
        for (const QAction* entry : MenuEntries(window))
            QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName() + entry->text()));
        QCOMPARE(window.windowTitle(), QString::fromUtf8(kWatchingCaption));
        // The live game's keys, held and let go, while the replay plays.
        QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() >= 2, 3000);
        for (const Qt::Key pressed : {Qt::Key_X, Qt::Key_S, Qt::Key_G})
            QTest::keyClick(&window, pressed);
        QTest::keyPress(&window, Qt::Key_D);
        QTest::keyClick(&window, static_cast<Qt::Key>(key));
        QVERIFY(!window.Watch().Watching());
        QTest::keyRelease(&window, Qt::Key_D);

        const LiveLook after = LookOf(window, store);
        QString difference;
        QVERIFY2(SameLook(before, after, difference), qPrintable(difference));
        if (!liveMatch) {
            QVERIFY(finished.empty());
            return;
        }

        // The live match goes on with F9 and its ticks apply no key of those.
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!window.Menu().mnuPause->isChecked());
        QVERIFY(window.TimerEnabled(Timer::Main));
        for (int tick = 0; tick < 30; ++tick)
            window.tmrMainTimer();
        window.Form().AbandonMatch();
        QCOMPARE(finished.size(), std::size_t{1});
        const QString text = QString::fromStdString(finished[0]);
        const qsizetype resumed = text.lastIndexOf(QStringLiteral("\npause\n"));
        QVERIFY(resumed > 0);
        const QString afterResume = text.mid(resumed);
        QVERIFY2(!afterResume.contains(QRegularExpression(QStringLiteral("\ntick \\d+ \\d"))), qPrintable(afterResume));
        QVERIFY2(afterResume.contains(QRegularExpression(QStringLiteral("\ntick \\d+\n"))), qPrintable(afterResume));
    }

    // A replay watched to its end keeps its last picture a moment, then the window is
    // the live game's again.
    void theEndLingersThenGivesTheWindowBack()
    {
        const DataHome home;
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        const MatchRecorder::Replay replay = ShortTwoPlayerMatch();
        QVERIFY(window.WatchReplayFile(WriteReplay(home, replay)));
        QTest::keyClick(&window, Qt::Key_4);
        QTimer* timer = ReplayTimer(window);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
        QCOMPARE(window.Watch().TicksShown(), replay.header.ticks);
        QVERIFY(window.Watch().Watching());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ (×4)"));
        // F9 no longer pauses a replay that has ended.
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!window.Watch().Paused());
        QTest::qWait(ReplayWatch::kLingerMilliseconds / 2);
        QVERIFY(window.Watch().Watching());
        QTRY_VERIFY_WITH_TIMEOUT(!window.Watch().Watching(), 3 * ReplayWatch::kLingerMilliseconds);
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2"));
        QVERIFY(window.Menu().mnuReplay->isEnabled());
    }

    // A tick line that lasts far beyond its match (a hand-made file) shows the match to
    // its end, and then watching ends as it does after any replay.
    void aTickLineThatOutlastsTheMatchEndsWithIt()
    {
        const DataHome home;
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        std::string text = OnePlayerGameOver().text;
        const std::size_t last = text.rfind("tick ");
        text.replace(last, text.find('\n', last) - last, "tick 2147483648 2");
        const QString path = WriteFile(home.Path(QStringLiteral("long.vzreplay")), QByteArray::fromStdString(text));
        QVERIFY(window.WatchReplayFile(path));
        QTest::keyClick(&window, Qt::Key_4);
        QTRY_VERIFY_WITH_TIMEOUT(!ReplayTimer(window)->isActive(), 20000);
        QVERIFY(window.Watch().TicksShown() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Watch().Watching(), 3 * ReplayWatch::kLingerMilliseconds);
        QVERIFY(window.Menu().mnuReplay->isEnabled());
    }

    // A one-player replay watched to its end (a high score entered, the layout of one
    // player) while a two-player match is paused: the boards, labels, picture, caption,
    // settings, high scores and wins are as before, and the match resumes with F9.
    void watchingNeverChangesTheLiveGame()
    {
        const DataHome home;
        MemoryIniFile store = StoredSettings(2);
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        PlayLiveMatch(window, 60);
        QTest::keyClick(&window, Qt::Key_F9);
        // The player has moved the window away from the middle of the screen.
        window.move(window.pos() + QPoint(-40, 25));
        const LiveLook before = LookOf(window, store);
        const HighScoreTables highScores = window.Records().match.highScores;

        const MatchRecorder::Replay replay = OnePlayerGameOver();
        QVERIFY(window.WatchReplayFile(WriteReplay(home, replay)));
        // The replay's start shows at once, before its first tick: its layout, not the
        // live boards under a replay caption.
        QCOMPARE(window.Watch().TicksShown(), 0);
        QCOMPARE(window.centralWidget()->width(), 430);
        QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() >= 1, 3000);
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lbl1pScore"))->isVisible());
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("pnlMain2"))->isVisible());
        QCOMPARE(window.centralWidget()->width(), 430);
        QTimer* timer = ReplayTimer(window);
        timer->setInterval(0);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 20000);
        QCOMPARE(window.Watch().TicksShown(), replay.header.ticks);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.Watch().Watching());

        QCOMPARE(window.centralWidget()->width(), 630);
        const LiveLook after = LookOf(window, store);
        QString difference;
        QVERIFY2(SameLook(before, after, difference), qPrintable(difference));
        QVERIFY(window.Records().match.highScores == highScores);

        const std::string paused = DumpState(window.Form(), 0, {});
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(window.TimerEnabled(Timer::Main));
        window.tmrMainTimer();
        QVERIFY(DumpState(window.Form(), 0, {}) != paused);
    }

    // Closing the window while a one-player replay plays over a paused two-player match:
    // the settings saved are the live game's, and the match kept is the live one.
    void closingWhileWatchingKeepsTheLiveGame()
    {
        const DataHome home;
        const MatchRecorder::Replay replay = OnePlayerGameOver();
        const QString path = WriteReplay(home, replay);
        std::map<bool, std::map<std::string, std::string>> saved;
        std::map<bool, std::vector<int>> playersKept;
        for (const bool watching : {false, true}) {
            MemoryIniFile store = StoredSettings(2);
            {
                TfrmMain window(std::make_unique<SharedSettings>(store));
                window.Replays().onFinished = [&playersKept, watching](const MatchRecorder::Replay& kept) {
                    playersKept[watching].push_back(kept.header.players);
                };
                QVERIFY(Activate(window));
                PlayLiveMatch(window, 30);
                QTest::keyClick(&window, Qt::Key_F9);
                if (watching) {
                    QVERIFY(window.WatchReplayFile(path));
                    ReplayTimer(window)->setInterval(0);
                    QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() >= replay.header.ticks / 2, 10000);
                }
                window.close();
                QVERIFY(!window.Watch().Watching());
            }
            saved[watching] = store.values;
        }
        QVERIFY(saved[true] == saved[false]);
        QCOMPARE(saved[true]["Vozerore2\\Players"], std::string("2"));
        QCOMPARE(playersKept[true], std::vector<int>{2});
    }

    // "リプレイ(&R)..." may be chosen when idle and when paused, not while a match runs;
    // the list opens and the first row (the newest match) is watched.
    void theListEntryOpensTheListAndWatchesTheChoice()
    {
        const DataHome home;
        const ReplayLibrary library(home.ReplaysFolder());
        const MatchRecorder::Replay older = ShortTwoPlayerMatch("2026-12-12T10:00:00+00:00");
        const MatchRecorder::Replay newer = Record({"set Players 1", "set SelectBGM 0", "boot", "start", "tick 30"},
                                                   "2026-12-13T10:00:00+00:00");
        for (const MatchRecorder::Replay& replay : {older, newer}) {
            QString path, error;
            QVERIFY2(library.Save(replay.text, replay.header, path, error), qPrintable(error));
        }
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QAction* entry = window.Menu().mnuReplay;
        QCOMPARE(entry->text(), QStringLiteral("リプレイ(&R)..."));
        QVERIFY(entry->isEnabled());
        window.ChooseStart();
        QVERIFY(!entry->isEnabled());
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(entry->isEnabled());
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!entry->isEnabled());
        QTest::keyClick(&window, Qt::Key_F9);

        int rows = 0;
        WhenModalOpens([&rows](QWidget* modal) {
            auto* list = qobject_cast<TfrmReplay*>(modal);
            if (list == nullptr) {
                modal->close();
                return;
            }
            rows = list->lvReplays->topLevelItemCount();
            list->lvReplays->setCurrentItem(list->lvReplays->topLevelItem(0));
            list->btnWatch->click();
        });
        entry->trigger();
        QCOMPARE(rows, 2);
        QVERIFY(window.Watch().Watching());
        // The newer match is the one-player one.
        QTRY_VERIFY_WITH_TIMEOUT(window.Watch().TicksShown() >= 1, 3000);
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lbl1pScore"))->isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.Watch().Watching());
        QVERIFY(entry->isEnabled());
        QVERIFY(window.Menu().mnuPause->isChecked());
    }

    // A file that cannot be watched is refused with a message naming it and the reason;
    // nothing changes.
    // A replay whose lines end with CR alone or CR LF, after a byte-order mark, is read as
    // the runner reads it: watched to its end, every tick shown.
    void otherLineEndsAreWatchedAlike_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }

    void otherLineEndsAreWatchedAlike()
    {
        QFETCH(QByteArray, lineEnd);
        const DataHome home;
        const MatchRecorder::Replay replay = OnePlayerGameOver();
        QByteArray bytes = QByteArray::fromStdString(replay.text);
        bytes.replace("\n", lineEnd);
        bytes.prepend("\xEF\xBB\xBF");
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        const MessageBoxAnswerer refusal(QMessageBox::Ok);  // should the file be refused
        QVERIFY(window.WatchReplayFile(WriteFile(home.Path(QStringLiteral("other.vzreplay")), bytes)));
        QTimer* timer = ReplayTimer(window);
        timer->setInterval(0);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 20000);
        QCOMPARE(window.Watch().TicksShown(), replay.header.ticks);
        window.Watch().Stop();
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");  // "file", "folder" or "missing"
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("meaning");  // what the player reads first
        const std::string whole = OnePlayerGameOver().text;
        const auto lines = QByteArray::fromStdString(whole).split('\n');
        QByteArray firstHalf;
        for (qsizetype i = 0; i < lines.size() / 2; ++i)
            firstHalf += lines[i] + '\n';
        std::string future = whole;
        future.replace(0, future.find('\n'), "# vozerore2 replay format 2");
        std::string outOfRange = whole;
        const std::size_t rng = outOfRange.find("restore rng ");
        outOfRange.replace(rng, outOfRange.find('\n', rng) - rng, "restore rng 99999999999");

        QTest::newRow("garbage") << "file" << QByteArray("\x01\xfe\xff\x7f garbage\n\x00\x02", 14)
                                 << "not a replay: the first line is not \"# vozerore2 replay format N\""
                                 << "リプレイのファイルではありません。";
        QTest::newRow("empty") << "file" << QByteArray() << "the file is empty" << "リプレイのファイルではありません。";
        QTest::newRow("cut short") << "file" << firstHalf << "the file is cut short"
                                   << "リプレイのファイルが途中で切れています。";
        // Cut in the middle of a line: the line's first words are no command of their own.
        const QByteArray inALine = QByteArray::fromStdString(whole.substr(0, whole.find('\n', whole.size() / 2) - 3));
        QTest::newRow("cut in a line") << "file" << inALine << "the file is cut short"
                                       << "リプレイのファイルが途中で切れています。";
        QTest::newRow("no last line break") << "file" << QByteArray::fromStdString(whole).chopped(1)
                                            << "the file is cut short" << "リプレイのファイルが途中で切れています。";
        QTest::newRow("future format") << "file" << QByteArray::fromStdString(future)
                                       << "replay format 2 is newer than this program reads (1)"
                                       << "新しい版のゲームで作られたリプレイです。";
        QTest::newRow("out of range") << "file" << QByteArray::fromStdString(outOfRange)
                                      << "rng must be 0 … 4294967295: 99999999999"
                                      << "リプレイのファイルが壊れています。";
        std::string computer = whole;
        computer.insert(computer.find("\nstart\n") + 1, "cpu 0 2\n");
        QTest::newRow("computer player") << "file" << QByteArray::fromStdString(computer)
                                         << "a replay has no cpu lines" << "リプレイのファイルが壊れています。";
        std::string control = whole;
        control.insert(control.find("# program ") + 10, std::string("\0\x1b[2J", 5));
        QTest::newRow("control character in the header")
            << "file" << QByteArray::fromStdString(control) << "bad header entry: # program \\x00\\x1b[2J"
            << "リプレイのファイルが壊れています。";
        QTest::newRow("folder") << "folder" << QByteArray() << "フォルダーです。" << "フォルダーです。";
        QTest::newRow("missing") << "missing" << QByteArray() << "ファイルがありません。" << "ファイルがありません。";
    }

    void badFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QString, meaning);
        const DataHome home;
        const QString path = home.Path(QStringLiteral("bad.vzreplay"));
        if (kind == QLatin1String("file"))
            QCOMPARE(WriteFile(path, bytes), path);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));

        MemoryIniFile store = StoredSettings(2);
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        PlayLiveMatch(window, 20);
        QTest::keyClick(&window, Qt::Key_F9);
        const LiveLook before = LookOf(window, store);

        BoxWatcher boxes;
        bool watchingWhileAsked = true;
        WhenModalOpens([&window, &watchingWhileAsked](QWidget* modal) {
            watchingWhileAsked = window.Watch().Watching();
            modal->close();
        });
        QVERIFY(!window.WatchReplayFile(path));
        QVERIFY(!watchingWhileAsked);
        QCOMPARE(boxes.opened.size(), std::size_t{1});
        const OpenedBox& box = boxes.opened[0];
        QCOMPARE(box.name, QStringLiteral("replayRefused"));
        QVERIFY(box.modal);
        QVERIFY2(box.text.contains(path), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QVERIFY2(box.text.contains(meaning), qPrintable(box.text));
        QVERIFY2(!box.text.contains(QChar(0)) && !box.text.contains(QChar(0x1b)), qPrintable(box.text));
        QVERIFY(!window.Watch().Watching());
        QString difference;
        QVERIFY2(SameLook(before, LookOf(window, store), difference), qPrintable(difference));
    }

    // Where no replays folder can be made, the failure is told once in the run, beside
    // the game that goes on; the settings are still saved at the exit.
    void aFailedSaveIsToldOnceBesideTheRunningGame()
    {
        const DataHome home(DataHome::Kind::RegularFile);
        MemoryIniFile store = StoredSettings(1);
        BoxWatcher boxes;
        const MessageBoxAnswerer answer(QMessageBox::Yes);  // "やり直しますか？"
        std::vector<std::string> finished;
        QMessageBox* shown = nullptr;
        bool gameWentOn = false;
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            window.Replays().onFinished = [&finished](const MatchRecorder::Replay& replay) {
                finished.push_back(replay.text);
            };
            QVERIFY(Activate(window));
            PlayLiveMatch(window, 10);
            window.ChooseStart();  // the first match ends, the second starts
            QTRY_VERIFY_WITH_TIMEOUT(boxes.Count(QStringLiteral("replaySaveFailure")) == 1, 5000);
            shown = window.findChild<QMessageBox*>(QStringLiteral("replaySaveFailure"));
            QVERIFY(shown != nullptr);
            QVERIFY(shown->isVisible());
            QVERIFY(!shown->isModal());
            QVERIFY2(shown->text().contains(home.Home()), qPrintable(shown->text()));
            // The game's own timer ticks on while the message is shown.
            QVERIFY(window.TimerEnabled(Timer::Main));
            const std::string state = DumpState(window.Form(), 0, {});
            QTRY_VERIFY_WITH_TIMEOUT(DumpState(window.Form(), 0, {}) != state, 3000);
            gameWentOn = shown->isVisible();

            window.ChooseStart();  // the second match ends
            QCOMPARE(finished.size(), std::size_t{2});
            QTest::qWait(200);
            store.values.clear();
            window.close();  // the third match ends with the run
        }
        QVERIFY(gameWentOn);
        QCOMPARE(finished.size(), std::size_t{3});
        QCOMPARE(boxes.Count(QStringLiteral("replaySaveFailure")), 1);
        QCOMPARE(store.values["Vozerore2\\Players"], std::string("1"));
        QVERIFY(!QFileInfo(home.ReplaysFolder()).exists());
    }

    // The program started with a replay file watches it once the window shows.
    void theProgramWatchesTheReplayItIsGiven()
    {
        const DataHome home;
        const QString path = WriteReplay(home, OnePlayerGameOver());
        QString caption;
        bool watched = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = dynamic_cast<TfrmMain*>(widget);
                if (window == nullptr || !window->isVisible())
                    continue;
                if (!watched && window->Watch().Watching()) {
                    watched = true;
                    caption = window->windowTitle();
                    QTest::keyClick(window, Qt::Key_Escape);
                } else if (watched && !window->Watch().Watching()) {
                    window->close();
                }
            }
        });
        poll.start(20);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        limit.start(10000);
        GameStart start;
        start.replay = path;
        QCOMPARE(RunGame(start), 0);
        QVERIFY(watched);
        QCOMPARE(caption, QString::fromUtf8(kWatchingCaption));
    }

    // Given a name whose bytes were not UTF-8 (which names no file the game can reach),
    // the program says so instead of looking for a file of another name.
    void theProgramTellsOfANameThatIsNotUtf8()
    {
        MessageBoxAnswerer answer(QMessageBox::Ok);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&answer] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = dynamic_cast<TfrmMain*>(widget); window && window->isVisible() && answer.Count() > 0)
                    window->close();
        });
        poll.start(20);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        limit.start(10000);
        GameStart start;
        start.replay = QStringLiteral("/tmp/a\uFFFD.vzreplay");
        start.replayGivenAsUtf8 = false;
        QCOMPARE(RunGame(start), 0);
        QCOMPARE(answer.Count(), 1);
        QCOMPARE(answer.Last().text, QStringLiteral("リプレイ「a\uFFFD.vzreplay」を開けません。\n"
                                                    "ファイルのパスが UTF-8 ではないので、ゲームでは開けません。"));
    }
};

QTEST_MAIN(ReplayWatchTest)
#include "ReplayWatchTest.moc"
