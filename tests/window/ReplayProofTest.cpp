// Replays proven against the window that played them. A session in the real main
// window (keys of both players, a game pad, pauses by F9 and by the pad, settings
// changed in the middle of a match and between matches, a high-score name) leaves one
// file per match, and the headless runner plays each file to exactly the state the
// window ended in. Watching a file draws the same boards as the match did, tick for
// tick, and gives the window back as it was. A match against the computer replays
// without any computer.
#include <SDL.h>

#include <array>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include "WindowTestSupport.h"
#include "shell/MatchRecorder.h"
#include "formats/ReplayHeader.h"
#include "runner/SimRunner.h"
#include "dialogs/TfrmHandicap.h"
#include "dialogs/TfrmHighScore.h"
#include "qt/ReplayLibrary.h"
#include "../support/ReplayedStates.h"
#include "window/OpponentSeat.h"
#include "window/ReplayKeeper.h"
#include "window/ReplayWatch.h"
#include "window/MainWindowCommands.h"

namespace {

// ---- The game state a replay must reach ----

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);)
        count += each == line ? 1 : 0;
    return count;
}

// Whether some `tick` line of a replay requests a slot of player 1 (0–5) or of player 2 (6–11).
bool RequestsSlotOf(const std::string& replay, int player)
{
    std::istringstream lines(replay);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command;
        long count = 0;
        if (!(words >> command >> count) || command != "tick")
            continue;
        for (int slot = 0; words >> slot;)
            if (slot / kActionsPerPlayer == player)
                return true;
    }
    return false;
}

// ---- The test's surroundings: a data folder, a game pad, the stored settings ----

// A data folder of the test's own while it lives: the window made meanwhile keeps its
// replays there.
class OwnDataFolder {
public:
    OwnDataFolder() : before_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", folder_.path().toLocal8Bit()); }
    ~OwnDataFolder() { qputenv("XDG_DATA_HOME", before_); }
    OwnDataFolder(const OwnDataFolder&) = delete;
    OwnDataFolder& operator=(const OwnDataFolder&) = delete;

    QString Replays() const { return folder_.path() + QStringLiteral("/vozerore2/replays"); }

private:
    QTemporaryDir folder_;
    QByteArray before_;
};

