// 待機中にデモ: a window left alone with the entry ticked shows the computer playing
// itself until a key, keeps no replay of it and changes nothing of the game; unticked (as
// it starts) nothing ever plays by itself; the choice is stored only once made.
#include <QAction>

#include "WindowTestSupport.h"
#include "window/ComputerWatch.h"
#include "window/IdleDemo.h"
#include "window/ReplayKeeper.h"
#include "window/ReplayWatch.h"

namespace {

constexpr int kWaitMs = 60'000;

MemoryIniFile StoredSettings()
{
    MemoryIniFile store;
    store.WriteInteger(kSection, "Players", 1);
    store.WriteInteger(kSection, "SelectBGM", 0);
    return store;
}

}  // namespace

class IdleDemoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // Ticked, a window left alone plays a demo: its caption says デモ, nothing is kept,
    // the window's game is as it was; the key that ends it does nothing else (F2 would
    // start a match); then the wait begins again.
    void ADemoPlaysWhenLeftAloneAndAKeyEndsIt()
    {
        const DataHome home;
        MemoryIniFile store = StoredSettings();
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        int kept = 0;
        window.Replays().onFinished = [&kept](const MatchRecorder::Replay&) { ++kept; };
        const std::string state = DumpState(window.Form(), 0, {});
        const QString caption = window.windowTitle();

        window.Demo().SetWait(std::chrono::milliseconds(20));
        window.Demo().strengthsForTest = std::pair{1, 4};
        window.Menu().mnuIdleDemo->trigger();
        QVERIFY(window.Menu().mnuIdleDemo->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(window.Demo().Showing(), kWaitMs);
        QVERIFY(window.Watch().Watching());
        QCOMPARE(window.windowTitle(), QStringLiteral("Vozerore! 2 - デモ (よわい 対 さいきょう)"));
        QVERIFY(!window.Demo().Waiting());

        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(!window.Demo().Showing());
        QVERIFY(!window.Watch().Watching());
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(DumpState(window.Form(), 0, {}), state);  // F2 started nothing
        QCOMPARE(kept, 0);
        QVERIFY(window.Demo().Waiting());

        // Unticked: the wait ends, and a demo showing stops.
        QTRY_VERIFY_WITH_TIMEOUT(window.Demo().Showing(), kWaitMs);
        window.Demo().SetEnabled(false);
        QVERIFY(!window.Watch().Watching());
        QVERIFY(!window.Demo().Waiting());
        QCOMPARE(kept, 0);
    }

    // A demo waits for the window's game to be idle: not during a match, nor while it is
    // paused; a match left, the wait begins again.
    void NoDemoWhileAMatchRunsOrIsPaused()
    {
        const DataHome home;
        MemoryIniFile store = StoredSettings();
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        window.Demo().SetWait(std::chrono::milliseconds(20));
        window.ChooseStart();
        window.Menu().mnuIdleDemo->trigger();
        QVERIFY(!window.Demo().Waiting());
        QTest::keyClick(&window, Qt::Key_F9);
        QVERIFY(window.Menu().mnuPause->isChecked());
        QVERIFY(!window.Demo().Waiting());
        QTest::qWait(100);
        QVERIFY(!window.Demo().Showing());
        window.Form().LeaveMatch();
        QVERIFY(window.Demo().Waiting());
    }

    // Somebody at the game: every key or click starts the wait again.
    void InputStartsTheWaitAgain()
    {
        const DataHome home;
        MemoryIniFile store = StoredSettings();
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        window.Demo().SetWait(std::chrono::milliseconds(10'000));
        window.Menu().mnuIdleDemo->trigger();
        QVERIFY(window.Demo().Waiting());
        const auto left = [&window] { return window.Demo().RemainingForTest(); };
        QTest::qWait(300);
        const int before = left();
        QTest::keyClick(&window, Qt::Key_Left);
        QVERIFY2(left() > before, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(left())));
        QTest::qWait(300);
        const int beforeClick = left();
        QTest::mouseClick(window.centralWidget(), Qt::LeftButton);
        QVERIFY2(left() > beforeClick, qPrintable(QStringLiteral("%1 → %2").arg(beforeClick).arg(left())));
        QVERIFY(!window.Demo().Showing());
    }

    // Off until chosen: nothing is stored then, and a window whose settings hold nothing
    // plays nothing by itself. Chosen, the value is kept (and read back) either way.
    void StoredOnlyOnceChosen_data()
    {
        QTest::addColumn<int>("choices");
        QTest::addColumn<QString>("stored");
        QTest::newRow("never chosen") << 0 << QString();
        QTest::newRow("ticked") << 1 << QStringLiteral("1");
        QTest::newRow("ticked and unticked") << 2 << QStringLiteral("0");
    }
    void StoredOnlyOnceChosen()
    {
        QFETCH(int, choices);
        QFETCH(QString, stored);
        const DataHome home;
        MemoryIniFile store = StoredSettings();
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            QVERIFY(Activate(window));
            QVERIFY(!window.Menu().mnuIdleDemo->isChecked());
            QVERIFY(!window.Demo().Enabled());
            QVERIFY(!window.Demo().Waiting());
            for (int choice = 0; choice < choices; ++choice)
                window.Menu().mnuIdleDemo->trigger();
            window.close();
        }
        const auto value = store.values.find("Vozerore2\\IdleDemo");
        QCOMPARE(value == store.values.end() ? QString() : QString::fromStdString(value->second), stored);
        TfrmMain again(std::make_unique<SharedSettings>(store));
        QCOMPARE(again.Menu().mnuIdleDemo->isChecked(), stored == QStringLiteral("1"));
        QCOMPARE(again.Demo().Enabled(), stored == QStringLiteral("1"));
    }
};

QTEST_MAIN(IdleDemoTest)
#include "IdleDemoTest.moc"
