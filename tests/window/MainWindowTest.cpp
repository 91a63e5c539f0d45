// The main window as a player meets it: its start-up state, the menu bar, the game
// commands with their confirmations, the sound switch and the exit.
#include <QAction>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "WindowTestSupport.h"
#include "window/MainWindowCommands.h"
#include "qt/QtBoardCanvas.h"

namespace {

// Looks up a child widget by object name. Callers use the result directly, so every name passed
// here must belong to a child of the window.
QWidget* Control(TfrmMain& window, const char* name) { return window.findChild<QWidget*>(QLatin1String(name)); }

QString LabelText(TfrmMain& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(QLatin1String(name));
    // An absent label yields the text "<missing>", so a wrong name fails the comparison with a
    // readable value instead of dereferencing null.
    return label == nullptr ? QStringLiteral("<missing>") : label->text();
}

// Settings whose "Players" writes are counted; the values outlive the window.
class CountingSettings final : public IniFile {
public:
    // Keeps a reference to the caller's counter, so that int must outlive these settings. It seeds
    // "SelectBGM" to 0 in the store, which is why the menu test finds the no-music entry marked.
    explicit CountingSettings(int& playersWrites) : playersWrites_(playersWrites)
    {
        store_.WriteInteger(kSection, "SelectBGM", 0);  // no music
    }
    // Reads come straight from the in-memory store, so they return whatever was seeded or written
    // earlier.
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override
    {
        return store_.ReadText(section, name, text);
    }
    // Every write still reaches the store. Only writes of "Players" in kSection are counted, and
    // exitSavesOnce reads that count as the number of saves.
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override
    {
        if (section == kSection && name == "Players")
            ++playersWrites_;
        store_.WriteText(section, name, text);
    }

private:
    // Not owned: it refers to an int in the test's own frame.
    int& playersWrites_;
    // Holds every value actually read and written through this object.
    MemoryIniFile store_;
};

// Controls shown only in the one-player layout. startUp expects each to be visible exactly when
// the player count is 1.
const char* const kOnePlayerGroup[] = {"lbl1pLevel", "lbl1pScore", "lbl1pChain", "lbl1pKillnum", "lbl1pBonus"};
// Controls shown only in the two-player layout, visible exactly when the player count is 2.
const char* const kTwoPlayerGroup[] = {"pnlMain2",  "pnlNext2",  "lblInfo1",  "lblInfo2",   "lblInfo3",  "lblInfo4",
                                       "lblWin1",   "lblWin2",   "lblojama1", "lblojama2", "lblRemove1", "lblRemove2"};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // One row per player count. The client width is 430 for one player and 630 for two. The
    // next-piece panel moves from (275, 20) to (268, 50).
    void startUp_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<QPoint>("nextPlace");
        QTest::newRow("one player") << 1 << 430 << QPoint(275, 20);
        QTest::newRow("two players") << 2 << 630 << QPoint(268, 50);
    }

    void startUp()
    {
        QFETCH(int, players);
        QFETCH(int, clientWidth);
        QFETCH(QPoint, nextPlace);
        // The window is built from settings carrying the row's player count, which the menu marks
        // below confirm.
        TfrmMain window(SettingsFor(players));
        QVERIFY(Activate(window));

        // The client area is always 370 pixels high. The window adds only the menu bar's height,
        // so the two fill the window exactly, for example 430 by 370 plus the bar.
        QCOMPARE(window.centralWidget()->size(), QSize(clientWidth, 370));
        QCOMPARE(window.size(), QSize(clientWidth, 370 + window.menuBar()->height()));
        const QRect screen = window.screen()->geometry();
        const QSize frame = window.frameGeometry().size();
        // The frame must be centred on its screen: origin plus half the leftover space. A
        // 1920-wide screen and a 446-wide frame give x = (1920 - 446) / 2 = 737.
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - frame.width()) / 2,
                                                          screen.y() + (screen.height() - frame.height()) / 2));
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2"));

        QVERIFY(Control(window, "pnlMain")->isVisible());
        QVERIFY(Control(window, "pnlNext")->isVisible());
        QCOMPARE(Control(window, "pnlNext")->pos(), nextPlace);
        // QVERIFY2 puts the control's name into the failure message, so a failing row says which
        // control was wrong.
        for (const char* name : kOnePlayerGroup)
            QVERIFY2(Control(window, name)->isVisible() == (players == 1), name);
        for (const char* name : kTwoPlayerGroup)
            QVERIFY2(Control(window, name)->isVisible() == (players == 2), name);
        // Checked in both rows, including the two-player row where this label is hidden.
        QCOMPARE(LabelText(window, "lbl1pBonus"), QStringLiteral("Vozerore!2"));
        if (players == 1) {
            QCOMPARE(LabelText(window, "lbl1pLevel"), QStringLiteral("Level\n1"));
            QCOMPARE(LabelText(window, "lbl1pKillnum"), QStringLiteral("0 匹"));
        }

        // Idle: no timer, no match, the stored count marked.
        QVERIFY(!window.TimerEnabled(Timer::Main));
        // Idle means neither timer runs until a match is started.
        QVERIFY(!window.TimerEnabled(Timer::Joystick));
        // With no match there is nothing to pause, so the pause entry is disabled.
        QVERIFY(!window.Menu().mnuPause->isEnabled());
        QCOMPARE(window.Menu().mnuOnePlayer->isChecked(), players == 1);
        QCOMPARE(window.Menu().mnuTwoPlayers->isChecked(), players == 2);
    }

    // Every control at its place, the boards and previews inside their bevels.
    void controlPlaces()
    {
        TfrmMain window(SettingsFor(2));
        // Geometries are relative to each widget's parent. A board at (2, 2), 224 by 320, inside a
        // 228 by 324 panel leaves exactly 2 pixels on every side for the bevel. The 32 by 64
        // previews sit the same way inside 36 by 68 panels.
        const std::pair<const char*, QRect> places[] = {
            {"pnlMain", {20, 20, 228, 324}},    {"imgMain", {2, 2, 224, 320}},
            {"pnlMain2", {380, 20, 228, 324}},  {"imgMain2", {2, 2, 224, 320}},
            {"pnlNext2", {324, 50, 36, 68}},    {"imgNext1", {2, 2, 32, 64}},
            {"imgNext2", {2, 2, 32, 64}},       {"lblInfo1", {272, 16, 81, 32}},
            {"lblInfo2", {248, 128, 129, 32}},  {"lblInfo3", {248, 200, 129, 32}},
            {"lblInfo4", {248, 272, 129, 32}},  {"lblojama1", {266, 168, 41, 24}},
            {"lblojama2", {322, 168, 41, 24}},  {"lblRemove1", {265, 240, 41, 24}},
            {"lblRemove2", {321, 240, 41, 24}}, {"lblWin1", {265, 304, 41, 24}},
            {"lblWin2", {321, 304, 41, 24}},    {"lbl1pLevel", {275, 122, 120, 32}},
            {"lbl1pScore", {275, 164, 120, 32}}, {"lbl1pChain", {275, 206, 120, 32}},
            {"lbl1pKillnum", {275, 248, 120, 32}}, {"lbl1pBonus", {275, 290, 120, 32}},
        };
        for (const auto& [name, place] : places)
            QVERIFY2(Control(window, name)->geometry() == place, name);
        // Each panel is a sunken frame with a 2-pixel line, matching the 2-pixel inset of the
        // image inside it.
        for (const char* panel : {"pnlMain", "pnlMain2", "pnlNext", "pnlNext2"}) {
            auto* frame = window.findChild<QFrame*>(QLatin1String(panel));
            QCOMPARE(frame->frameShadow(), QFrame::Sunken);
            QCOMPARE(frame->lineWidth(), 2);
        }
        // Both the window and the board carry the I-beam cursor.
        QCOMPARE(window.cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(Control(window, "imgMain")->cursor().shape(), Qt::IBeamCursor);
    }

    // The texts are drawn with the fonts they ask for, through the substitutes.
    void fonts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        // "client" is looked up by object name like the labels. The families are those the font
        // substitutes must resolve to on the machine running the test.
        QTest::newRow("window") << "client" << "IPAPGothic" << 12;
        QTest::newRow("counter") << "lblWin1" << "IPAGothic" << 24;
        QTest::newRow("one-player read-out") << "lbl1pScore" << "IPAGothic" << 16;
        QTest::newRow("caption") << "lblInfo1" << "Liberation Sans" << 29;
        QTest::newRow("small caption") << "lblInfo3" << "Liberation Sans" << 24;
    }

    void fonts()
    {
        QFETCH(QString, control);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        TfrmMain window(SettingsFor(2));
        // The name must exist here, since the font is read from the widget on the next lines.
        const QWidget* widget = window.findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        // QFontInfo reports the font actually matched, not the one requested, so substitution is
        // what is being compared.
        const QFontInfo info(widget->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixels);
    }

    void menuBar()
    {
        TfrmMain window(SettingsFor(2));
        const MainMenu& m = window.Menu();
        QCOMPARE(m.mnuGame->title(), QStringLiteral("ゲーム(&G)"));
        QCOMPARE(m.mnuOption->title(), QStringLiteral("オプション(&O)"));
        QCOMPARE(m.mnuHelp->title(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(m.mnuMusic->title(), QStringLiteral("&BGM"));
        // One menu entry with its expected caption, shortcut and check mark.
        struct Entry {
            QAction* action;
            const char* caption;
            QKeySequence shortcut;
            bool marked;
        };
        // An empty key sequence means the entry has no shortcut. "2Players" is marked because
        // these settings carry two players. The sound entry starts marked.
        const Entry entries[] = {
            {m.mnuStart, "スタート(&S)", QKeySequence(Qt::Key_F2), false},
            {m.mnuPause, "一時停止(&P)", QKeySequence(Qt::Key_F9), false},
            {m.mnuHighScore, "ハイスコア(&H)...", {}, false},
            {m.mnuOnePlayer, "&1Player", QKeySequence(Qt::Key_F11), false},
            {m.mnuTwoPlayers, "&2Players", QKeySequence(Qt::Key_F12), true},
            {m.mnuExit, "終了(&X)", QKeySequence(Qt::CTRL | Qt::Key_X), false},
            {m.mnuHandicap, "設定(&H)...", QKeySequence(Qt::Key_F4), false},
            {m.mnuKeycustom, "操作設定(&K)...", {}, false},
            {m.mnuSelBGM0, "BGMなし(&N)", {}, true},  // as stored
            {m.mnuSelBGM1, "オリジナル(&O)", {}, false},
            {m.mnuSelBGM2, "バトル(&B)", {}, false},
            {m.mnuWave, "効果音あり(&W)", {}, true},
            {m.mnuCallHelp, "ヘルプ目次(&C)", QKeySequence(Qt::Key_F1), false},
            {m.mnuAbout, "バージョン情報(&A)...", {}, false},
        };
        // Captions are UTF-8 literals, converted once before comparing with the action text.
        for (const Entry& entry : entries) {
            const QString caption = QString::fromUtf8(entry.caption);
            QVERIFY2(entry.action->text() == caption, entry.caption);
            QVERIFY2(entry.action->shortcut() == entry.shortcut, entry.caption);
            QVERIFY2(entry.action->isChecked() == entry.marked, entry.caption);
        }
        // Radio groups: the player count and the music.
        QVERIFY(m.mnuOnePlayer->actionGroup() != nullptr && m.mnuOnePlayer->actionGroup() == m.mnuTwoPlayers->actionGroup());
        // Only the first and last music entries are compared for a shared group.
        QVERIFY(m.mnuSelBGM0->actionGroup() != nullptr && m.mnuSelBGM0->actionGroup() == m.mnuSelBGM2->actionGroup());
        // Each entry's data carries its value: the player count for the count entries, the music
        // index for the music entries.
        QCOMPARE(m.mnuOnePlayer->data().toInt(), 1);
        QCOMPARE(m.mnuTwoPlayers->data().toInt(), 2);
        QCOMPARE(m.mnuSelBGM1->data().toInt(), 1);
    }

    void startWhenIdleStartsAtOnce()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        // The answerer is set to No, so a box asked by mistake would be both counted and declined.
        MessageBoxAnswerer answer(QMessageBox::No);
        QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(answer.Count(), 0);
        QVERIFY(window.TimerEnabled(Timer::Main));
        QVERIFY(window.TimerEnabled(Timer::Joystick));
        QVERIFY(window.Menu().mnuPause->isEnabled());
        // isStarting marks the opening phase of a freshly started match.
        QVERIFY(window.Form().Game().isStarting);
    }

    // F2 during a match asks first; only Yes starts over, and No leaves a paused
    // match paused with the joystick timer off.
    void restartDuringMatch_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("mainAfter");
        QTest::addColumn<bool>("joystickAfter");
        QTest::addColumn<QString>("captionAfter");
        // Four rows: running or paused, answered No or Yes. Only "paused, No" leaves both timers
        // off and the pause caption in the title.
        QTest::newRow("running, No") << false << false << true << true << "Vozerore! 2";
        QTest::newRow("paused, No") << true << false << false << false << "Vozerore! 2 - Pause";
        QTest::newRow("running, Yes") << false << true << true << true << "Vozerore! 2";
        QTest::newRow("paused, Yes") << true << true << true << true << "Vozerore! 2";
    }

    void restartDuringMatch()
    {
        QFETCH(bool, paused);
        QFETCH(bool, yes);
        QFETCH(bool, mainAfter);
        QFETCH(bool, joystickAfter);
        QFETCH(QString, captionAfter);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F2);
        // Play past the opening, so that a restart is visible as a new opening.
        for (int tick = 0; tick < 12; ++tick)
            window.Form().MainTimer();
        QVERIFY(!window.Form().Game().isStarting);
        if (paused)
            QTest::keyClick(&window, Qt::Key_F9);

        {
            // The answerer lives only inside this block, so it answers just the box raised by this
            // second F2.
            MessageBoxAnswerer answer(yes ? QMessageBox::Yes : QMessageBox::No);
            QTest::keyClick(&window, Qt::Key_F2);
            // Exactly one box must be shown, with this title, text, icon and Yes/No buttons.
            QCOMPARE(answer.Count(), 1);
            QCOMPARE(answer.Last().title, QStringLiteral("Vododidi!"));
            QCOMPARE(answer.Last().text, QStringLiteral("はじめからやり直しますか？"));
            QCOMPARE(answer.Last().icon, QMessageBox::Question);
            QCOMPARE(answer.Last().buttons, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(window.TimerEnabled(Timer::Main), mainAfter);
        QCOMPARE(window.TimerEnabled(Timer::Joystick), joystickAfter);
        QCOMPARE(window.windowTitle(), captionAfter);
        // A Yes puts the match back into its opening. A No leaves it where it was.
        QCOMPARE(window.Form().Game().isStarting, yes);
        // The pause mark survives only when a paused match is kept.
        QCOMPARE(window.Menu().mnuPause->isChecked(), paused && !yes);

        // The window takes keys again after the box: F9 still pauses or resumes.
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F9);
        // F9 flips the mark from whatever it was after the box.
        QCOMPARE(window.Menu().mnuPause->isChecked(), !(paused && !yes));
    }

    void pauseTogglesCaptionAndTimer()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F9);  // no match: nothing happens
        QVERIFY(!window.Menu().mnuPause->isChecked());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2"));

        // Starts a match, so the following F9 has something to pause.
        QTest::keyClick(&window, Qt::Key_F2);
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - Pause"));
        QVERIFY(window.Menu().mnuPause->isChecked());
        QVERIFY(!window.TimerEnabled(Timer::Main));
        QVERIFY(window.TimerEnabled(Timer::Joystick));  // a joystick's pause button can resume

        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2"));
        QVERIFY(!window.Menu().mnuPause->isChecked());
        QVERIFY(window.TimerEnabled(Timer::Main));
    }

    // The player-count entries ask even when no match runs, except the entry already
    // marked, which does nothing; the mark moves only on Yes.
    void playerCount_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("playersAfter");
        // Switching to the other count always asks, even when idle. Pressing the key of the count
        // already marked shows no box and changes nothing.
        QTest::newRow("2P, F11, No") << 2 << int(Qt::Key_F11) << false << 1 << 2;
        QTest::newRow("2P, F11, Yes") << 2 << int(Qt::Key_F11) << true << 1 << 1;
        QTest::newRow("2P, F12 already marked") << 2 << int(Qt::Key_F12) << true << 0 << 2;
        QTest::newRow("1P, F12, Yes") << 1 << int(Qt::Key_F12) << true << 1 << 2;
        QTest::newRow("1P, F11 already marked") << 1 << int(Qt::Key_F11) << true << 0 << 1;
    }

    void playerCount()
    {
        QFETCH(int, players);
        QFETCH(int, key);
        QFETCH(bool, yes);
        QFETCH(int, boxes);
        QFETCH(int, playersAfter);
        TfrmMain window(SettingsFor(players));
        QVERIFY(Activate(window));
        {
            MessageBoxAnswerer answer(yes ? QMessageBox::Yes : QMessageBox::No);
            // The column stores the key as int, so it is cast back to Qt::Key before sending it.
            QTest::keyClick(&window, static_cast<Qt::Key>(key));
            // Gives deferred handling 20 ms to run before the boxes are counted.
            QTest::qWait(20);
            QCOMPARE(answer.Count(), boxes);
            if (boxes > 0)
                QCOMPARE(answer.Last().text, QStringLiteral("ゲームの途中です。やり直しますか？"));
        }
        // The stored option, the menu marks and the client width must all agree on the count, for
        // example 1 and 430 after "2P, F11, Yes".
        QCOMPARE(int(window.Records().options.Players), playersAfter);
        QCOMPARE(window.Menu().mnuOnePlayer->isChecked(), playersAfter == 1);
        QCOMPARE(window.Menu().mnuTwoPlayers->isChecked(), playersAfter == 2);
        QCOMPARE(window.centralWidget()->width(), playersAfter == 1 ? 430 : 630);
        QVERIFY(window.isVisible());
        // Whatever the answer, the window stays visible and idle afterwards.
        QVERIFY(!window.TimerEnabled(Timer::Main));
        QVERIFY(!window.TimerEnabled(Timer::Joystick));
    }

    // Yes during a match abandons it: the window is idle afterwards.
    void playerCountDuringMatch()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F2);
        {
            MessageBoxAnswerer answer(QMessageBox::Yes);
            QTest::keyClick(&window, Qt::Key_F11);
            QCOMPARE(answer.Count(), 1);
        }
        QVERIFY(!window.Menu().mnuPause->isEnabled());
        QVERIFY(!window.TimerEnabled(Timer::Main));
        QVERIFY(!window.TimerEnabled(Timer::Joystick));
        // After the match is abandoned the bonus label is empty, not the start-up text.
        QCOMPARE(LabelText(window, "lbl1pBonus"), QString());
    }

    // The check mark and the switch turn over together.
    void soundSwitch()
    {
        TfrmMain window(SettingsFor(2));
        QAction* entry = window.Menu().mnuWave;
        // The entry starts marked, so successive triggers give off, on, off. Both the game's flag
        // and the check mark must follow each time.
        for (const bool expected : {false, true, false}) {
            entry->trigger();
            QCOMPARE(window.Form().Sound().soundEnabled, expected);
            QCOMPARE(entry->isChecked(), expected);
        }
    }

    // Closing the window saves the settings once, however it is closed.
    void exitSavesOnce_data()
    {
        // The row number picks how the window goes away: 0 is Ctrl+X, 1 the menu entry, 2 close(),
        // 3 nothing until the scope ends.
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+X") << 0;
        QTest::newRow("menu entry") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("window destroyed without closing") << 3;
    }

    void exitSavesOnce()
    {
        QFETCH(int, way);
        // Declared outside the window's scope so the count can still be read after the window is
        // destroyed. CountingSettings only refers to it.
        int playersWrites = 0;
        {
            // The window takes ownership of the settings object.
            TfrmMain window(std::make_unique<CountingSettings>(playersWrites));
            QVERIFY(Activate(window));
            QTest::keyClick(&window, Qt::Key_F2);  // also during a match
            switch (way) {
            case 0: QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier); break;
            case 1: window.Menu().mnuExit->trigger(); break;
            case 2: window.close(); break;
            default: break;
            }
            // For the three closing ways the save must already have happened at close, with the
            // main timer stopped.
            if (way != 3) {
                QVERIFY(!window.isVisible());
                QCOMPARE(playersWrites, 1);
                QVERIFY(!window.TimerEnabled(Timer::Main));
            }
        }
        // Destroying the window adds no second save after a close. In row 3 the destruction itself
        // accounts for the single write.
        QCOMPARE(playersWrites, 1);
    }

    // The pictures the window shows outlive the widgets that show them: a board can be
    // drawn until the very end of the window (here, when the window announces that it
    // goes, with all its widgets still there).
    void picturesOutliveTheirViews()
    {
        // Held in a unique_ptr so the window can be destroyed mid-test with reset().
        auto window = std::make_unique<TfrmMain>(SettingsFor(2));
        QVERIFY(Activate(*window));
        window->Form().ChooseStart();
        for (int tick = 0; tick < 70; ++tick)
            window->Form().MainTimer();
        QWidget* imgMain = Control(*window, "imgMain");
        QWidget* imgClient = Control(*window, "imgClient");
        // copy() takes the board's pixels at this moment, so later drawing cannot change the
        // reference.
        const QImage board = window->Canvas().Shown(0).copy();
        const QImage background = imgClient->grab().toImage();
        QImage boardAtTheEnd;
        QImage backgroundAtTheEnd;
        // QObject emits destroyed before deleting its children, so both widgets still exist inside
        // this lambda. The board grab is converted to RGB32 to match the format of the canvas
        // image.
        QObject::connect(window.get(), &QObject::destroyed, [&] {
            boardAtTheEnd = imgMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
            backgroundAtTheEnd = imgClient->grab().toImage();
        });
        // Destroying the window fires the lambda above, which fills the two "AtTheEnd" images.
        window.reset();
        QCOMPARE(boardAtTheEnd, board);
        QCOMPARE(backgroundAtTheEnd, background);
    }

    // The board widgets show the images the game draws into: what reaches the screen
    // is the drawn image, tick after tick, though only changed parts are repainted.
    void boardsShowTheDrawnImages()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        window.Form().ChooseStart();
        // Grabs the pixels from the screen rather than re-rendering the widget, so what is
        // compared is what repainting actually delivered. mapTo gives the board's origin in window
        // coordinates.
        const auto onScreen = [&window](const char* name) {
            QWidget* board = Control(window, name);
            const QPoint at = board->mapTo(&window, QPoint(0, 0));
            return window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), board->width(), board->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Past the opening, until the falling pairs have come into view, then on.
        int tick = 0;
        // The checkpoints are cumulative because tick is kept between them. After checkpoint 5,
        // ticks 5 to 59 run to reach 60.
        for (const int until : {1, 5, 60, 61, 62, 90}) {
            for (; tick < until; ++tick)
                window.Form().MainTimer();
            // Waits 30 ms so pending paints reach the screen before it is grabbed.
            QTest::qWait(30);
            QCOMPARE(onScreen("imgMain"), window.Canvas().Shown(0));
            QCOMPARE(onScreen("imgMain2"), window.Canvas().Shown(1));
            QCOMPARE(onScreen("imgNext1"), window.Canvas().Next(0));
        }
        // After 90 ticks the shown image differs from the work image.
        QVERIFY(window.Canvas().Shown(0) != window.Canvas().Work(0));  // the falling pair is on it
    }
};

// Creates the application and runs every private slot with its data rows. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
