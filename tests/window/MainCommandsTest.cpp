// The menu commands through the real main window: dialogs with the game timers held,
// help beside a running match, the exit that saves, and the name of a new high score.
#include <csignal>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "../dialogs/DialogTestSupport.h"
#include "dialogs/HelpWindow.h"
#include "app/ProgramEntry.h"
#include "window/TfrmMain.h"
#include "window/MainWindowCommands.h"
#include "dialogs/TfrmAbout.h"
#include "dialogs/TfrmHandicap.h"
#include "dialogs/TfrmHighScore.h"
#include "dialogs/TfrmKeyCustom.h"

namespace {

bool Activate(TfrmMain& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

struct TimerStates {
    bool main;
    bool joystick;
    bool operator==(const TimerStates&) const = default;
};

TimerStates Timers(const TfrmMain& window)
{
    return {window.TimerEnabled(Timer::Main), window.TimerEnabled(Timer::Joystick)};
}

char* toString(const TimerStates& states)
{
    return QTest::toString(QStringLiteral("main %1, joystick %2").arg(states.main).arg(states.joystick));
}

// A match that is running: the opening is over, the pair falls.
void StartMatch(TfrmMain& window)
{
    window.Form().ChooseStart();
    window.Form().Game().isStarting = false;
}

// Ends the application's event loop with a failure status if it still runs after five
// seconds (a run that does not end); only while the object lives.
class RunLimit {
public:
    RunLimit()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        timer_.start(5000);
    }

private:
    QTimer timer_;
};

}  // namespace

class MainCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CloseHelp(); }

    // F4 during a running match: the match stands still while the settings dialog is
    // open and runs on afterwards with the new rule set.
    void settingsDialogHoldsARunningMatch()
    {
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        QCOMPARE(Timers(window), (TimerStates{true, true}));
        TimerStates during{true, true};
        QString title;
        WhenModalOpens([&](QWidget* modal) {
            during = Timers(window);
            title = modal->windowTitle();
            auto* dialog = static_cast<TfrmHandicap*>(modal);
            dialog->rdgEraseButtons->button(1)->click();
            dialog->speedSlider2P->setValue(20);
            dialog->btnOK->click();
        });
        QTest::keyClick(&window, Qt::Key_F4);
        QCOMPARE(title, QStringLiteral("ルール設定"));
        QCOMPARE(during, (TimerStates{false, false}));
        QCOMPARE(Timers(window), (TimerStates{true, true}));
        QCOMPARE(window.Records().options.EraseMode, 1);
        QCOMPARE(window.Form().Game().board2P.pair.twoPlayerSpeed, 20);

        // The same dialog serves every showing.
        TfrmHandicap* first = window.Commands().Handicap();
        QVERIFY(first != nullptr);
        WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F4);
        QCOMPARE(window.Commands().Handicap(), first);
        QCOMPARE(window.findChildren<TfrmHandicap*>().size(), 1);
    }

    // Each player's fall-speed slider sets the two-player speed of that player's own
    // pair, and the dialog opens with each pair's speed on its own slider.
    void eachSpeedSliderReachesItsOwnBoard_data()
    {
        QTest::addColumn<int>("player");
        QTest::newRow("player 1") << 0;
        QTest::newRow("player 2") << 1;
    }
    void eachSpeedSliderReachesItsOwnBoard()
    {
        QFETCH(int, player);
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        GameManager& game = window.Form().Game();
        game.board1P.pair.twoPlayerSpeed = 6;
        game.board2P.pair.twoPlayerSpeed = 8;
        int shown[2] = {0, 0};
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHandicap*>(modal);
            shown[0] = dialog->speedSlider1P->value();
            shown[1] = dialog->speedSlider2P->value();
            (player == 0 ? dialog->speedSlider1P : dialog->speedSlider2P)->setValue(44);
            dialog->btnOK->click();
        });
        window.Commands().EditRules();
        QCOMPARE(shown[0], 6);
        QCOMPARE(shown[1], 8);
        QCOMPARE(game.board1P.pair.twoPlayerSpeed, player == 0 ? 44 : 6);
        QCOMPARE(game.board2P.pair.twoPlayerSpeed, player == 1 ? 44 : 8);
    }

    // A dialog opened during a pause leaves the match paused and the joystick timer off
    // until the next start; F9 still resumes.
    void highScoresDuringAPause()
    {
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(Timers(window), (TimerStates{false, true}));
        TimerStates during{true, true};
        WhenModalOpens([&](QWidget* modal) {
            during = Timers(window);
            QVERIFY(qobject_cast<TfrmHighScore*>(modal) != nullptr);
            QTest::keyClick(modal, Qt::Key_Space);
        });
        window.Menu().mnuHighScore->trigger();
        QCOMPARE(during, (TimerStates{false, false}));
        QCOMPARE(Timers(window), (TimerStates{false, false}));
        QVERIFY(window.findChildren<TfrmHighScore*>().isEmpty());
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(Timers(window), (TimerStates{true, false}));
    }

    // The about box gives the timers back while it still exists, then goes.
    void aboutBoxHoldsTheTimers_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("running match") << true;
        QTest::newRow("no match") << false;
    }

    void aboutBoxHoldsTheTimers()
    {
        QFETCH(bool, running);
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        if (running)
            StartMatch(window);
        QString titleLine;
        TimerStates during{true, true};
        TimerStates atDestruction{!running, !running};
        WhenModalOpens([&](QWidget* modal) {
            auto* about = qobject_cast<TfrmAbout*>(modal);
            QVERIFY(about != nullptr);
            titleLine = about->titleLabel->text();
            during = Timers(window);
            QObject::connect(about, &QObject::destroyed, &window, [&] { atDestruction = Timers(window); });
            about->okButton->click();
        });
        window.Menu().mnuAbout->trigger();
        QCOMPARE(titleLine, QStringLiteral("Vododidi! Ver 2.52F"));
        QCOMPARE(during, (TimerStates{false, false}));
        QCOMPARE(atDestruction, (TimerStates{running, running}));
        QCOMPARE(Timers(window), (TimerStates{running, running}));
        QVERIFY(window.findChildren<TfrmAbout*>().isEmpty());
    }

    // F1 opens the help next to the match, which goes on.
    void helpLeavesTheMatchRunning()
    {
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        QTest::keyClick(&window, Qt::Key_F1);
        HelpWindow* help = OpenHelpWindow();
        QVERIFY(help != nullptr);
        QCOMPARE(help->CurrentPage(), QUrl("qrc:/help/index.html"));
        QVERIFY(help->parentWidget() == nullptr);
        QCOMPARE(Timers(window), (TimerStates{true, true}));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // 終了 with the help open ends the run: the help goes with the main window, and the
    // program's event loop ends as for any exit.
    void exitWithTheHelpOpenEndsTheRun_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+X") << 0;
        QTest::newRow("menu entry") << 1;
        QTest::newRow("close box") << 2;
    }

    void exitWithTheHelpOpenEndsTheRun()
    {
        QFETCH(int, way);
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        QTest::keyClick(&window, Qt::Key_F1);
        QVERIFY(OpenHelpWindow() != nullptr && OpenHelpWindow()->isVisible());
        QTimer::singleShot(0, &window, [&window, way] {
            QVERIFY(Activate(window));
            switch (way) {
            case 0: QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier); break;
            case 1: window.Menu().mnuExit->trigger(); break;
            default: window.close(); break;
            }
        });
        const RunLimit limit;
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window.isVisible());
        QVERIFY(OpenHelpWindow() == nullptr);
        QVERIFY(temp.Exists());
    }

    // A termination signal (logout, kill, Ctrl+C) while a dialog is open ends the run as
    // 終了 does: the dialog ends unanswered, the settings are written, the status is 0.
    void aSignalDuringADialogEndsTheRunAsAClose()
    {
        TempSettings temp;
        temp.Store({{"Vozerore2/SelectBGM", "0"}});
        QTimer::singleShot(0, [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("frmMain"))
                    static_cast<TfrmMain*>(window)->Menu().mnuHandicap->trigger();
        });
        QString dialog;
        WhenModalOpens([&dialog](QWidget* modal) {
            dialog = modal->windowTitle();
            ::raise(SIGTERM);
        });
        const RunLimit limit;
        QCOMPARE(RunGame(), 0);
        QCOMPARE(dialog, QStringLiteral("ルール設定"));
        QCOMPARE(temp.Values().value("Vozerore2/Players"), QStringLiteral("2"));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // After a dialog of the menu closes, the main window has the keyboard again: its
    // F-keys work at once (also where no window manager gives the focus back).
    void theWindowTakesKeysAgainAfterADialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("high scores") << "mnuHighScore";
        QTest::newRow("rules settings") << "mnuHandicap";
        QTest::newRow("controls") << "mnuKeycustom";
        QTest::newRow("about box") << "mnuAbout";
    }

    void theWindowTakesKeysAgainAfterADialog()
    {
        QFETCH(QString, entry);
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        bool opened = false;
        WhenModalOpens([&opened](QWidget* modal) {
            opened = QTest::qWaitForWindowActive(modal);
            static_cast<QDialog*>(modal)->reject();
        });
        window.findChild<QAction*>(entry)->trigger();
        QVERIFY(opened);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 1000);
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(window.Menu().mnuPause->isChecked());
    }

    // The controls dialog's OK writes the keys to the settings file at once.
    void controlsDialogWritesTheKeysAtOnce()
    {
        TempSettings temp;
        TfrmMain window;
        QVERIFY(Activate(window));
        WhenModalOpens([](QWidget* modal) {
            auto* dialog = static_cast<TfrmKeyCustom*>(modal);
            dialog->keyLists[0]->setCurrentIndex(0);  // Space for player 1's left
            dialog->btnOK->click();
        });
        window.Menu().mnuKeycustom->trigger();
        QCOMPARE(window.Records().keys.keyCode[0], 0x20);
        const QMap<QString, QString> stored = temp.Values();
        QCOMPARE(stored.value("Vozerore2/key/1Pkey0"), QStringLiteral("0"));
        QCOMPARE(stored.value("Vozerore2/key/1PTemplete"), QStringLiteral("0"));
        QVERIFY2(!stored.contains("Vozerore2/Players"), "the rest waits for the exit");
    }

    // Ctrl+X during a match ends the program and writes the settings.
    void exitSavesTheSettings()
    {
        TempSettings temp;
        temp.Store({{"Vozerore2/Players", "1"}, {"Vozerore2/HighScore1/Name1", "Kept"}});
        TfrmMain window;
        QCOMPARE(window.Records().options.Players, 1);
        QVERIFY(Activate(window));
        StartMatch(window);
        window.Records().options.Attack2P = 5;
        window.Records().match.highScores[1][4].Name = "New";
        window.Records().keys.joystick[1].pauseButton = 7;
        const QByteArray before = temp.Bytes();
        QTest::qWait(20);
        QCOMPARE(temp.Bytes(), before);

        QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        const QMap<QString, QString> stored = temp.Values();
        QCOMPARE(stored.value("Vozerore2/Players"), QStringLiteral("1"));
        QCOMPARE(stored.value("Vozerore2/Attack2P"), QStringLiteral("5"));
        QCOMPARE(stored.value("Vozerore2/HighScore1/Name1"), QStringLiteral("Kept"));
        QCOMPARE(stored.value("Vozerore2/HighScore2/Name5"), QStringLiteral("New"));
        QCOMPARE(stored.value("Vozerore2/Joy/2PPause"), QStringLiteral("7"));
    }

    // The end of a one-player game whose score enters the table asks for the name.
    void onePlayerGameEndsInAHighScoreEntry()
    {
        TempSettings temp;
        temp.Store({{"Vozerore2/Players", "1"}});
        TfrmMain window;
        QVERIFY(Activate(window));
        StartMatch(window);
        GameManager& game = window.Form().Game();
        game.board1P.score = 8500;
        game.board1P.gameOver = true;
        bool entry = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            entry = dialog->nameBox->isVisible() && dialog->entryTable == 0;
            TypeText(dialog->nameBox, QStringLiteral("ぺんた"));
            QTest::keyClick(dialog->nameBox, Qt::Key_Return);
        });
        for (int tick = 0; tick < 12 && window.Menu().mnuPause->isEnabled(); ++tick)
            window.Form().MainTimer();
        QVERIFY(entry);
        const shighScore& third = window.Records().match.highScores[0][2];
        QCOMPARE(third.Score, 8500);
        QCOMPARE(QString::fromStdString(third.Name), QStringLiteral("ぺんた"));
        QCOMPARE(window.Records().match.highScores[0][3].Score, 8000);
        QCOMPARE(Timers(window), (TimerStates{false, false}));
        QVERIFY(!window.Menu().mnuPause->isEnabled());
        // The window has the keyboard again: F2 starts the next game at once.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 1000);
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(window.Menu().mnuPause->isEnabled());
    }
};

QTEST_MAIN(MainCommandsTest)
#include "MainCommandsTest.moc"
