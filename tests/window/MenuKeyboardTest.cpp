// The menus and the play keys share the keyboard: a menu opened from the keyboard and
// left with Esc gives the keys back to the game, while Alt and F10 still open the menus.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "WindowTestSupport.h"
#include "shell/KeyBindings.h"
#include "qt/QtKeyboardState.h"

namespace {

// Types a key as a keyboard would: into the open menu, else into the focused widget.
void Type(TfrmMain& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr)
        target = QApplication::focusWidget();
    if (target == nullptr)
        target = &window;
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

// The menu open now, by its title (empty when none is).
QString OpenMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu == nullptr ? QString() : menu->title();
}

// Pressed since the last look, as the next tick of the game reads it.
bool GameGot(TfrmMain& window, int virtualKey) { return window.Keyboard().KeyHit(virtualKey); }

struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

}  // namespace

Q_DECLARE_METATYPE(Step)

class MenuKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Ways into the menus and out of them with Esc; afterwards the player's keys G, H
    // and S play and open nothing.
    void playKeysReachTheGameOnceTheMenusAreLeft_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("openedBeforeEsc");
        const Step esc{Qt::Key_Escape, Qt::NoModifier};
        QTest::newRow("Alt+O, V, Esc, Esc")
            << QList<Step>{{Qt::Key_O, Qt::AltModifier}, {Qt::Key_V, Qt::NoModifier}, esc, esc}
            << QStringLiteral("対戦相手(&V)");
        QTest::newRow("Alt+G, Esc") << QList<Step>{{Qt::Key_G, Qt::AltModifier}, esc} << QStringLiteral("ゲーム(&G)");
        QTest::newRow("Alt+O, Right, Esc")
            << QList<Step>{{Qt::Key_O, Qt::AltModifier}, {Qt::Key_Right, Qt::NoModifier}, esc}
            << QStringLiteral("ヘルプ(&H)");
        QTest::newRow("F10, Esc") << QList<Step>{{Qt::Key_F10, Qt::NoModifier}, esc} << QStringLiteral("ゲーム(&G)");
        QTest::newRow("F10, Esc, Esc") << QList<Step>{{Qt::Key_F10, Qt::NoModifier}, esc, esc}
                                       << QStringLiteral("ゲーム(&G)");
        QTest::newRow("Alt, Down, Esc")
            << QList<Step>{{Qt::Key_Alt, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}, esc}
            << QStringLiteral("ゲーム(&G)");
    }

    void playKeysReachTheGameOnceTheMenusAreLeft()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, openedBeforeEsc);
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(window.TimerEnabled(Timer::Main));

        QString opened;
        for (const Step& step : steps) {
            if (step.key == Qt::Key_Escape && opened.isEmpty())
                opened = OpenMenu();
            Type(window, step.key, step.modifiers);
        }
        QCOMPARE(opened, openedBeforeEsc);  // the way in did open the menus
        QCOMPARE(OpenMenu(), QString());

        GameGot(window, 'G');  // forget what the menus were typed with
        for (const Qt::Key key : {Qt::Key_G, Qt::Key_H, Qt::Key_S}) {
            Type(window, key);
            QCOMPARE(OpenMenu(), QString());
            QVERIFY2(GameGot(window, key - Qt::Key_A + 'A'), "the game reads the key");
        }
        QVERIFY(!window.menuBar()->hasFocus());
        QVERIFY(window.TimerEnabled(Timer::Main));  // no question was asked, the match runs
    }

    // The menus still open from the keyboard after they were left once.
    void altAndF10StillOpenTheMenus()
    {
        TfrmMain window(SettingsFor(2));
        QVERIFY(Activate(window));
        Type(window, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(OpenMenu(), QStringLiteral("オプション(&O)"));
        Type(window, Qt::Key_Escape);
        QCOMPARE(OpenMenu(), QString());

        Type(window, Qt::Key_G, Qt::AltModifier);
        QCOMPARE(OpenMenu(), QStringLiteral("ゲーム(&G)"));
        Type(window, Qt::Key_Escape);

        Type(window, Qt::Key_F10);
        QCOMPARE(OpenMenu(), QStringLiteral("ゲーム(&G)"));
        Type(window, Qt::Key_Escape);
        QCOMPARE(OpenMenu(), QString());

        Type(window, Qt::Key_Alt);  // the menu bar takes the keys; Down opens the first menu
        Type(window, Qt::Key_Down);
        QCOMPARE(OpenMenu(), QStringLiteral("ゲーム(&G)"));
        Type(window, Qt::Key_Escape);
        QCOMPARE(OpenMenu(), QString());
        Type(window, Qt::Key_G);
        QCOMPARE(OpenMenu(), QString());
    }
};

QTEST_MAIN(MenuKeyboardTest)
#include "MenuKeyboardTest.moc"