// A virtual game pad plugged into SDL before the window is made, so that the window's
// joystick driver finds it as player 1's pad. Two axes, sixteen buttons.
class VirtualPad {
public:
    VirtualPad()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (!ready_)
            return;
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 0);
        if (index >= 0)
            pad_ = SDL_JoystickOpen(index);
        if (pad_ != nullptr)
            instance_ = SDL_JoystickInstanceID(pad_);
    }
    ~VirtualPad()
    {
        if (pad_ != nullptr) {
            SDL_JoystickClose(pad_);
            for (int index = 0; index < SDL_NumJoysticks(); ++index)
                if (SDL_JoystickGetDeviceInstanceID(index) == instance_)
                    SDL_JoystickDetachVirtual(index);
        }
        if (ready_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Plugged in as SDL's only joystick: the game's first device.
    bool PluggedAsFirst() const { return pad_ != nullptr && SDL_NumJoysticks() == 1; }

    void Stick(Sint16 x, Sint16 y)
    {
        SDL_JoystickSetVirtualAxis(pad_, 0, x);
        SDL_JoystickSetVirtualAxis(pad_, 1, y);
    }
    // Button n (1 … 16) down or up.
    void Button(int number, bool down) { SDL_JoystickSetVirtualButton(pad_, number - 1, down ? 1 : 0); }

private:
    bool ready_ = false;
    SDL_Joystick* pad_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

constexpr int kPadPauseButton = 4;

// The Qt key of each of the twelve slots: player 1 on S D X G H B (the default set),
// player 2 on J K L U I O (move left, move right, drop, turn left, turn right, quick turn).
constexpr std::array<int, kKeySlots> kSlotKeys = {Qt::Key_S, Qt::Key_D, Qt::Key_X, Qt::Key_G, Qt::Key_H, Qt::Key_B,
                                                  Qt::Key_J, Qt::Key_K, Qt::Key_L, Qt::Key_U, Qt::Key_I, Qt::Key_O};

// The row of a letter in the controls dialog's key list.
int KeyRowOf(int letterKey) { return 22 + (letterKey - Qt::Key_A); }

// Two players on letter keys, player 1's pad enabled with a pause button, no music, and
// high-score tables that any score enters.
std::unique_ptr<IniFile> SessionSettings()
{
    std::unique_ptr<IniFile> settings = SettingsFor(2);
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        settings->WriteInteger(kKeySection, "1Pkey" + std::to_string(n), KeyRowOf(kSlotKeys[std::size_t(n)]));
        settings->WriteInteger(kKeySection, "2Pkey" + std::to_string(n), KeyRowOf(kSlotKeys[std::size_t(n + 6)]));
    }
    settings->WriteBool(kJoySection, "1PEnabled", true);
    settings->WriteInteger(kJoySection, "1PPause", kPadPauseButton);
    for (const char* table : {kHighScoreSection1, kHighScoreSection2})
        for (int rank = 1; rank <= kHighScoreRanks; ++rank)
            settings->WriteInteger(table, "Score" + std::to_string(rank), -rank);
    return settings;
}

// ---- Playing in the window ----

// Every match the window finished: its replay, the game's state at that moment, and the
// files saved.
struct FinishedMatches {
    std::vector<MatchRecorder::Replay> replays;
    std::vector<std::string> states;
    QStringList saved;

    void Follow(TfrmMain& window)
    {
        window.Replays().onFinished = [this, &window](const MatchRecorder::Replay& replay) {
            replays.push_back(replay);
            states.push_back(DumpState(window.Form(), 0, {}));
        };
        window.Replays().onSaved = [this](const QString& path) { saved << path; };
    }
};

// The players' hands on the window: they hold and let go of their keys and work the pad
// by a fixed random plan, and the ticks run as the window's timers would run them.
class Hands {
public:
    Hands(TfrmMain& window, VirtualPad* pad, unsigned seed) : window_(window), pad_(pad), random_(seed) {}

    // Changes what is held, then polls the pad three times and ticks once, each only
    // while its timer runs. True when the game ticked.
    bool PlayTick()
    {
        MoveKeys();
        for (int poll = 0; poll < 3; ++poll) {
            MovePad();
            if (window_.TimerEnabled(Timer::Joystick))
                window_.Form().tmrJoystickTimer();
        }
        if (!window_.TimerEnabled(Timer::Main))
            return false;
        window_.tmrMainTimer();
        return true;
    }

    // Keys pressed and let go (or tapped) with no tick in between.
    void MoveKeys()
    {
        for (int slot = 0; slot < kKeySlots; ++slot) {
            const int key = kSlotKeys[std::size_t(slot)];
            const bool drop = slot % kActionsPerPlayer == Drop;
            bool& held = held_[std::size_t(slot)];
            if (held && Chance(2)) {
                QTest::keyRelease(&window_, Qt::Key(key));
                held = false;
            } else if (!held && Chance(drop ? 2 : 7)) {
                QTest::keyPress(&window_, Qt::Key(key));
                held = true;
            } else if (!held && Chance(12)) {
                QTest::keyClick(&window_, Qt::Key(key));
            }
        }
    }

    void LetGo()
    {
        for (int slot = 0; slot < kKeySlots; ++slot)
            if (std::exchange(held_[std::size_t(slot)], false))
                QTest::keyRelease(&window_, Qt::Key(kSlotKeys[std::size_t(slot)]));
        if (pad_ != nullptr) {
            pad_->Stick(0, 0);
            for (int button = 1; button <= 3; ++button)
                pad_->Button(button, false);
        }
    }

private:
    bool Chance(unsigned n) { return random_() % n == 0; }

    void MovePad()
    {
        if (pad_ == nullptr)
            return;
        if (Chance(4)) {
            static constexpr std::array<std::pair<Sint16, Sint16>, 4> kStick = {
                std::pair<Sint16, Sint16>{0, 0}, {-32768, 0}, {32767, 0}, {0, 32767}};
            const auto [x, y] = kStick[random_() % kStick.size()];
            pad_->Stick(x, y);
        }
        for (int button = 1; button <= 3; ++button)
            if (Chance(6))
                pad_->Button(button, Chance(2));
    }

    TfrmMain& window_;
    VirtualPad* pad_;
    std::mt19937 random_;
    std::array<bool, kKeySlots> held_{};
};

constexpr int kTickLimit = 20000;

// Plays the match in progress to its end: `beforeTick(n)` runs the test's own steps
// before tick n (counted from 0) and `afterTick` runs after each tick. The ticks played.
int PlayToTheEnd(TfrmMain& window, Hands& hands, const std::function<void(int tick)>& beforeTick = {},
                 const std::function<void()>& afterTick = {})
{
    int ticks = 0;
    int stepsDone = -1;  // the test's steps run once before their tick
    for (int round = 0; round < kTickLimit && window.Menu().mnuPause->isEnabled(); ++round) {
        if (beforeTick && stepsDone != ticks) {
            stepsDone = ticks;
            beforeTick(ticks);
        }
        if (!hands.PlayTick())
            continue;
        ++ticks;
        if (afterTick)
            afterTick();
    }
    hands.LetGo();
    return ticks;
}

// The window active again after a dialog has closed, so that its shortcuts work: the
// closed dialog may stay the active window for a moment.
bool ActivateAgain(TfrmMain& window)
{
    return Activate(window) && QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }, 2000);
}

