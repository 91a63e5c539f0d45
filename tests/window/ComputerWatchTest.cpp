// 観戦 in the main window: the computer plays both boards at the strengths picked, the
// match is watched like a replay at the speed picked and kept as one, and the window's
// game, high scores, wins and settings come out as they went in.
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "WindowTestSupport.h"
#include "dialogs/TfrmComputerMatch.h"
#include "window/ComputerMatch.h"
#include "runner/SimRunner.h"
#include "window/ComputerWatch.h"
#include "window/ReplayKeeper.h"
#include "window/ReplayWatch.h"

namespace {

MemoryIniFile StoredSettings()
{
    MemoryIniFile store;
    // One player: the watched match shows two boards, and the window goes back to one.
    store.WriteInteger(kSection, "Players", 1);
    store.WriteInteger(kSection, "SelectBGM", 0);
    store.WriteInteger(kSection, "Opponent", 2);
    return store;
}

// Picks the strengths and the speed in the dialog once it opens, and presses OK (or
// Cancel when `choice` is empty). Notes what the dialog showed first.
void AnswerDialog(std::optional<ComputerMatchChoice> choice, ComputerMatchChoice* shown = nullptr)
{
    WhenModalOpens([choice, shown](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmComputerMatch*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        if (shown != nullptr)
            *shown = dialog->Choice();
        if (!choice) {
            dialog->btnCancel->click();
            return;
        }
        dialog->cmbLeft->setCurrentIndex(choice->left - 1);
        dialog->cmbRight->setCurrentIndex(choice->right - 1);
        dialog->findChild<QRadioButton*>(QStringLiteral("rdoSpeed%1").arg(choice->speed))->click();
        dialog->btnOK->click();
    });
}

QTimer* ReplayTimer(TfrmMain& window) { return window.Watch().findChild<QTimer*>(QStringLiteral("tmrReplay")); }

// What the settings file holds after the window has closed.
std::map<std::string, std::string> SettingsAfterClosing(MemoryIniFile& store, const std::function<void(TfrmMain&)>& use)
{
    {
        TfrmMain window(std::make_unique<SharedSettings>(store));
        if (!Activate(window))
            return {{"window", "not shown"}};
        use(window);
        window.close();
    }
    return store.values;
}

}  // namespace

