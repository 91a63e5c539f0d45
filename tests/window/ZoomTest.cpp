// The window at ×1, ×2 and ×3: the menu entries, the factor kept in the settings, the
// client area's size and places, the factors offered on screens of several sizes and
// crisp pixels, also on a screen with a device pixel ratio of 2. Full screen: where the
// picture goes, the window on each screen and back, its keys and its setting.
//
// The test brings its own desktop: four screens side by side, given to the offscreen
// platform before the application starts.
#include <cstdio>
#include <memory>

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include "WindowTestSupport.h"
#include "../support/Replicated.h"
#include "qt/QtBoardCanvas.h"
#include "window/FullScreen.h"
#include "window/NetPlay.h"

namespace {

// name, left, width, height (in device pixels), device pixel ratio
struct TestScreen {
    const char* name;
    int left;
    int width;
    int height;
    int ratio;
};
// The platform keeps the screens in the order of their names; the first, "big", is
// the primary screen, where every window opens.
constexpr TestScreen kScreens[] = {
    {"big", 0, 2560, 1440, 1},      // every factor fits; ×2 unless another is chosen
    {"fullhd", 2560, 1920, 1080, 1},  // ×3 is too tall
    {"small", 4480, 1280, 760, 1},    // only ×1: ×2 would fit but for the menu bar and borders
    {"hidpi", 5760, 5120, 2880, 2},   // 2560 × 1440 desktop pixels, each of 2 × 2
};

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

const std::string kZoomKey = std::string(kSection) + "\\Zoom";
const std::string kFullScreenKey = std::string(kSection) + "\\FullScreen";

// Stored settings: the number of players, no music, and "Zoom" as given (none when empty).
MemoryIniFile StoreWith(int players, const QString& zoom)
{
    MemoryIniFile store;
    store.WriteInteger(kSection, "Players", players);
    store.WriteInteger(kSection, "SelectBGM", 0);
    if (!zoom.isEmpty())
        store.WriteText(kSection, "Zoom", zoom.toStdString());
    return store;
}

QString StoredValue(const MemoryIniFile& store, const std::string& key)
{
    const auto found = store.values.find(key);
    return found == store.values.end() ? QStringLiteral("<none>") : QString::fromStdString(found->second);
}

QString StoredZoom(const MemoryIniFile& store) { return StoredValue(store, kZoomKey); }

// Puts the window on the screen; it is fitted to it and centred there.
bool MoveTo(TfrmMain& window, const QString& name)
{
    QScreen* screen = ScreenNamed(name);
    if (screen == nullptr)
        return false;
    window.move(screen->geometry().topLeft() + QPoint(8, 8));
    return QTest::qWaitFor([&] { return window.screen() == screen; });
}

bool InsideItsScreen(const TfrmMain& window)
{
    return window.screen()->availableGeometry().contains(window.frameGeometry());
}

bool CentredOnItsScreen(const TfrmMain& window)
{
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    return area.contains(frame) && frame.topLeft() == QPoint(area.x() + (area.width() - frame.width()) / 2,
                                                             area.y() + (area.height() - frame.height()) / 2);
}

QList<bool> EnabledEntries(const TfrmMain& window)
{
    const MainMenu& m = window.Menu();
    return {m.mnuZoom1->isEnabled(), m.mnuZoom2->isEnabled(), m.mnuZoom3->isEnabled()};
}

QAction* ZoomEntry(const TfrmMain& window, int factor)
{
    const MainMenu& m = window.Menu();
    return factor == 1 ? m.mnuZoom1 : factor == 2 ? m.mnuZoom2 : m.mnuZoom3;
}

// What a widget paints, in device pixels: at the device pixel ratio of its screen.
QImage Painted(QWidget* widget)
{
    QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    painted.setDevicePixelRatio(1);
    return painted;
}

// What the screen shows of a widget, in device pixels. (The offscreen platform cuts
// such a picture to the window's size in desktop pixels, so on a screen whose device
// pixel ratio is above 1 only Painted() sees the whole widget.)
QImage OnScreen(TfrmMain& window, const QWidget* widget)
{
    const QPoint at = widget->mapTo(&window, QPoint(0, 0));
    QImage shown = window.screen()
                       ->grabWindow(window.winId(), at.x(), at.y(), widget->width(), widget->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    return shown;
}

}  // namespace

class ZoomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::primaryScreen() != nullptr);
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("big"));
        QVERIFY(ScreenNamed(QStringLiteral("hidpi")) != nullptr);
        QCOMPARE(ScreenNamed(QStringLiteral("hidpi"))->devicePixelRatio(), 2.0);
    }

    // The entries close the options menu: a submenu of three radio entries.
    void menuEntries()
    {
        MemoryIniFile store = StoreWith(2, {});
        TfrmMain window(std::make_unique<SharedSettings>(store));
        const MainMenu& m = window.Menu();
        QCOMPARE(m.mnuZoom->title(), QStringLiteral("表示倍率(&Z)"));
        const QList<QAction*> options = m.mnuOption->actions();
        QCOMPARE(options.at(options.size() - 2), m.mnuZoom->menuAction());
        const QAction* entries[] = {m.mnuZoom1, m.mnuZoom2, m.mnuZoom3};
        const char* captions[] = {"等倍(&1)", "2倍(&2)", "3倍(&3)"};
        for (int factor = 1; factor <= 3; ++factor) {
            const QAction* entry = entries[factor - 1];
            QCOMPARE(entry->text(), QString::fromUtf8(captions[factor - 1]));
            QCOMPARE(entry->data().toInt(), factor);
            QVERIFY(entry->isCheckable());
            QVERIFY(entry->actionGroup() != nullptr && entry->actionGroup() == m.mnuZoom1->actionGroup());
        }
        QCOMPARE(m.mnuZoom->actions().size(), 3);
    }

    // The factor a window starts with: the stored one as far as the screen allows,
    // otherwise ×2 on a screen 2560 pixels wide and ×1 on a smaller one. Only the
    // factors that fit are offered.
    void startingFactor_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QList<bool>>("offered");
        const QList<bool> all{true, true, true};
        const QList<bool> upToTwo{true, true, false};
        const QList<bool> onlyOne{true, false, false};
        QTest::newRow("big, none stored") << "big" << "" << 2 << all;
        QTest::newRow("big, 1") << "big" << "1" << 1 << all;
        QTest::newRow("big, 3") << "big" << "3" << 3 << all;
        QTest::newRow("big, not a number") << "big" << "x" << 2 << all;
        QTest::newRow("big, 4") << "big" << "4" << 2 << all;
        QTest::newRow("big, 0") << "big" << "0" << 2 << all;
        QTest::newRow("full HD, none stored") << "fullhd" << "" << 1 << upToTwo;
        QTest::newRow("full HD, 2") << "fullhd" << "2" << 2 << upToTwo;
        QTest::newRow("full HD, 3 does not fit") << "fullhd" << "3" << 2 << upToTwo;
        QTest::newRow("small, 3 does not fit") << "small" << "3" << 1 << onlyOne;
        QTest::newRow("small, none stored") << "small" << "" << 1 << onlyOne;
        QTest::newRow("HiDPI, none stored") << "hidpi" << "" << 2 << all;
    }

    void startingFactor()
    {
        QFETCH(QString, screen);
        QFETCH(QString, stored);
        QFETCH(int, factor);
        QFETCH(QList<bool>, offered);
        MemoryIniFile store = StoreWith(2, stored);
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        QVERIFY(MoveTo(window, screen));

        QTRY_COMPARE(window.Zoom(), factor);
        QCOMPARE(window.centralWidget()->size(), QSize(630, 370) * factor);
        QCOMPARE(EnabledEntries(window), offered);
        QVERIFY(ZoomEntry(window, factor)->isChecked());
        QVERIFY(InsideItsScreen(window));
    }

    // Each factor on the big screen, for one and two players: the client area, the
    // places, fonts and bevels grow with it; the menu bar keeps its size.
    void clientArea_data()
    {
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("factor");
        for (const int players : {1, 2})
            for (const int factor : {3, 2, 1})
                QTest::addRow("%dP, x%d", players, factor) << players << factor;
    }

    void clientArea()
    {
        QFETCH(int, players);
        QFETCH(int, factor);
        MemoryIniFile store = StoreWith(players, QStringLiteral("1"));
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        const int menuBarHeight = window.menuBar()->height();
        // Through the other factors first, so that nothing drifts on the way back.
        for (const int other : {3, 2, 1})
            if (other != factor)
                ZoomEntry(window, other)->trigger();
        ZoomEntry(window, factor)->trigger();
        QCOMPARE(window.Zoom(), factor);

        const int width = players == 1 ? 430 : 630;
        QCOMPARE(window.centralWidget()->size(), QSize(width, 370) * factor);
        QCOMPARE(window.menuBar()->height(), menuBarHeight);
        QCOMPARE(window.size(), QSize(width * factor, 370 * factor + menuBarHeight));
        QVERIFY(CentredOnItsScreen(window));

        const std::pair<const char*, QRect> places[] = {
            {"imgClient", {0, 0, width, 370}},  {"pnlMain", {20, 20, 228, 324}},
            {"imgMain", {2, 2, 224, 320}},      {"imgNext1", {2, 2, 32, 64}},
            {"pnlNext", players == 1 ? QRect(275, 20, 36, 68) : QRect(268, 50, 36, 68)},
            {"lblInfo2", {248, 128, 129, 32}},  {"lblWin2", {321, 304, 41, 24}},
            {"lbl1pScore", {275, 164, 120, 32}},
        };
        for (const auto& [name, place] : places) {
            const QWidget* widget = window.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget != nullptr, name);
            QVERIFY2(widget->geometry() == QRect(place.topLeft() * factor, place.size() * factor), name);
        }
        const std::pair<const char*, int> fonts[] = {{"lblInfo1", 29}, {"lblojama1", 24}, {"lbl1pLevel", 16}};
        for (const auto& [name, pixels] : fonts)
            QVERIFY2(window.findChild<QLabel*>(QLatin1String(name))->font().pixelSize() == pixels * factor, name);
        QCOMPARE(window.centralWidget()->font().pixelSize(), 12 * factor);
        QCOMPARE(window.findChild<QFrame*>(QStringLiteral("pnlMain2"))->lineWidth(), 2 * factor);
    }

    // The factor reaches the settings once it was chosen, and comes back from them;
    // while none was chosen nothing is written, and a stored one that does not fit
    // this screen is kept for the next.
    void storedFactor_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("chosen");  // 0: none chosen
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("none chosen") << "big" << "" << 0 << "<none>";
        QTest::newRow("unreadable kept") << "big" << "x" << 0 << "x";
        QTest::newRow("x3 chosen") << "big" << "" << 3 << "3";
        QTest::newRow("x1 chosen over x2") << "big" << "2" << 1 << "1";
        QTest::newRow("x2 chosen as it is shown") << "big" << "" << 2 << "2";
        QTest::newRow("x3 too large here, kept") << "small" << "3" << 0 << "3";
        QTest::newRow("x3 offered no more") << "fullhd" << "" << 3 << "<none>";
    }

    void storedFactor()
    {
        QFETCH(QString, screen);
        QFETCH(QString, stored);
        QFETCH(int, chosen);
        QFETCH(QString, storedAfter);
        MemoryIniFile store = StoreWith(2, stored);
        MemoryIniFile before = store;
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            QVERIFY(Activate(window));
            QVERIFY(MoveTo(window, screen));
            if (chosen != 0) {
                ZoomEntry(window, chosen)->trigger();
                window.ChooseZoom(chosen);  // also when called past the menu
            }
            window.close();
        }
        QCOMPARE(StoredZoom(store), storedAfter);
        // The other values are those any exit writes.
        MemoryIniFile withoutZoom = store;
        withoutZoom.values.erase(kZoomKey);
        before.values.erase(kZoomKey);
        for (const auto& [key, value] : before.values)
            QVERIFY2(withoutZoom.values.at(key) == value, key.c_str());

        if (storedAfter == QStringLiteral("<none>") || screen != QStringLiteral("big"))
            return;
        // The next start shows what was stored.
        TfrmMain next(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(next));
        QCOMPARE(next.Zoom(), storedAfter == QStringLiteral("x") ? 2 : storedAfter.toInt());
    }

    // A window taken to a smaller screen shrinks to what fits there and offers no
    // more; back on the large screen it shows the chosen factor again.
    void followsItsScreen()
    {
        MemoryIniFile store = StoreWith(2, {});
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        window.Menu().mnuZoom3->trigger();
        QCOMPARE(window.Zoom(), 3);

        const std::tuple<const char*, int, QList<bool>> visits[] = {
            {"fullhd", 2, {true, true, false}},
            {"small", 1, {true, false, false}},
            {"big", 3, {true, true, true}},
        };
        for (const auto& [screen, factor, offered] : visits) {
            QVERIFY2(MoveTo(window, QLatin1String(screen)), screen);
            QTRY_COMPARE(window.Zoom(), factor);
            QCOMPARE(EnabledEntries(window), offered);
            QVERIFY2(ZoomEntry(window, factor)->isChecked(), screen);
            QVERIFY2(CentredOnItsScreen(window), screen);
        }
        window.close();
        QCOMPARE(StoredZoom(store), QStringLiteral("3"));
    }

    // What reaches the screen is the drawn board, background and preview, each pixel
    // a square of (factor × device pixel ratio) pixels, with nothing blended: the
    // same after a change of factor in the middle of a match and after more ticks.
    void crispPixels_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("factor");
        for (const QByteArray& screen : {QByteArray("big"), QByteArray("hidpi")})
            for (const int factor : {1, 2, 3})
                QTest::newRow(screen + ", x" + QByteArray::number(factor)) << QString::fromLatin1(screen) << factor;
    }

    void crispPixels()
    {
        QFETCH(QString, screen);
        QFETCH(int, factor);
        MemoryIniFile store = StoreWith(2, QStringLiteral("1"));
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        QVERIFY(MoveTo(window, screen));
        const auto ratio = static_cast<int>(window.screen()->devicePixelRatio());
        QCOMPARE(ratio, screen == QStringLiteral("hidpi") ? 2 : 1);

        window.Form().ChooseStart();
        int tick = 0;
        const auto playUntil = [&](int until) {
            for (; tick < until; ++tick)
                window.Form().MainTimer();
        };
        playUntil(64);  // the pairs have come into view
        ZoomEntry(window, factor)->trigger();
        QCOMPARE(window.Zoom(), factor);
        QWidget* imgClient = window.findChild<QWidget*>(QStringLiteral("imgClient"));
        QWidget* imgMain = window.findChild<QWidget*>(QStringLiteral("imgMain"));
        QWidget* imgMain2 = window.findChild<QWidget*>(QStringLiteral("imgMain2"));
        QWidget* imgNext1 = window.findChild<QWidget*>(QStringLiteral("imgNext1"));
        const int scale = factor * ratio;
        const std::pair<QWidget*, const QImage*> views[] = {{imgMain, &window.Canvas().Shown(0)},
                                                            {imgMain2, &window.Canvas().Shown(1)},
                                                            {imgNext1, &window.Canvas().Next(0)}};
        for (const int until : {64, 65, 90}) {
            playUntil(until);
            QTest::qWait(30);
            for (const auto& [view, image] : views) {
                const QImage expected = Replicated(*image, scale);
                QVERIFY2(Painted(view) == expected, qPrintable(view->objectName()));
                if (ratio == 1)
                    QVERIFY2(OnScreen(window, view) == expected, qPrintable(view->objectName()));
            }
        }
        QVERIFY(window.Canvas().Shown(0) != window.Canvas().Work(0));  // a falling pair is on it
        // The bricks in the corner above the first board.
        const QImage brick = QImage(QStringLiteral(":/images/imgRenga.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(Painted(imgClient).copy(0, 0, 20 * scale, 20 * scale), Replicated(brick.copy(0, 0, 20, 20), scale));
    }

    // Full screen: the largest whole factor at which the two-player picture fits below
    // the menu bar, up to ×8, and the picture shown centred at it.
    void placeFullScreen_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("origin");
        const QSize two(630, 370);
        const QSize one(430, 370);
        QTest::newRow("full HD: the height allows x2") << QSize(1920, 1055) << two << 2 << QPoint(330, 157);
        QTest::newRow("full HD, one player: x2 as well") << QSize(1920, 1055) << one << 2 << QPoint(530, 157);
        QTest::newRow("2560 x 1440: x3") << QSize(2560, 1415) << two << 3 << QPoint(335, 152);
        QTest::newRow("4K: x5") << QSize(3840, 2135) << two << 5 << QPoint(345, 142);
        QTest::newRow("8K: no more than x8") << QSize(7680, 4295) << two << 8 << QPoint(1320, 667);
        QTest::newRow("exactly x2") << QSize(1260, 740) << two << 2 << QPoint(0, 0);
        QTest::newRow("a pixel short of x2") << QSize(1259, 740) << two << 1 << QPoint(314, 185);
        QTest::newRow("the width decides") << QSize(1300, 2000) << two << 2 << QPoint(20, 630);
        QTest::newRow("smaller than x1: the corner in view") << QSize(600, 300) << two << 1 << QPoint(0, 0);
    }

    void placeFullScreen()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, picture);
        QFETCH(int, factor);
        QFETCH(QPoint, origin);
        const FullScreenPlace place = PlaceFullScreen(area, QSize(630, 370), picture);
        QCOMPARE(place.factor, factor);
        QCOMPARE(place.origin, origin);
    }

    // On each screen the window covers the screen: the menu bar at the top, the picture
    // centred below it on black, enlarged with crisp pixels; with one player too. The
    // entry again puts the window back at the factor and place it had.
    void fullScreenAndBack_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("factor");
        QTest::newRow("big") << "big" << 2 << 3;
        QTest::newRow("big, one player") << "big" << 1 << 3;
        QTest::newRow("full HD") << "fullhd" << 2 << 2;
        QTest::newRow("small: x2 without the frame") << "small" << 2 << 2;
        QTest::newRow("HiDPI") << "hidpi" << 2 << 3;
    }

    void fullScreenAndBack()
    {
        QFETCH(QString, screen);
        QFETCH(int, players);
        QFETCH(int, factor);
        MemoryIniFile store = StoreWith(players, QStringLiteral("1"));
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        QVERIFY(MoveTo(window, screen));
        window.move(window.pos() + QPoint(40, 30));  // off centre: it comes back here
        QTRY_COMPARE(window.pos(), window.screen()->geometry().topLeft() + QPoint(48, 38));
        const QRect windowed = window.geometry();
        const QAction* entry = window.Menu().mnuFullScreen;
        QVERIFY(!entry->isChecked());

        window.Menu().mnuFullScreen->trigger();
        QVERIFY(entry->isChecked());
        QTRY_VERIFY(window.isFullScreen());
        const QRect area = window.screen()->geometry();
        QTRY_COMPARE(window.frameGeometry(), area);
        QCOMPARE(window.Zoom(), factor);
        QWidget* client = window.centralWidget();
        const int menuBar = window.menuBar()->height();
        QCOMPARE(window.menuBar()->geometry(), QRect(0, 0, area.width(), menuBar));
        QCOMPARE(client->geometry(), QRect(0, menuBar, area.width(), area.height() - menuBar));
        const QSize picture = QSize(players == 1 ? 430 : 630, 370) * factor;
        QWidget* imgClient = window.findChild<QWidget*>(QStringLiteral("imgClient"));
        const QPoint origin((client->width() - picture.width()) / 2, (client->height() - picture.height()) / 2);
        QCOMPARE(imgClient->geometry(), QRect(origin, picture));
        const QWidget* pnlMain = window.findChild<QWidget*>(QStringLiteral("pnlMain"));
        QCOMPARE(pnlMain->geometry(), QRect(origin + QPoint(20, 20) * factor, QSize(228, 324) * factor));
        QCOMPARE(window.findChild<QWidget*>(QStringLiteral("imgMain"))->geometry(), QRect(QPoint(2, 2) * factor, QSize(224, 320) * factor));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblInfo1"))->font().pixelSize(), 29 * factor);

        // Black around the picture, the bricks and the board in it with crisp pixels.
        const auto ratio = static_cast<int>(window.screen()->devicePixelRatio());
        const QImage shown = Painted(client);
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(shown.pixel(shown.width() - 1, shown.height() - 1)), QColor(Qt::black));
        const QImage brick = QImage(QStringLiteral(":/images/imgRenga.png")).convertToFormat(QImage::Format_RGB32);
        const int scale = factor * ratio;
        QCOMPARE(shown.copy(QRect(origin * ratio, QSize(20, 20) * scale)), Replicated(brick.copy(0, 0, 20, 20), scale));
        QWidget* imgMain = window.findChild<QWidget*>(QStringLiteral("imgMain"));
        QCOMPARE(Painted(imgMain), Replicated(window.Canvas().Shown(0), scale));

        window.Menu().mnuFullScreen->trigger();
        QVERIFY(!entry->isChecked());
        QTRY_VERIFY(!window.isFullScreen());
        QCOMPARE(window.Zoom(), 1);
        QCOMPARE(client->size(), QSize(players == 1 ? 430 : 630, 370));
        QCOMPARE(imgClient->geometry(), QRect(0, 0, client->width(), 370));
        QTRY_COMPARE(window.geometry(), windowed);
        QVERIFY(ZoomEntry(window, 1)->isChecked());
    }

    // Alt+Enter goes to full screen and back; Esc goes back too, but not while a match
    // is being played (paused, it does). Choosing a zoom factor goes back to the window.
    void fullScreenKeys()
    {
        MemoryIniFile store = StoreWith(2, QStringLiteral("1"));
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        QVERIFY(MoveTo(window, QStringLiteral("fullhd")));
        QWidget* client = window.centralWidget();
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(client, enter, Qt::AltModifier);
            QVERIFY(window.IsFullScreen());
            QTest::keyClick(client, enter, Qt::AltModifier);
            QVERIFY(!window.IsFullScreen());
        }

        QTest::keyClick(client, Qt::Key_Return, Qt::AltModifier);
        QVERIFY(window.IsFullScreen());
        QTest::keyClick(client, Qt::Key_Escape);
        QVERIFY(!window.IsFullScreen());
        QVERIFY(!window.Menu().mnuFullScreen->isChecked());

        window.Menu().mnuFullScreen->trigger();
        window.Form().ChooseStart();
        QTest::keyClick(client, Qt::Key_Escape);
        QVERIFY2(window.IsFullScreen(), "Esc is left to the match");
        window.Menu().mnuPause->trigger();
        QVERIFY(window.Menu().mnuPause->isChecked());
        QTest::keyClick(client, Qt::Key_Escape);
        QVERIFY(!window.IsFullScreen());

        window.Menu().mnuFullScreen->trigger();
        QCOMPARE(window.Zoom(), 2);
        window.Menu().mnuZoom1->trigger();
        QVERIFY(!window.IsFullScreen());
        QCOMPARE(window.Zoom(), 1);
        QCOMPARE(client->size(), QSize(630, 370));
    }

    // Full screen reaches the settings once chosen (entered or left) and the next start
    // takes it from there; unused, nothing is written and what is stored stays.
    void storedFullScreen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("startsFull");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("none, unused") << "" << false << 0 << "<none>";
        QTest::newRow("none, chosen") << "" << false << 1 << "1";
        QTest::newRow("none, chosen and left") << "" << false << 2 << "0";
        QTest::newRow("stored, kept") << "1" << true << 0 << "1";
        QTest::newRow("stored, left") << "1" << true << 1 << "0";
        QTest::newRow("off stored") << "0" << false << 0 << "0";
        QTest::newRow("unreadable, kept") << "yes" << false << 0 << "yes";
        QTest::newRow("unreadable, chosen") << "2" << false << 1 << "1";
    }

    void storedFullScreen()
    {
        QFETCH(QString, stored);
        QFETCH(bool, startsFull);
        QFETCH(int, toggles);
        QFETCH(QString, storedAfter);
        MemoryIniFile store = StoreWith(2, {});
        if (!stored.isEmpty())
            store.WriteText(kSection, "FullScreen", stored.toStdString());
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            QVERIFY(Activate(window));
            QCOMPARE(window.IsFullScreen(), startsFull);
            QTRY_COMPARE(window.isFullScreen(), startsFull);
            QCOMPARE(window.Menu().mnuFullScreen->isChecked(), startsFull);
            if (startsFull)
                QTRY_COMPARE(window.frameGeometry(), window.screen()->geometry());
            for (int toggle = 0; toggle < toggles; ++toggle)
                window.Menu().mnuFullScreen->trigger();
            window.close();
        }
        QCOMPARE(StoredValue(store, kFullScreenKey), storedAfter);
        if (storedAfter != QStringLiteral("1"))
            return;
        TfrmMain next(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(next));
        QVERIFY(next.IsFullScreen());
        QTRY_COMPARE(next.frameGeometry(), next.screen()->geometry());
    }

    // A net match's status line lies where it hides nothing of the boards, their
    // previews and the "Next" caption, at every factor; it goes with the net match.
    void netStatusHidesNoBoard()
    {
        MemoryIniFile store = StoreWith(2, QString());
        TfrmMain window(std::make_unique<SharedSettings>(store));
        QVERIFY(Activate(window));
        QVERIFY(MoveTo(window, QStringLiteral("big")));
        NetRequest hosting;
        hosting.port = 0;
        hosting.code = "ZOOM7";
        QVERIFY(window.Net().Begin(hosting));
        auto* status = window.findChild<QLabel*>(QStringLiteral("lblNetStatus"));
        QVERIFY(status != nullptr);
        const auto placeOf = [&window](const QWidget* widget) {
            return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        };
        for (const int factor : {1, 2, 3}) {
            window.ChooseZoom(factor);
            QCOMPARE(window.Zoom(), factor);
            QTRY_VERIFY(status->isVisible());
            QVERIFY(status->text().contains(QStringLiteral("ZOOM7")));
            for (const char* name : {"pnlMain", "pnlMain2", "pnlNext", "pnlNext2", "lblInfo1", "imgClient"}) {
                const QWidget* covered = window.findChild<QWidget*>(QLatin1String(name));
                QVERIFY2(!placeOf(status).intersects(placeOf(covered)), name);
            }
            QVERIFY(window.rect().contains(placeOf(status)));
        }
        window.Net().Leave();
        QVERIFY(!status->isVisible());
    }
};

// The screens are set before the application starts; the rest is QtTest's usual main.
int main(int argc, char** argv)
{
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly)) {
        std::fputs("cannot write the screens' description\n", stderr);
        return 1;
    }
    QByteArray screens;
    QByteArray ratios;
    for (const TestScreen& screen : kScreens) {
        screens += QStringLiteral(R"(%1{"name": "%2", "x": %3, "y": 0, "width": %4, "height": %5, )"
                                  R"("logicalDpi": 96, "logicalBaseDpi": 96})")
                       .arg(screens.isEmpty() ? "" : ", ", screen.name)
                       .arg(screen.left)
                       .arg(screen.width)
                       .arg(screen.height)
                       .toUtf8();
        ratios += (ratios.isEmpty() ? "" : ";") + QByteArray(screen.name) + "=" + QByteArray::number(screen.ratio);
    }
    config.write("{\"screens\": [" + screens + "]}");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    qputenv("QT_SCREEN_SCALE_FACTORS", ratios);

    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    ZoomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ZoomTest.moc"