void PressF9(TfrmMain& window) { QTest::keyClick(&window, Qt::Key_F9); }

bool Paused(TfrmMain& window) { return window.Menu().mnuPause->isChecked() && !window.TimerEnabled(Timer::Main); }

// What a board picture shows after a tick: the four canvases, as one fingerprint.
QByteArray BoardsShown(const QtBoardCanvas& canvas)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int player = 0; player < 2; ++player)
        for (const QImage* image : {&canvas.Shown(player), &canvas.Next(player)}) {
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(image->constBits()), image->sizeInBytes()));
            hash.addData(QByteArray::number(image->width()) + 'x' + QByteArray::number(image->height()));
        }
    return hash.result();
}

// Where two sequences of pictures first part; empty when they are the same.
QString FirstDifferentTick(const std::vector<QByteArray>& watched, const std::vector<QByteArray>& played)
{
    for (std::size_t tick = 0; tick < watched.size() && tick < played.size(); ++tick)
        if (watched[tick] != played[tick])
            return QStringLiteral("the boards differ after tick %1").arg(tick + 1);
    if (watched.size() != played.size())
        return QStringLiteral("%1 ticks watched, %2 played").arg(watched.size()).arg(played.size());
    return {};
}

std::string OptionsOf(const GameOptions& o)
{
    std::ostringstream text;
    text << o.EraseMode << ' ' << o.Players << ' ' << o.Diff1P << ' ' << o.SelectBGM << ' ' << o.ItemInterval1P << ' '
         << o.ItemInterval2P << ' ' << o.ItemIntervalSingle << ' ' << o.Attack1P << ' ' << o.Attack2P << ' '
         << o.isTitleValid << ' ' << o.isSousai;
    return text.str();
}

// Everything of the window that watching a replay borrows or could touch.
struct WindowLook {
    std::array<QImage, 4> pictures;
    std::map<QString, std::pair<QString, bool>> labels;  // text, shown
    QString caption;
    std::map<QString, bool> timers;
    std::map<const QAction*, std::pair<bool, bool>> entries;  // enabled, checked
    QSize size;
    std::string game;  // the live game's whole state: boards, wins, high scores, generator
    std::string options;
};