class ComputerWatchTest : public QObject {
    Q_OBJECT

private slots:
    // The entry with both strengths picked: the match plays to its end at ×4, is kept as
    // a replay that names both strengths, and the window is given back as it was; the
    // settings file ends as it would have without watching.
    void watchesAMatchToItsEndAndChangesNothing()
    {
        const DataHome home;
        MemoryIniFile untouched = StoredSettings();
        const auto unwatched = SettingsAfterClosing(untouched, [](TfrmMain&) {});

        MemoryIniFile store = StoredSettings();
        const auto watched = SettingsAfterClosing(store, [](TfrmMain& window) {
            const std::string state = DumpState(window.Form(), 0, {});
            const HighScoreTables highScores = window.Records().match.highScores;
            const QString caption = window.windowTitle();
            std::optional<MatchRecorder::Replay> kept;
            QString saved;
            window.Replays().onFinished = [&kept](const MatchRecorder::Replay& replay) { kept = replay; };
            window.Replays().onSaved = [&saved](const QString& path) { saved = path; };
            QVERIFY(window.Menu().mnuWatchComputer->isEnabled());

            AnswerDialog(ComputerMatchChoice{1, 4, 4});
            window.Menu().mnuWatchComputer->trigger();
            QVERIFY(window.Watch().Watching());
            QVERIFY(kept.has_value());
            QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - 観戦 (よわい 対 さいきょう) (×4)"));
            QCOMPARE(window.Watch().Speed(), 4);
            QCOMPARE(ReplayTimer(window)->interval(), 37);
            QCOMPARE(window.centralWidget()->width(), 630);
            // Nothing of the window's own game moves meanwhile.
            QVERIFY(!window.TimerEnabled(Timer::Main));
            QVERIFY(!window.Menu().mnuStart->isEnabled());

            ReplayTimer(window)->setInterval(0);
            QTRY_VERIFY_WITH_TIMEOUT(!ReplayTimer(window)->isActive(), 20000);
            QCOMPARE(window.Watch().TicksShown(), kept->header.ticks);
            QCOMPARE(kept->header.ending, ReplayHeader::Ending::GameOver);
            QCOMPARE(kept->header.leftComputer, 1);
            QCOMPARE(kept->header.opponent, 4);
            QTRY_VERIFY_WITH_TIMEOUT(!window.Watch().Watching(), 3 * ReplayWatch::kLingerMilliseconds);

            QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 5000);
            QFile file(saved);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().toStdString(), kept->text);

            QCOMPARE(DumpState(window.Form(), 0, {}), state);
            QVERIFY(window.Records().match.highScores == highScores);
            QCOMPARE(window.windowTitle(), caption);
            QCOMPARE(window.centralWidget()->width(), 430);
            QVERIFY(window.Menu().mnuStart->isEnabled());
        });
        QVERIFY(watched == unwatched);
    }

    // Cancelled, the dialog starts nothing and keeps nothing; the entry is closed while a
    // match runs and open while it is paused, like the replays'; Esc leaves a match being
    // watched, which is kept all the same. The dialog opens with the last choice.
    void cancelEscAndTheEntrysState()
    {
        const DataHome home;
        MemoryIniFile store = StoredSettings();
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        int kept = 0;
        window.Replays().onFinished = [&kept](const MatchRecorder::Replay&) { ++kept; };

        ComputerMatchChoice shown;
        AnswerDialog(std::nullopt, &shown);
        window.Menu().mnuWatchComputer->trigger();
        QVERIFY(!window.Watch().Watching());
        QCOMPARE(kept, 0);
        QVERIFY(shown == ComputerMatchChoice{});

        QVERIFY(Activate(window));
        window.ChooseStart();
        for (int tick = 0; tick < 60; ++tick)
            window.tmrMainTimer();
        QVERIFY(!window.Menu().mnuWatchComputer->isEnabled());
        window.ComputerMatch().Choose();
        QVERIFY(!window.Watch().Watching());
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(window.Menu().mnuPause->isChecked());
        QVERIFY(window.Menu().mnuWatchComputer->isEnabled());
        const int live = kept;  // the live match, paused, is still being recorded

        AnswerDialog(ComputerMatchChoice{3, 2, 2});
        window.Menu().mnuWatchComputer->trigger();
        QVERIFY(window.Watch().Watching());
        QCOMPARE(kept, live + 1);
        QCOMPARE(window.Watch().Speed(), 2);
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.Watch().Watching());
        QVERIFY(window.Menu().mnuWatchComputer->isEnabled());
        QVERIFY(window.Menu().mnuPause->isChecked());

        AnswerDialog(std::nullopt, &shown);
        window.Menu().mnuWatchComputer->trigger();
        QVERIFY(shown == (ComputerMatchChoice{3, 2, 2}));
    }

    // A long match is played through while the window goes on: its caption says so, and
    // a replay another start of the game hands over meanwhile is watched and stays; the
    // match is kept all the same.
    void aReplayHandedOverMeanwhileStays()
    {
        const DataHome home;
        QTemporaryDir folder;
        ComputerMatchRequest shortMatch;
        shortMatch.tickLimit = 30;
        const MatchRecorder::Replay handed = PlayComputerMatch(shortMatch, {});
        const QString path = folder.filePath(QStringLiteral("handed.vzreplay"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(handed.text));
        file.close();

        // Without attacks two さいきょう players play on to the limit.
        auto settings = SettingsFor(2);
        settings->WriteInteger(kSection, "Attack1P", 0);
        settings->WriteInteger(kSection, "Attack2P", 0);
        TfrmMain window(std::move(settings));
        QVERIFY(Activate(window));
        window.ComputerMatch().tickLimit = 1500;
        std::vector<MatchRecorder::Replay> kept;
        window.Replays().onFinished = [&kept](const MatchRecorder::Replay& replay) { kept.push_back(replay); };
        QString captionMeanwhile;
        QTimer::singleShot(100, &window, [&window, &captionMeanwhile, path] {
            captionMeanwhile = window.windowTitle();
            window.AnotherStart(path);
        });
        QVERIFY(!window.ComputerMatch().Play(ComputerMatchChoice{4, 4, 1}));
        QCOMPARE(captionMeanwhile, QStringLiteral("Vozerore! 2 - 観戦 (準備中… Esc で中止)"));
        QVERIFY(window.Watch().Watching());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - リプレイ"));
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(kept[0].header.ticks, 1500);
        QCOMPARE(kept[0].header.ending, ReplayHeader::Ending::Abandoned);
        QVERIFY(!window.ComputerMatch().Playing());
    }

    // Esc while a long match is prepared stops it: nothing is kept or watched, the
    // caption is as before, and the key does nothing else (no key reaches the window
    // meanwhile). A demo's preparing stops at any key or click.
    void escapeStopsThePreparing_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("key");
        QTest::newRow("watch, Esc") << false << int(Qt::Key_Escape);
        QTest::newRow("demo, a letter") << true << int(Qt::Key_A);
        QTest::newRow("demo, a click") << true << 0;
    }
    void escapeStopsThePreparing()
    {
        QFETCH(bool, demo);
        QFETCH(int, key);
        const DataHome home;
        // Without attacks two さいきょう players play on and on.
        auto settings = SettingsFor(2);
        settings->WriteInteger(kSection, "Attack1P", 0);
        settings->WriteInteger(kSection, "Attack2P", 0);
        TfrmMain window(std::move(settings));
        QVERIFY(Activate(window));
        window.ComputerMatch().tickLimit = 20'000;
        int kept = 0;
        window.Replays().onFinished = [&kept](const MatchRecorder::Replay&) { ++kept; };
        const QString caption = window.windowTitle();
        const std::string state = DumpState(window.Form(), 0, {});
        QString captionMeanwhile;
        QTimer::singleShot(100, &window, [&] {
            captionMeanwhile = window.windowTitle();
            QTest::keyClick(&window, Qt::Key_F2);  // held back: starts nothing
            if (key != 0)
                QTest::keyClick(&window, static_cast<Qt::Key>(key));
            else
                QTest::mouseClick(window.centralWidget(), Qt::LeftButton);
        });
        const bool watched = demo ? window.ComputerMatch().PlayDemo(4, 4) : window.ComputerMatch().Play(ComputerMatchChoice{4, 4, 1});
        QVERIFY(!watched);
        QVERIFY(captionMeanwhile.contains(QStringLiteral("準備中")));
        QVERIFY(!window.Watch().Watching());
        QVERIFY(!window.ComputerMatch().Playing());
        QCOMPARE(kept, 0);
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(DumpState(window.Form(), 0, {}), state);
    }

    // In English: the entry, the dialog and the caption through the catalogue.
    void speaksEnglish()
    {
        const DataHome home;
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        window.ChooseLanguage(GameLanguage::English);
        const auto backToJapanese = qScopeGuard([&window] { window.ChooseLanguage(GameLanguage::Japanese); });
        QCOMPARE(window.Menu().mnuWatchComputer->text(), QStringLiteral("&Watch the computer..."));
        QStringList shown;
        WhenModalOpens([&shown](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmComputerMatch*>(modal);
            if (dialog == nullptr) {
                modal->close();
                return;
            }
            shown << dialog->windowTitle() << dialog->cmbLeft->itemText(0) << dialog->cmbRight->itemText(3);
            dialog->cmbLeft->setCurrentIndex(0);
            dialog->cmbRight->setCurrentIndex(3);
            dialog->rdoSpeed4->click();
            dialog->btnOK->click();
        });
        window.Menu().mnuWatchComputer->trigger();
        QCOMPARE(shown, (QStringList{"Watch the computer", "1 weak", "4 strongest"}));
        QVERIFY(window.Watch().Watching());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - Watching the computer (weak vs strongest) (×4)"));
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.Watch().Watching());
    }
};

QTEST_MAIN(ComputerWatchTest)
#include "ComputerWatchTest.moc"
