// The asynchronous key state the game polls every tick: Windows key codes from Qt's
// key events, the "pressed since the previous query" latch, auto-repeat, the numeric
// keypad with Num Lock off, and keys let go when the window loses the focus.
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "../window/WindowTestSupport.h"
#include "qt/QtKeyboardState.h"

namespace {

void Send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          bool autoRepeat = false, quint32 scanCode = 0)
{
    QKeyEvent event(type, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 scanCode = 0)
{
    Send(target, QEvent::KeyPress, key, modifiers, false, scanCode);
}

void Release(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 scanCode = 0)
{
    Send(target, QEvent::KeyRelease, key, modifiers, false, scanCode);
}

// A window with a child that has the focus, watched by a key state.
struct Watched {
    Watched()
    {
        child->setFocusPolicy(Qt::StrongFocus);
        child->setGeometry(0, 0, 50, 20);
        window.resize(100, 100);
    }
    QWidget window;
    QLabel* child = new QLabel(&window);
    QtKeyboardState keys{window};
};

}  // namespace

class KeyboardStateTest : public QObject {
    Q_OBJECT

private slots:
    void keyCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("code");
        QTest::newRow("A") << int(Qt::Key_A) << false << 0x41;
        QTest::newRow("Z") << int(Qt::Key_Z) << false << 0x5A;
        QTest::newRow("0") << int(Qt::Key_0) << false << 0x30;
        QTest::newRow("9") << int(Qt::Key_9) << false << 0x39;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << 0x20;
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << 0x0D;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 0x0D;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << false << 0x10;
        QTest::newRow("left arrow") << int(Qt::Key_Left) << false << 0x25;
        QTest::newRow("up arrow") << int(Qt::Key_Up) << false << 0x26;
        QTest::newRow("right arrow") << int(Qt::Key_Right) << false << 0x27;
        QTest::newRow("down arrow") << int(Qt::Key_Down) << false << 0x28;
        // Num Lock on: the keypad sends digits and signs.
        QTest::newRow("NUM 0") << int(Qt::Key_0) << true << 0x60;
        QTest::newRow("NUM 5") << int(Qt::Key_5) << true << 0x65;
        QTest::newRow("NUM 9") << int(Qt::Key_9) << true << 0x69;
        QTest::newRow("NUM *") << int(Qt::Key_Asterisk) << true << 0x6A;
        QTest::newRow("NUM +") << int(Qt::Key_Plus) << true << 0x6B;
        QTest::newRow("NUM -") << int(Qt::Key_Minus) << true << 0x6D;
        QTest::newRow("NUM .") << int(Qt::Key_Period) << true << 0x6E;
        QTest::newRow("NUM /") << int(Qt::Key_Slash) << true << 0x6F;
        // Num Lock off: the same keys send Insert, End, Down, … from the keypad.
        QTest::newRow("NUM 0 as Insert") << int(Qt::Key_Insert) << true << 0x60;
        QTest::newRow("NUM 1 as End") << int(Qt::Key_End) << true << 0x61;
        QTest::newRow("NUM 2 as Down") << int(Qt::Key_Down) << true << 0x62;
        QTest::newRow("NUM 3 as PageDown") << int(Qt::Key_PageDown) << true << 0x63;
        QTest::newRow("NUM 4 as Left") << int(Qt::Key_Left) << true << 0x64;
        QTest::newRow("NUM 5 as Clear") << int(Qt::Key_Clear) << true << 0x65;
        QTest::newRow("NUM 6 as Right") << int(Qt::Key_Right) << true << 0x66;
        QTest::newRow("NUM 7 as Home") << int(Qt::Key_Home) << true << 0x67;
        QTest::newRow("NUM 8 as Up") << int(Qt::Key_Up) << true << 0x68;
        QTest::newRow("NUM 9 as PageUp") << int(Qt::Key_PageUp) << true << 0x69;
        QTest::newRow("NUM . as Delete") << int(Qt::Key_Delete) << true << 0x6E;
        // Keys no player can bind.
        QTest::newRow("F2") << int(Qt::Key_F2) << false << 0;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << false << 0;
        QTest::newRow("main *") << int(Qt::Key_Asterisk) << false << 0;
        QTest::newRow("Control") << int(Qt::Key_Control) << false << 0;
    }

    void keyCodes()
    {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, code);
        QCOMPARE(VirtualKeyOf(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), code);
    }

    // Down now, or pressed since the previous query of that key.
    void pressedSinceThePreviousQuery()
    {
        Watched w;
        QVERIFY(!w.keys.KeyHit(0x53));
        Press(w.child, Qt::Key_S);
        Release(w.child, Qt::Key_S);
        QVERIFY(w.keys.KeyHit(0x53));   // a tap between two queries counts once
        QVERIFY(!w.keys.KeyHit(0x53));  // and only once

        Press(w.child, Qt::Key_D);
        QVERIFY(w.keys.KeyHit(0x44));
        QVERIFY(w.keys.KeyHit(0x44));  // held
        Press(w.child, Qt::Key_S);            // another key meanwhile
        QVERIFY(w.keys.KeyHit(0x44));
        QVERIFY(w.keys.KeyHit(0x53));
        Release(w.child, Qt::Key_D);
        QVERIFY(!w.keys.KeyHit(0x44));
        QVERIFY(w.keys.KeyHit(0x53));  // still held

        // The latch is per key: querying one leaves the others' latches alone.
        Press(w.child, Qt::Key_X);
        Release(w.child, Qt::Key_X);
        QVERIFY(!w.keys.KeyHit(0x5A));
        QVERIFY(w.keys.KeyHit(0x58));
    }

    // Auto-repeat sends release and press pairs while a key is held: they neither let
    // the key go nor count as new presses.
    void autoRepeatIsIgnored()
    {
        Watched w;
        Press(w.child, Qt::Key_A);
        QVERIFY(w.keys.KeyHit(0x41));
        for (int repeat = 0; repeat < 3; ++repeat) {
            Send(w.child, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, true);
            QVERIFY(w.keys.KeyHit(0x41));  // still down
            Send(w.child, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, true);
        }
        Release(w.child, Qt::Key_A);
        QVERIFY(!w.keys.KeyHit(0x41));

        // A repeat alone (the first press was missed) is no press either.
        Send(w.child, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, true);
        QVERIFY(!w.keys.KeyHit(0x42));
    }

    // With Num Lock off the keypad's 2 reads as NUM 2, not as the down arrow.
    void keypadWithNumLockOff()
    {
        Watched w;
        QTest::keyPress(w.child, Qt::Key_Down, Qt::KeypadModifier);
        QVERIFY(w.keys.KeyHit(0x62));
        QVERIFY(!w.keys.KeyHit(0x28));
        QTest::keyRelease(w.child, Qt::Key_Down, Qt::KeypadModifier);
        QVERIFY(!w.keys.KeyHit(0x62));

        QTest::keyPress(w.child, Qt::Key_Down);
        QVERIFY(w.keys.KeyHit(0x28));
        QVERIFY(!w.keys.KeyHit(0x62));
    }

    // A key goes up as the code it went down with, even when Shift changed what the
    // key sends meanwhile; Shift with the digit row still reads the digit.
    void physicalKeyReleasesItsCode()
    {
        Watched w;
        constexpr quint32 kKeyOne = 10;  // the "1" key of the main keyboard
        Press(w.child, Qt::Key_1, Qt::NoModifier, kKeyOne);
        Release(w.child, Qt::Key_Exclam, Qt::ShiftModifier, kKeyOne);
        QVERIFY(w.keys.KeyHit(0x31));
        QVERIFY(!w.keys.KeyHit(0x31));

        Press(w.child, Qt::Key_Exclam, Qt::ShiftModifier, kKeyOne);
        QVERIFY(w.keys.KeyHit(0x31));
        QVERIFY(w.keys.KeyHit(0x31));
        Release(w.child, Qt::Key_1, Qt::NoModifier, kKeyOne);
        QVERIFY(!w.keys.KeyHit(0x31));

        // Both Shift keys held: letting one go keeps Shift down.
        Press(w.child, Qt::Key_Shift, Qt::ShiftModifier, 50);
        Press(w.child, Qt::Key_Shift, Qt::ShiftModifier, 62);
        Release(w.child, Qt::Key_Shift, Qt::ShiftModifier, 50);
        QVERIFY(w.keys.KeyHit(0x10));
        QVERIFY(w.keys.KeyHit(0x10));
        Release(w.child, Qt::Key_Shift, Qt::NoModifier, 62);
        QVERIFY(!w.keys.KeyHit(0x10));
    }

    // Only this window's keys count; a key let go anywhere is up; when the window
    // loses the focus every key is let go, so that none sticks.
    void windowBoundaries()
    {
        Watched w;
        QWidget other;
        Press(&other, Qt::Key_Q);
        QVERIFY(!w.keys.KeyHit(0x51));

        Press(w.child, Qt::Key_W);
        Release(&other, Qt::Key_W);
        QVERIFY(w.keys.KeyHit(0x57));  // the press still counts once
        QVERIFY(!w.keys.KeyHit(0x57));

        w.window.show();
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::keyPress(w.child, Qt::Key_E);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(w.keys.KeyHit(0x45));   // pressed since the last query
        QVERIFY(!w.keys.KeyHit(0x45));  // but no longer down
    }

    void codesOutsideTheTable()
    {
        Watched w;
        Press(w.child, Qt::Key_F5);
        for (int code : {0, -1, 256, 100000, 0x74})
            QVERIFY(!w.keys.KeyHit(code));
    }

    // The game's window collects keys wherever its focus is.
    void mainWindowCollectsKeys()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QWidget* board = window.findChild<QWidget*>(QStringLiteral("imgMain"));
        QTest::keyPress(board, Qt::Key_S);
        QTest::keyPress(window.centralWidget(), Qt::Key_Left);
        QVERIFY(window.Keyboard().KeyHit(0x53));
        QVERIFY(window.Keyboard().KeyHit(0x25));
        QTest::keyRelease(board, Qt::Key_S);
        QVERIFY(!window.Keyboard().KeyHit(0x53));
    }
};

QTEST_MAIN(KeyboardStateTest)
#include "KeyboardStateTest.moc"