WindowLook LookOf(TfrmMain& window)
{
    WindowLook look;
    const QtBoardCanvas& canvas = window.Canvas();
    look.pictures = {canvas.Shown(0), canvas.Shown(1), canvas.Next(0), canvas.Next(1)};
    for (const QLabel* label : window.findChildren<QLabel*>())
        look.labels[label->objectName()] = {label->text(), label->isVisible()};
    look.caption = window.windowTitle();
    for (const char* name : {"tmrMain", "tmrJoystick", "tmrMidi"})
        if (const auto* timer = window.findChild<QTimer*>(QLatin1String(name)))
            look.timers[QLatin1String(name)] = timer->isActive();
    for (const QAction* entry : window.menuBar()->findChildren<QAction*>())
        look.entries[entry] = {entry->isEnabled(), entry->isChecked()};
    for (const QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        look.entries[menu->menuAction()] = {menu->menuAction()->isEnabled(), menu->menuAction()->isChecked()};
    look.size = window.size();
    look.game = DumpState(window.Form(), 0, {});
    look.options = OptionsOf(window.Records().options);
    return look;
}

void CompareLooks(const WindowLook& after, const WindowLook& before)
{
    for (std::size_t n = 0; n < before.pictures.size(); ++n)
        QVERIFY2(after.pictures[n] == before.pictures[n], qPrintable(QStringLiteral("board picture %1").arg(n)));
    QCOMPARE(after.labels, before.labels);
    QCOMPARE(after.caption, before.caption);
    QCOMPARE(after.timers, before.timers);
    QStringList changedEntries;
    for (const auto& [entry, state] : before.entries) {
        const auto now = after.entries.find(entry);
        if (now == after.entries.end() || now->second != state)
            changedEntries << entry->text();
    }
    QVERIFY2(changedEntries.isEmpty(), qPrintable(QStringLiteral("menu entries changed: ") + changedEntries.join(", ")));
    QCOMPARE(after.size, before.size);
    QVERIFY2(after.game == before.game, StateDifference(after.game, before.game).c_str());
    QCOMPARE(after.options, before.options);
}

// Plays a tick of the replay being watched, as its timer does; false once it has ended.
bool StepReplay(QTimer& replayTimer)
{
    if (!replayTimer.isActive())
        return false;
    QMetaObject::invokeMethod(&replayTimer, "timeout", Qt::DirectConnection);
    return true;
}

}  // namespace

class ReplayProofTest : public QObject {
    Q_OBJECT

private slots:
    // A whole session in the window; every match in it, replayed from its file alone,
    // ends in the state the window had when that match finished.
    void everyMatchOfASessionReplaysToTheWindowsState()
    {
        OwnDataFolder data;
        VirtualPad pad;
        QVERIFY2(pad.PluggedAsFirst(), SDL_GetError());
        FinishedMatches finished;
        TfrmMain window(SessionSettings());
        finished.Follow(window);
        const JoystickBinding& stick = window.Records().keys.joystick[0];
        QVERIFY(stick.enabled);
        QCOMPARE(stick.xCenter, 32767u);  // calibrated on the pad: the driver found it
        QVERIFY(Activate(window));

        // Two players, both on keys and player 1 also on the pad. Paused by F9 with keys
        // pressed meanwhile, paused by the pad, and paused again to change the rules.
        Hands hands(window, &pad, 20261213);
        window.ChooseStart();
        const auto steps = [&](int tick) {
            if (tick == 25) {
                PressF9(window);
                QVERIFY(Paused(window));
                hands.MoveKeys();
                window.Form().tmrJoystickTimer();
                PressF9(window);
                QVERIFY(!Paused(window));
            } else if (tick == 50) {
                pad.Button(kPadPauseButton, true);
                window.Form().tmrJoystickTimer();
                QVERIFY(Paused(window));
                pad.Button(kPadPauseButton, false);
                hands.MoveKeys();
                window.Form().tmrJoystickTimer();
                pad.Button(kPadPauseButton, true);
                window.Form().tmrJoystickTimer();
                pad.Button(kPadPauseButton, false);
                QVERIFY(!Paused(window));
            } else if (tick == 75) {
                hands.LetGo();
                PressF9(window);
                QVERIFY(Paused(window));
                WhenModalOpens([](QWidget* modal) {
                    auto* dialog = static_cast<TfrmHandicap*>(modal);
                    dialog->speedSlider2P->setValue(30);
                    dialog->attackSlider1P->setValue(5);
                    dialog->chkSousai->setChecked(!dialog->chkSousai->isChecked());
                    dialog->btnOK->click();
                });
                window.Commands().EditRules();
                QCOMPARE(window.Form().Game().board2P.pair.twoPlayerSpeed, 30);
                QVERIFY(ActivateAgain(window));
                PressF9(window);
                QVERIFY(!Paused(window));
            }
        };
        const int twoPlayerTicks = PlayToTheEnd(window, hands, steps);
        QCOMPARE(finished.replays.size(), std::size_t(1));
        const int winner = window.Form().Game().board1P.wins == 1 ? 1 : 2;

        // Between matches: the other rule set, another starting level, another item
        // frequency for one player; then one player.
        WhenModalOpens([](QWidget* modal) {
            auto* dialog = static_cast<TfrmHandicap*>(modal);
            dialog->rdgEraseButtons->button(1)->click();
            dialog->rdg1PdiffButtons->button(2)->click();
            dialog->itemSliderSingle->setValue(3);
            dialog->speedSlider1P->setValue(20);
            dialog->btnOK->click();
        });
        window.Commands().EditRules();
        QCOMPARE(int(window.Records().options.EraseMode), 1);
        QCOMPARE(int(window.Records().options.Diff1P), 3);
        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            window.Menu().mnuOnePlayer->trigger();
        }
        QCOMPARE(int(window.Records().options.Players), 1);

