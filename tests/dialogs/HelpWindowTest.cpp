// The help window and the pages compiled into the program.
#include <QFile>
#include <QListWidget>
#include <QScreen>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include "dialogs/HelpWindow.h"

namespace {

// Reads a page from the resource system as UTF-8; a missing resource gives an empty string, which
// callers check with isEmpty.
QString PageText(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Closes the shared help window after every test, so the next test starts with none open and
    // OpenHelpWindow sees only the window that test opens.
    void cleanup() { CloseHelp(); }

    void contextsOpenTheirTopics_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("topic");
        // Each context number opens one page and selects the matching item in the topic list;
        // context 99 is not listed and falls back to the contents page.
        QTest::newRow("contents") << 0 << "qrc:/help/index.html" << "目次";
        QTest::newRow("rules settings") << 14 << "qrc:/help/settings.html" << "ルール設定";
        QTest::newRow("controls") << 15 << "qrc:/help/controls.html" << "操作設定";
        QTest::newRow("unknown context") << 99 << "qrc:/help/index.html" << "目次";
    }

    void contextsOpenTheirTopics()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        QFETCH(QString, topic);
        // The help must open as a visible top-level window that is not modal. The page body must
        // be longer than 200 characters, which shows a real page was loaded rather than an empty
        // browser.
        ShowHelp(context);
        HelpWindow* window = OpenHelpWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->parentWidget() == nullptr);
        QVERIFY(!window->isModal());
        QCOMPARE(window->CurrentPage(), QUrl(page));
        QCOMPARE(window->Topics()->currentItem()->text(), topic);
        QVERIFY(window->Browser()->toPlainText().size() > 200);
    }

    void oneWindowServesEveryRequest()
    {
        ShowHelp(14);
        HelpWindow* first = OpenHelpWindow();
        ShowHelp(15);
        // A second request with a different context reuses the window that is already open instead
        // of creating another.
        QCOMPARE(OpenHelpWindow(), first);
        first->close();
        // QTRY_VERIFY polls, which gives the close time to take effect through the event loop
        // before the pointer is expected to be null.
        QTRY_VERIFY(OpenHelpWindow() == nullptr);
        ShowHelp(0);
        // Once the old window is gone, a new request creates a fresh one.
        QVERIFY(OpenHelpWindow() != nullptr);
    }

    // Beside the window it is opened from: right of it where there is room, else left of
    // it, else over it; never off the screen's free area.
    void helpOpensBesideTheWindow_data()
    {
        QTest::addColumn<QRect>("beside");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1920, 1080);
        const QSize help(720, 520);
        // The window's right edge is x 740. Adding an 8-pixel gap gives 748, and 748 + 720 = 1468
        // fits within 1920; y stays at the window's top.
        QTest::newRow("room on the right") << QRect(100, 200, 640, 420) << help << screen << QPoint(748, 200);
        // On the right, 1000 + 640 + 8 + 720 = 2368 passes 1920, so the help goes to the left:
        // 1000 − 8 − 720 = 272.
        QTest::newRow("room on the left only") << QRect(1000, 100, 640, 420) << help << screen << QPoint(272, 100);
        // Neither side fits, so the help is centred on the window: the centre (949, 549) minus
        // half the help's size (360, 260) gives (589, 289).
        QTest::newRow("no room beside: over it")
            << QRect(400, 300, 1100, 500) << help << screen << QPoint(589, 289);
        // The top at 900 plus the help's height of 520 passes 1080, so y is lifted to 1080 − 520 =
        // 560.
        QTest::newRow("low on the screen: lifted into it")
            << QRect(100, 900, 640, 150) << help << screen << QPoint(748, 560);
        // Coordinates are absolute: on an area starting at x 1920, the right-hand place 2648 + 720
        // = 3368 still fits inside 3840.
        QTest::newRow("a second screen to the right")
            << QRect(2000, 50, 640, 420) << help << QRect(1920, 0, 1920, 1080) << QPoint(2648, 50);
        // The help is larger than the area in both directions; the expected point is the area's
        // top-left corner.
        QTest::newRow("a screen smaller than the help")
            << QRect(10, 10, 300, 200) << help << QRect(0, 0, 640, 480) << QPoint(0, 0);
        // Centring would give (139, −71). Clamped into an area that starts at y 32 and ends at x
        // 800, this becomes (800 − 720, 32) = (80, 32).
        QTest::newRow("area below a top panel") << QRect(300, 40, 400, 300) << help << QRect(0, 32, 800, 568)
                                                << QPoint(80, 32);
    }

    void helpOpensBesideTheWindow()
    {
        QFETCH(QRect, beside);
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QPoint, place);
        // HelpPlacement is a pure function of the window rect, the help's size and the free area,
        // so these rules are checked without showing any window.
        QCOMPARE(HelpPlacement(beside, size, area), place);
    }

    // Opened from a window, the help is placed by it, not at the screen's corner; one
    // still open stays where it is.
    void helpIsPlacedByTheActiveWindow()
    {
        QWidget main;
        main.setGeometry(260, 220, 280, 160);
        main.show();
        main.activateWindow();
        // Waiting for activation makes main the active window that ShowHelp places the help
        // beside.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        ShowHelp(0);
        HelpWindow* help = OpenHelpWindow();
        const QRect area = main.screen()->availableGeometry();
        // Frame geometry is used for both the window and the help, so decorations count in the
        // placement; the next check rules out the help landing at the area's corner.
        QCOMPARE(help->pos(), HelpPlacement(main.frameGeometry(), help->frameGeometry().size(), area));
        QVERIFY(help->pos() != area.topLeft());
        help->move(help->pos() + QPoint(5, 7));
        const QPoint moved = help->pos();
        // After the help is moved by hand, another request must not place it again.
        ShowHelp(14);
        QCOMPARE(help->pos(), moved);
    }

    void escapeAndCtrlWCloseTheHelp_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void escapeAndCtrlWCloseTheHelp()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Typed where the keys go: the page or the topic list.
        for (const bool intoTopics : {false, true}) {
            ShowHelp(0);
            HelpWindow* help = OpenHelpWindow();
            QVERIFY(QTest::qWaitForWindowActive(help));
            // The cast gives both branches of the conditional the same type, QWidget*.
            QWidget* target = intoTopics ? static_cast<QWidget*>(help->Topics()) : help->Browser();
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(OpenHelpWindow() == nullptr);
        }
    }

    void theTopicListOpensPages()
    {
        ShowHelp(0);
        HelpWindow* window = OpenHelpWindow();
        QListWidget* topics = window->Topics();
        QVERIFY(topics->count() >= 3);
        for (int row = 0; row < topics->count(); ++row) {
            QListWidgetItem* item = topics->item(row);
            // Emitting the signal directly stands in for a click, so item geometry does not
            // matter; each item's UserRole data holds its page URL.
            emit topics->itemClicked(item);
            QCOMPARE(window->CurrentPage(), item->data(Qt::UserRole).toUrl());
            QVERIFY2(window->Browser()->toPlainText().size() > 200, qPrintable(item->text()));
        }
    }

    // Every link of every page leads to a page of the program.
    void linksStayInsideTheHelp()
    {
        ShowHelp(0);
        HelpWindow* window = OpenHelpWindow();
        // Group 1 captures the target up to any '#'. The fragment goes to group 2 and is ignored,
        // so a same-page anchor yields an empty target, which passes.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
        for (int row = 0; row < window->Topics()->count(); ++row) {
            const QString page = window->Topics()->item(row)->data(Qt::UserRole).toUrl().path();
            // For qrc:/help/x.html, path() is "/help/x.html", so prefixing ':' gives the resource
            // path ":/help/x.html".
            const QString text = PageText(QStringLiteral(":") + page);
            QVERIFY2(!text.isEmpty(), qPrintable(page));
            for (auto match = href.globalMatch(text); match.hasNext();) {
                const QString target = match.next().captured(1);
                // A colon marks a scheme such as http: or qrc:, so any absolute link fails the
                // test; relative targets are resolved under :/help/.
                QVERIFY2(!target.contains(QLatin1Char(':')), qPrintable(page + " → " + target));
                if (!target.isEmpty())
                    QVERIFY2(QFile::exists(QStringLiteral(":/help/") + target), qPrintable(page + " → " + target));
            }
        }
    }

    // What the pages must tell, spot-checked: the default keys and the settings' names.
    void pagesTellTheGameTruthfully_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("phrases");
        QTest::newRow("controls") << ":/help/controls.html"
                                  << QStringList{"キーカスタマイズ", "1Pデフォルト", "ノート用", "NUM 2",
                                                 "ボタン5以降を利用する", "ジョイスティックが接続されていません。"};
        QTest::newRow("settings") << ":/help/settings.html"
                                  << QStringList{"オリジナル", "ぽよぽよ", "レベル 21", "おじゃまキャラの相殺",
                                                 "出現しない", "とても多い"};
        QTest::newRow("menu") << ":/help/menu.html" << QStringList{"F2", "F9", "F4", "F11", "F12", "Ctrl+X", "F1"};
    }

    void pagesTellTheGameTruthfully()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, phrases);
        // A missing page reads as empty text, so every phrase fails, and each failure names the
        // page and the phrase.
        const QString text = PageText(page);
        for (const QString& phrase : phrases)
            QVERIFY2(text.contains(phrase), qPrintable(page + ": " + phrase));
    }
};

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
