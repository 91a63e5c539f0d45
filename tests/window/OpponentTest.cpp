// The computer opponent in the window: the "対戦相手(&V)" entries, the choice kept in
// the settings, the computer on the right board of a two-player match (player 2's keys
// and joystick ignored meanwhile), and a new choice waiting for the next start.
#include <array>
#include <memory>
#include <optional>

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "WindowTestSupport.h"
#include "rules/GameManager.h"
#include "shell/Joystick.h"
#include "window/OpponentSeat.h"
#include "window/ReplayKeeper.h"
#include "shell/MatchRecorder.h"

namespace {

// The stored "Opponent" text, or nothing when there is none.
std::optional<std::string> StoredOpponent(MemoryIniFile& store)
{
    std::string text;
    if (!store.ReadText(kSection, "Opponent", text))
        return std::nullopt;
    return text;
}

std::array<QAction*, 5> OpponentEntries(const MainMenu& m)
{
    return {m.mnuOpponent0, m.mnuOpponent1, m.mnuOpponent2, m.mnuOpponent3, m.mnuOpponent4};
}

// Player 2's six keys, bound to A … F (player 1's to G … L), as Qt keys.
constexpr std::array<int, 6> kPlayer2Keys = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D, Qt::Key_E, Qt::Key_F};

void BindLetterKeys(TfrmMain& window)
{
    auto& codes = window.Records().keys.keyCode;
    for (std::size_t slot = 0; slot < codes.size(); ++slot)
        codes[slot] = 'G' + static_cast<int>(slot % 6) - (slot < 6 ? 0 : 6);
}

void HoldPlayer2Keys(TfrmMain& window)
{
    for (const int key : kPlayer2Keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
    }
}

// What a board shows at rest, with its score and the cells it removed.
struct BoardState {
    CellGrid cells;
    std::int32_t score = 0;
    std::int32_t removed = 0;
    bool operator==(const BoardState&) const = default;
};

BoardState StateOf(const GameField& board) { return {board.cells, board.score, board.removed}; }

// Ticks the window's game timer as the window does, while the match runs.
void Tick(TfrmMain& window, int ticks)
{
    for (int tick = 0; tick < ticks && window.TimerEnabled(Timer::Main); ++tick)
        window.tmrMainTimer();
}

// A two-player match from the start, `ticks` long: the opponent chosen before the start,
// player 2's keys held all through or not; the right board at the end.
BoardState RightBoardAfter(int opponent, bool holdPlayer2Keys, int ticks)
{
    TfrmMain window(SettingsFor(2));
    BindLetterKeys(window);
    window.ChooseOpponent(opponent);
    window.ChooseStart();
    if (holdPlayer2Keys)
        HoldPlayer2Keys(window);
    Tick(window, ticks);
    return StateOf(window.Form().Game().board2P);
}

constexpr int kMatchTicks = 250;

// Joysticks on devices 0 and 1, each pushed to the left with button 1 down.
class TwoJoysticks final : public JoystickDriver {
public:
    bool GetCaps(int device, JoystickCaps& caps) override
    {
        caps = {0, 100, 0, 100};
        return device == 0 || device == 1;
    }
    bool GetPosition(int device, JoystickPosition& position) override
    {
        position = {0, 50, 1};
        return device == 0 || device == 1;
    }
};

}  // namespace

class OpponentTest : public QObject {
    Q_OBJECT

private slots:
    void menuEntries()
    {
        TfrmMain window(SettingsFor(2));
        const MainMenu& m = window.Menu();
        QCOMPARE(m.mnuOpponent->title(), QStringLiteral("対戦相手(&V)"));
        QVERIFY(m.mnuOption->actions().contains(m.mnuOpponent->menuAction()));
        const char* captions[] = {"人間(&H)", "コンピュータ: よわい(&1)", "コンピュータ: ふつう(&2)",
                                  "コンピュータ: つよい(&3)", "コンピュータ: さいきょう(&4)"};
        const auto entries = OpponentEntries(m);
        QCOMPARE(m.mnuOpponent->actions().size(), int(entries.size()));
        for (int level = 0; level < int(entries.size()); ++level) {
            const QAction* entry = entries[std::size_t(level)];
            QCOMPARE(entry->text(), QString::fromUtf8(captions[level]));
            QCOMPARE(entry->data().toInt(), level);
            QVERIFY(entry->isCheckable());
            QCOMPARE(entry->isChecked(), level == 0);  // a person by default
            QVERIFY(entry->actionGroup() != nullptr && entry->actionGroup() == m.mnuOpponent0->actionGroup());
        }
        // Choosing moves the radio mark, also through the menu.
        m.mnuOpponent3->trigger();
        for (int level = 0; level < int(entries.size()); ++level)
            QCOMPARE(entries[std::size_t(level)]->isChecked(), level == 3);
        QCOMPARE(window.Opponent().Chosen(), 3);
    }