        // One player, to a high-score entry with a name typed.
        QVERIFY(Activate(window));
        WhenModalOpens([](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmHighScore*>(modal);
            if (dialog == nullptr) {
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            QTest::keyClicks(dialog->nameBox, QStringLiteral("Ada"));
            QTest::keyClick(dialog->nameBox, Qt::Key_Return);
        });
        window.ChooseStart();
        const int onePlayerTicks = PlayToTheEnd(window, hands);
        QCOMPARE(finished.replays.size(), std::size_t(2));
        const shighScore& entered = window.Records().match.highScores[1][0];
        QCOMPARE(entered.Name, std::string("Ada"));

        // Each file is in the folder, says what its match was, and replays to the
        // window's state.
        QTRY_COMPARE(finished.saved.size(), qsizetype(2));
        QDir folder(data.Replays());
        QCOMPARE(folder.entryList({QStringLiteral("*.vzreplay")}, QDir::Files).size(), qsizetype(2));
        struct Expected {
            int players, rules, ticks, winner;
            bool highScore;
        };
        const Expected expected[] = {{2, 0, twoPlayerTicks, winner, false}, {1, 1, onePlayerTicks, 0, true}};
        for (std::size_t match = 0; match < 2; ++match) {
            const QString& path = finished.saved[qsizetype(match)];
            QCOMPARE(QFileInfo(path).absolutePath(), folder.absolutePath());
            std::string text;
            QString error;
            QVERIFY2(ReplayLibrary::ReadFile(path, text, error), qPrintable(error));
            QCOMPARE(text, finished.replays[match].text);

            std::string reason;
            const std::optional<ReplayHeader> header = ReadReplayHeader(text, reason);
            QVERIFY2(header, reason.c_str());
            const Expected& e = expected[match];
            QCOMPARE(header->players, e.players);
            QCOMPARE(header->rules, e.rules);
            QCOMPARE(header->opponent, 0);
            QVERIFY(header->ending == ReplayHeader::Ending::GameOver);
            QCOMPARE(header->ticks, std::int64_t(e.ticks));
            QCOMPARE(header->winner, e.winner);
            QCOMPARE(header->highScore, e.highScore);
            QVERIFY(!header->program.empty());
            const QDateTime date = QDateTime::fromString(QString::fromStdString(header->date), Qt::ISODate);
            QVERIFY2(date.isValid() && qAbs(date.secsTo(QDateTime::currentDateTime())) < 600, header->date.c_str());
            if (e.players == 1) {
                QCOMPARE(header->score, entered.Score);
                QCOMPARE(header->level, entered.Level);
            }

            const std::string replayed = GameStateOf(ReplayedState(text));
            const std::string played = GameStateOf(finished.states[match]);
            QVERIFY2(StateDifference(replayed, played).empty(),
                     qPrintable(QStringLiteral("match %1:\n").arg(match + 1) +
                                QString::fromStdString(StateDifference(replayed, played))));
        }

        // The first match really holds what the test did: both players' keys, the
        // three pauses, the rules changed in its middle.
        const std::string& first = finished.replays[0].text;
        QCOMPARE(CountLines(first, "pause"), 6);
        QVERIFY(RequestsSlotOf(first, 0) && RequestsSlotOf(first, 1));
        QCOMPARE(CountLines(first, "speed 1 30"), 1);
        QCOMPARE(CountLines(first, "set Attack1P 5"), 1);
        QCOMPARE(CountLines(finished.replays[1].text, "name Ada"), 1);
    }

