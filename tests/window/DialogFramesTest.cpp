// The title bars the game's dialogs and message boxes ask the window manager for: a
// title and a close button, never minimise or maximise buttons.
#include <functional>
#include <stdexcept>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWindow>

#include "WindowTestSupport.h"
#include "dialogs/DialogLook.h"
#include "dialogs/SaveFailureMessage.h"
#include "dialogs/TfrmHighScore.h"
#include "app/ProgramEntry.h"

namespace {

// What a modal window asked for when it opened: its flags and its native window's.
struct SeenFrame {
    QString title;
    Qt::WindowFlags widget;
    Qt::WindowFlags native;
};

// Runs `open`, which shows a modal dialog or message box, notes that window's flags and
// closes it.
SeenFrame FrameOfModalOpenedBy(const std::function<void()>& open)
{
    SeenFrame seen;
    WhenModalOpens([&seen](QWidget* modal) {
        seen.title = modal->windowTitle();
        seen.widget = modal->windowFlags();
        seen.native = modal->windowHandle() != nullptr ? modal->windowHandle()->flags() : Qt::WindowFlags();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    open();
    return seen;
}

void VerifyCloseButtonOnly(const SeenFrame& seen)
{
    QVERIFY2(!seen.title.isEmpty(), "a modal window opened");
    QCOMPARE(seen.widget, kFixedDialogFlags);
    QCOMPARE(seen.native, kFixedDialogFlags);
    QVERIFY(!seen.native.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!seen.native.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(seen.native.testFlag(Qt::WindowCloseButtonHint));
}

}  // namespace

Q_DECLARE_METATYPE(std::function<void(TfrmMain&)>)

class DialogFramesTest : public QObject {
    Q_OBJECT

private slots:
    // Each dialog opened from the menus.
    void dialogsAskForACloseButtonOnly_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("rules settings") << "mnuHandicap";
        QTest::newRow("controls") << "mnuKeycustom";
        QTest::newRow("about") << "mnuAbout";
        QTest::newRow("replays") << "mnuReplay";
        QTest::newRow("high scores") << "mnuHighScore";
        QTest::newRow("watching the computer") << "mnuWatchComputer";
    }

    void dialogsAskForACloseButtonOnly()
    {
        QFETCH(QString, entry);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        auto* action = window.findChild<QAction*>(entry);
        QVERIFY(action != nullptr);
        VerifyCloseButtonOnly(FrameOfModalOpenedBy([action] { action->trigger(); }));
    }

    // The high-score dialog asking for a new entry's name, as the end of a match opens
    // it: closed from its title bar, it hands back the name typed so far.
    void nameEntryAsksForACloseButtonOnlyAndKeepsTheNameWhenClosed()
    {
        TfrmMain window(SettingsFor(1));
        QVERIFY(Activate(window));
        SeenFrame seen;
        bool closed = false;
        WhenModalOpens([&seen, &closed](QWidget* modal) {
            seen.title = modal->windowTitle();
            seen.widget = modal->windowFlags();
            seen.native = modal->windowHandle() != nullptr ? modal->windowHandle()->flags() : Qt::WindowFlags();
            if (auto* dialog = qobject_cast<TfrmHighScore*>(modal)) {
                dialog->nameBox->setText(QStringLiteral("ぺんぎん"));
                closed = dialog->close();
                if (dialog->isVisible())
                    dialog->reject();  // never left hanging, whatever the checks say below
            }
        });
        const std::string name = window.AskHighScoreName(0, 3);
        VerifyCloseButtonOnly(seen);
        QVERIFY2(closed, "the close button ends the entry");
        QCOMPARE(QString::fromStdString(name), QStringLiteral("ぺんぎん"));
    }

    // The message boxes the game shows, from the window and from elsewhere.
    void messageBoxesAskForACloseButtonOnly_data()
    {
        QTest::addColumn<std::function<void(TfrmMain&)>>("open");
        QTest::newRow("a question during a match") << std::function<void(TfrmMain&)>([](TfrmMain& window) {
            window.ChooseStart();
            window.ChooseStart();
        });
        QTest::newRow("a replay that cannot be watched") << std::function<void(TfrmMain&)>(
            [](TfrmMain& window) { window.WatchReplayFile(QStringLiteral("/nonexistent/match.vzreplay")); });
        QTest::newRow("a save that failed") << std::function<void(TfrmMain&)>([](TfrmMain& window) {
            ReportSaveFailure(&window, SaveFailure{"/nowhere/VU Vevovaru.conf", "書き込めません"}, SavedSettings::Keys);
        });
        QTest::newRow("a box made anywhere, without owner") << std::function<void(TfrmMain&)>(
            [](TfrmMain&) { QMessageBox::information(nullptr, QStringLiteral("Vozerore! 2"), QStringLiteral("…")); });
        QTest::newRow("an error that ends the run") << std::function<void(TfrmMain&)>([](TfrmMain&) {
            RunShowingErrors([]() -> int { throw std::runtime_error("ファイルがありません"); });
        });
    }

    void messageBoxesAskForACloseButtonOnly()
    {
        QFETCH(std::function<void(TfrmMain&)>, open);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        VerifyCloseButtonOnly(FrameOfModalOpenedBy([&] { open(window); }));
    }
};

QTEST_MAIN(DialogFramesTest)
#include "DialogFramesTest.moc"