    // The text stored before, the entry chosen in the run (-1: none), the entry marked
    // at the start and the text stored after the exit.
    void storedValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("markedAtStart");
        QTest::addColumn<QString>("storedAfter");  // "-" for none

        QTest::newRow("none, never chosen: nothing written") << "" << -1 << 0 << "-";
        QTest::newRow("none, strongest chosen") << "" << 4 << 0 << "4";
        QTest::newRow("none, person chosen") << "" << 0 << 0 << "0";
        QTest::newRow("weak stored, kept") << "1" << -1 << 1 << "1";
        QTest::newRow("strong stored, person chosen") << "3" << 0 << 3 << "0";
        QTest::newRow("too large: a person, text kept") << "5" << -1 << 0 << "5";
        QTest::newRow("negative: a person, text kept") << "-1" << -1 << 0 << "-1";
        QTest::newRow("not a number: a person, text kept") << "abc" << -1 << 0 << "abc";
        QTest::newRow("not a number, normal chosen") << "abc" << 2 << 0 << "2";
    }

    void storedValue()
    {
        QFETCH(QString, stored);
        QFETCH(int, chosen);
        QFETCH(int, markedAtStart);
        QFETCH(QString, storedAfter);
        MemoryIniFile store;
        store.WriteInteger(kSection, "Players", 2);
        store.WriteInteger(kSection, "SelectBGM", 0);
        if (!stored.isEmpty())
            store.WriteText(kSection, "Opponent", stored.toStdString());
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            const auto entries = OpponentEntries(window.Menu());
            for (int level = 0; level < int(entries.size()); ++level)
                QCOMPARE(entries[std::size_t(level)]->isChecked(), level == markedAtStart);
            QCOMPARE(window.Opponent().Chosen(), markedAtStart);
            if (chosen >= 0)
                entries[std::size_t(chosen)]->trigger();
        }
        const std::optional<std::string> after = StoredOpponent(store);
        QCOMPARE(after ? QString::fromStdString(*after) : QStringLiteral("-"), storedAfter);
        // What was written reads back as the choice.
        if (chosen >= 0) {
            TfrmMain again(std::make_unique<SharedSettings>(store));
            QCOMPARE(again.Opponent().Chosen(), chosen);
            QVERIFY(OpponentEntries(again.Menu())[std::size_t(chosen)]->isChecked());
        }
    }

    // With the computer on the right board, holding player 2's keys changes nothing, and
    // the right board fills without any input; for a person those keys play.
    void computerPlaysTheRightBoard()
    {
        const BoardState idlePerson = RightBoardAfter(0, false, kMatchTicks);
        const BoardState playingPerson = RightBoardAfter(0, true, kMatchTicks);
        QVERIFY(playingPerson != idlePerson);  // the held keys do play for a person

        for (const int level : {1, 4}) {
            const BoardState computer = RightBoardAfter(level, false, kMatchTicks);
            QVERIFY2(computer != idlePerson, "the computer moves its pieces");
            QVERIFY2(RightBoardAfter(level, true, kMatchTicks) == computer, "player 2's keys are ignored");
        }
    }

    void seatsAtEachStart()
    {
        TfrmMain window(SettingsFor(2));
        OpponentSeat& opponent = window.Opponent();
        window.ChooseOpponent(4);
        QVERIFY(!opponent.ComputerPlays());  // not before a start
        window.ChooseStart();
        QVERIFY(opponent.ComputerPlays());
        {
            // A start declined during the match keeps the seats.
            QVERIFY(Activate(window));
            window.ChooseOpponent(0);
            MessageBoxAnswerer answer(QMessageBox::No);
            window.ChooseStart();
            QCOMPARE(answer.Count(), 1);
            QVERIFY(opponent.ComputerPlays());
        }
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.ChooseStart();
            QCOMPARE(answer.Count(), 1);
            QVERIFY(!opponent.ComputerPlays());
        }
        // One-player games are the person's whatever is chosen.
        window.ChooseOpponent(2);
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.Form().ChoosePlayers(1);
        }
        window.ChooseStart();
        QVERIFY(!opponent.ComputerPlays());
    }

    // Choosing the computer during a (paused) match asks nothing and changes nothing of
    // that match: it plays on exactly as a match where no choice was made.
    void choiceWaitsForTheNextStart()
    {
        const BoardState untouched = RightBoardAfter(0, false, kMatchTicks);

        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        BindLetterKeys(window);
        window.ChooseStart();
        Tick(window, 40);
        QTest::keyClick(&window, Qt::Key_F9);
        {
            MessageBoxAnswerer answer(QMessageBox::No);
            window.Menu().mnuOpponent4->trigger();
            QCOMPARE(answer.Count(), 0);
        }
        QVERIFY(window.Menu().mnuOpponent4->isChecked());
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(!window.Opponent().ComputerPlays());
        Tick(window, kMatchTicks - 40);
        QVERIFY(StateOf(window.Form().Game().board2P) == untouched);
    }

    // The caption names the computer while it plays the right board of a two-player
    // match, with the strength as the menu words it; a pause still shows after it.
    void captionNamesTheComputer_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("opponent");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("pausedCaption");  // after F9, when started
        const QString title = QStringLiteral("Vozerore! 2");
        QTest::newRow("strongest") << 2 << 4 << true << title + " - vs コンピュータ (さいきょう)"
                                   << title + " - vs コンピュータ (さいきょう) - Pause";
        QTest::newRow("weak") << 2 << 1 << true << title + " - vs コンピュータ (よわい)"
                              << title + " - vs コンピュータ (よわい) - Pause";
        QTest::newRow("a person") << 2 << 0 << true << title << title + " - Pause";
        QTest::newRow("one player") << 1 << 3 << true << title << title + " - Pause";
        QTest::newRow("chosen, not started yet") << 2 << 2 << false << title << QString();
    }

    void captionNamesTheComputer()
    {
        QFETCH(int, players);
        QFETCH(int, opponent);
        QFETCH(bool, started);
        QFETCH(QString, caption);
        QFETCH(QString, pausedCaption);
        TfrmMain window(SettingsFor(players));
        QVERIFY(Activate(window));
        window.ChooseOpponent(opponent);
        if (started)
            QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(window.windowTitle(), caption);
        if (!started)
            return;
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(window.windowTitle(), pausedCaption);
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(window.windowTitle(), caption);
    }

    // The computer is named until someone else takes its seat: a new choice waits for
    // the next start, a change to one player leaves the seat at once.
    void captionFollowsTheSeat()
    {
        const QString title = QStringLiteral("Vozerore! 2");
        TfrmMain window(SettingsFor(2));
        window.ChooseOpponent(3);
        window.ChooseStart();
        window.ChooseOpponent(0);
        QCOMPARE(window.windowTitle(), title + " - vs コンピュータ (つよい)");
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.ChooseStart();
            QCOMPARE(answer.Count(), 1);
        }
        QCOMPARE(window.windowTitle(), title);

        window.ChooseOpponent(2);
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.ChooseStart();
            QCOMPARE(answer.Count(), 1);
        }
        {
            MessageBoxAnswerer answer(QMessageBox::No);
            window.ChoosePlayers(1);
        }
        QCOMPARE(window.windowTitle(), title + " - vs コンピュータ (ふつう)");
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.ChoosePlayers(1);
            QCOMPARE(answer.Count(), 1);
        }
        QCOMPARE(window.windowTitle(), title);
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            window.ChoosePlayers(2);
        }
        QCOMPARE(window.windowTitle(), title);  // two players again, nobody seated yet
    }

    // Wins against one opponent are not wins against another: a different choice puts
    // both counts back to 0, at once when no match is being played, else once the match
    // is left (its replay keeps the wins it was played with).
    void aNewOpponentStartsTheWinsAgain_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<bool>("duringMatch");
        QTest::addColumn<bool>("startsAgain");
        QTest::newRow("person to computer") << 0 << QList<int>{2} << false << true;
        QTest::newRow("one strength to another") << 1 << QList<int>{4} << false << true;
        QTest::newRow("computer to person") << 3 << QList<int>{0} << false << true;
        QTest::newRow("the same again") << 2 << QList<int>{2} << false << false;
        QTest::newRow("away and back") << 0 << QList<int>{3, 0} << false << true;
        QTest::newRow("during a match") << 0 << QList<int>{4} << true << true;
        QTest::newRow("during a match, away and back") << 1 << QList<int>{2, 1} << true << false;
    }

    void aNewOpponentStartsTheWinsAgain()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, choices);
        QFETCH(bool, duringMatch);
        QFETCH(bool, startsAgain);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        window.ChooseOpponent(before);
        GameManager& game = window.Form().Game();
        game.board1P.wins = 3;
        game.board2P.wins = 5;
        if (duringMatch) {
            QTest::keyClick(&window, Qt::Key_F2);
            Tick(window, 10);
        }
        for (const int level : choices)
            window.ChooseOpponent(level);
        QCoreApplication::processEvents();
        const auto winLabel = [&window](const char* name) {
            return window.findChild<QLabel*>(QLatin1String(name))->text();
        };
        if (duringMatch) {
            // The match goes on with its wins; leaving it starts them again.
            QCOMPARE(game.board1P.wins, 3);
            QCOMPARE(game.board2P.wins, 5);
            MessageBoxAnswerer answer(QMessageBox::Yes);
            QTest::keyClick(&window, Qt::Key_F2);
            QCOMPARE(answer.Count(), 1);
            QCoreApplication::processEvents();
        }
        QCOMPARE(game.board1P.wins, startsAgain ? 0 : 3);
        QCOMPARE(game.board2P.wins, startsAgain ? 0 : 5);
        if (startsAgain) {
            QCOMPARE(winLabel("lblWin1"), QStringLiteral("0"));
            QCOMPARE(winLabel("lblWin2"), QStringLiteral("0"));
        }
    }

    // A match played to its end against the old opponent counts its win, and the count
    // then starts again for the new one.
    void winsStartAgainWhenTheMatchIsOver()
    {
        TfrmMain window(SettingsFor(2));
        window.ChooseOpponent(4);
        window.ChooseStart();
        window.ChooseOpponent(1);
        GameManager& game = window.Form().Game();
        int ticks = 0;
        for (; window.Menu().mnuPause->isEnabled() && ticks < 20000; ++ticks)
            window.tmrMainTimer();
        QVERIFY2(!window.Menu().mnuPause->isEnabled(), "the match ended");
        QCOMPARE(game.board1P.wins + game.board2P.wins, 1);  // counted against the strongest
        QVERIFY(!window.Replays().Recorder().Recording());
        QCoreApplication::processEvents();
        QCOMPARE(game.board1P.wins + game.board2P.wins, 0);
    }

    // Player 2's joystick reads as unplugged only while the computer holds the right
    // board; player 1's always answers, and so does the calibration.
    void player2JoystickIgnored()
    {
        TwoJoysticks sticks;
        NoKeys keys;
        OpponentSeat seat(keys, sticks);
        JoystickDriver& driver = seat.Joysticks();
        JoystickPosition position;
        JoystickCaps caps;
        const auto answers = [&](int device) { return driver.GetPosition(device, position); };

        QVERIFY(answers(0) && answers(1));
        seat.Choose(3);
        QVERIFY(answers(0) && answers(1));  // not before a start
        seat.TakeSeats(2);
        QVERIFY(answers(0));
        QVERIFY(!answers(1));
        QVERIFY(driver.GetCaps(1, caps));
        seat.TakeSeats(1);
        QVERIFY(answers(0) && answers(1));
        seat.Choose(0);
        seat.TakeSeats(2);
        QVERIFY(answers(0) && answers(1));
    }
};

QTEST_MAIN(OpponentTest)
#include "OpponentTest.moc"
