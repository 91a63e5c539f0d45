// The window's mode as the player meets it: in each mode the window can be in, every
// menu entry that is enabled does something when chosen (changes the mode or a mark,
// or opens a question or dialog); the entries a mode closes stay closed.
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "WindowTestSupport.h"
#include "window/NetPlay.h"

namespace {

constexpr int kWaitMs = 30'000;

// What choosing an entry can change that the player sees.
struct Seen {
    WindowMode mode = WindowMode::Idle;
    std::vector<bool> marks;
    bool netActive = false;
    int players = 0;

    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen Look(TfrmMain& window)
{
    Seen seen;
    seen.mode = window.Mode();
    for (const QAction* entry : window.menuBar()->findChildren<QAction*>())
        seen.marks.push_back(entry->isChecked());
    seen.netActive = window.Net().Active();
    seen.players = window.Records().options.Players;
    return seen;
}

// Closes every modal window that opens while it lives (a question answered No, a
// dialog cancelled) and counts them.
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialog != nullptr && dialog->isVisible()) {
                ++opened;
                dialog->reject();
            }
        });
        timer_.start(5);
    }
    int opened = 0;

private:
    QTimer timer_;
};

NetRequest Hosting()
{
    NetRequest request;
    request.host = true;
    request.port = 0;
    request.code = "MODE7";
    return request;
}

// A way into a mode from a fresh window; `partner` holds a second window when the mode
// needs one (the host a guest joins).
struct ModeCase {
    const char* name;
    WindowMode mode;
    std::function<void(TfrmMain& window, std::unique_ptr<TfrmMain>& partner)> reach;
};

void Start(TfrmMain& window) { window.Menu().mnuStart->trigger(); }
void Pause(TfrmMain& window) { window.Menu().mnuPause->trigger(); }
void AskSomething(TfrmMain& window) { window.Form().WithTimersHeld([] {}); }

const ModeCase kModes[] = {
    {"idle", WindowMode::Idle, [](TfrmMain&, auto&) {}},
    {"playing", WindowMode::Playing, [](TfrmMain& w, auto&) { Start(w); }},
    {"paused", WindowMode::Paused, [](TfrmMain& w, auto&) { Start(w), Pause(w); }},
    {"paused, joystick resting", WindowMode::PausedJoystickOff,
     [](TfrmMain& w, auto&) { Start(w), Pause(w), AskSomething(w); }},
    {"playing, joystick resting", WindowMode::PlayingJoystickOff,
     [](TfrmMain& w, auto&) { Start(w), Pause(w), AskSomething(w), Pause(w); }},
    {"hosting, no guest", WindowMode::NetWaiting, [](TfrmMain& w, auto&) { w.Net().Begin(Hosting()); }},
    {"joined, waiting for the host", WindowMode::NetBetweenMatches,
     [](TfrmMain& w, std::unique_ptr<TfrmMain>& host) {
         host = std::make_unique<TfrmMain>(SettingsFor(2));
         host->Net().Begin(Hosting());
         NetRequest join;
         join.host = false;
         join.address = "127.0.0.1";
         join.port = host->Net().Port();
         join.code = "MODE7";
         w.Net().Begin(join);
         QTRY_VERIFY_WITH_TIMEOUT(w.Mode() == WindowMode::NetBetweenMatches, kWaitMs);
     }},
};

// The entries tried; help and exit have tests of their own and leave the test's window.
QAction* MainMenu::* const kTriedEntries[] = {
    &MainMenu::mnuStart,    &MainMenu::mnuPause,      &MainMenu::mnuHighScore, &MainMenu::mnuReplay,
    &MainMenu::mnuNetMatch, &MainMenu::mnuDisconnect, &MainMenu::mnuOnePlayer,     &MainMenu::mnuTwoPlayers,
    &MainMenu::mnuHandicap, &MainMenu::mnuKeycustom,  &MainMenu::mnuOpponent1, &MainMenu::mnuWave,
    &MainMenu::mnuAbout,
};

}  // namespace

class WindowModeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void everyEnabledEntryDoesSomething_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; const ModeCase& mode : kModes)
            QTest::newRow(mode.name) << row++;
    }

    void everyEnabledEntryDoesSomething()
    {
        QFETCH(int, row);
        const ModeCase& mode = kModes[row];
        for (QAction* MainMenu::* const tried : kTriedEntries) {
            std::unique_ptr<TfrmMain> partner;
            TfrmMain window(SettingsFor(2));
            QVERIFY(Activate(window));
            mode.reach(window, partner);
            QCOMPARE(window.Mode(), mode.mode);
            QAction* entry = window.Menu().*tried;
            // A marked radio entry shows the choice made; choosing it again changes nothing.
            if (!entry->isEnabled() || (entry->actionGroup() != nullptr && entry->isChecked()))
                continue;
            const Seen before = Look(window);
            ModalCloser closer;
            entry->trigger();
            QTest::qWait(20);
            const bool didSomething = closer.opened > 0 || !(Look(window) == before);
            QVERIFY2(didSomething, qPrintable(entry->objectName()));
        }
    }

    // The entries each mode closes, and the pause mark.
    void theModeClosesWhatWouldDoNothing_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; const ModeCase& mode : kModes)
            QTest::newRow(mode.name) << row++;
    }

    void theModeClosesWhatWouldDoNothing()
    {
        QFETCH(int, row);
        const ModeCase& mode = kModes[row];
        std::unique_ptr<TfrmMain> partner;
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        mode.reach(window, partner);
        const MainMenu& m = window.Menu();
        const bool net = window.Net().Active();
        const bool matchRuns = mode.mode == WindowMode::Playing || mode.mode == WindowMode::PlayingJoystickOff;
        const bool paused = mode.mode == WindowMode::Paused || mode.mode == WindowMode::PausedJoystickOff;
        QCOMPARE(m.mnuStart->isEnabled(), !net);
        QCOMPARE(m.mnuPause->isEnabled(), matchRuns || paused);
        QCOMPARE(m.mnuPause->isChecked(), paused);
        QCOMPARE(m.mnuReplay->isEnabled(), !net && !matchRuns);
        QCOMPARE(m.mnuDisconnect->isEnabled(), net);
        for (const QAction* offline : {m.mnuNetMatch, m.mnuOnePlayer, m.mnuTwoPlayers, m.mnuHandicap})
            QCOMPARE(offline->isEnabled(), !net);
        QCOMPARE(window.windowTitle().endsWith(QStringLiteral(" - Pause")), paused);
        QCOMPARE(window.TimerEnabled(Timer::Main), matchRuns);
        QCOMPARE(window.TimerEnabled(Timer::Joystick),
                 mode.mode == WindowMode::Playing || mode.mode == WindowMode::Paused);
    }
};

QTEST_MAIN(WindowModeTest)
#include "WindowModeTest.moc"