    // Watching a saved match shows the boards the match showed after each tick, and
    // afterwards the window (here paused in a one-player match) is as it was.
    void watchingDrawsTheMatchTickForTickAndGivesTheWindowBack()
    {
        OwnDataFolder data;
        FinishedMatches finished;
        TfrmMain window(SessionSettings());
        finished.Follow(window);
        QVERIFY(Activate(window));

        Hands hands(window, nullptr, 4242);
        std::vector<QByteArray> played;
        window.ChooseStart();
        PlayToTheEnd(
            window, hands,
            [&](int tick) {
                if (tick == 20) {
                    PressF9(window);
                    PressF9(window);
                }
            },
            [&] { played.push_back(BoardsShown(window.Canvas())); });
        QTRY_COMPARE(finished.saved.size(), qsizetype(1));

        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            window.Menu().mnuOnePlayer->trigger();
        }
        QVERIFY(Activate(window));
        window.ChooseStart();
        for (int tick = 0; tick < 30; ++tick)
            hands.PlayTick();
        hands.LetGo();
        PressF9(window);
        QVERIFY(Paused(window));
        QVERIFY(window.Menu().mnuReplay->isEnabled());
        const WindowLook before = LookOf(window);

        std::vector<QByteArray> watched;
        window.Watch().onTick = [&] { watched.push_back(BoardsShown(window.Canvas())); };
        QVERIFY(window.WatchReplayFile(finished.saved[0]));
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ"));
        QVERIFY(!window.Menu().mnuStart->isEnabled());
        auto* replayTimer = window.Watch().findChild<QTimer*>(QStringLiteral("tmrReplay"));
        QVERIFY(replayTimer != nullptr);
        for (int step = 0; step < kTickLimit && StepReplay(*replayTimer);)
            ++step;
        QCOMPARE(window.Watch().TicksShown(), std::int64_t(played.size()));
        const QString difference = FirstDifferentTick(watched, played);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // The last picture stays a moment, then the window is taken back.
        QVERIFY(window.Watch().Watching());
        QTRY_VERIFY_WITH_TIMEOUT(!window.Watch().Watching(), ReplayWatch::kLingerMilliseconds + 3000);
        CompareLooks(LookOf(window), before);
        if (QTest::currentTestFailed())
            return;

        // The live match goes on from where it stood.
        PressF9(window);
        QVERIFY(!Paused(window));
        QVERIFY(hands.PlayTick());
    }

    // Against the computer: its presses are in the file as plain key slots, so the
    // runner replays the match without any computer, to the same end.
    void aMatchAgainstTheComputerReplaysWithoutIt()
    {
        OwnDataFolder data;
        FinishedMatches finished;
        TfrmMain window(SessionSettings());
        finished.Follow(window);
        window.ChooseOpponent(3);
        window.ChooseStart();
        QVERIFY(window.Opponent().ComputerPlays());
        Hands hands(window, nullptr, 99);
        PlayToTheEnd(window, hands);
        QCOMPARE(finished.replays.size(), std::size_t(1));

        const MatchRecorder::Replay& replay = finished.replays[0];
        QCOMPARE(replay.header.opponent, 3);
        QVERIFY(replay.header.ending == ReplayHeader::Ending::GameOver);
        QVERIFY(RequestsSlotOf(replay.text, 1));
        QVERIFY(replay.text.find("\ncpu") == std::string::npos);
        const std::string replayed = GameStateOf(ReplayedState(replay.text));
        const std::string played = GameStateOf(finished.states[0]);
        QVERIFY2(StateDifference(replayed, played).empty(), StateDifference(replayed, played).c_str());
    }
};

QTEST_MAIN(ReplayProofTest)
#include "ReplayProofTest.moc"
