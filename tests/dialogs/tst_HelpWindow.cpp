// The help window and the pages compiled into the program.
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include "dialogs/HelpWindow.h"

namespace {

// Returns the resource's text decoded as UTF-8, or an empty string when it cannot be opened, so
// callers can treat an empty result as a missing page.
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
    // Runs after every test function and every data row, so each one starts with no help window
    // open.
    void cleanup() { CloseHelp(); }

    // Each row pairs a context number with the page and the highlighted topic title it must open;
    // 99 matches no known context and is expected to fall back to the contents page.
    void contextsOpenTheirTopics_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("topic");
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
        ShowHelp(context);
        HelpWindow* window = OpenHelpWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        // No parent and not modal: the help window is a free top-level window that leaves the rest
        // of the program usable.
        QVERIFY(window->parentWidget() == nullptr);
        QVERIFY(!window->isModal());
        QCOMPARE(window->CurrentPage(), QUrl(page));
        QCOMPARE(window->Topics()->currentItem()->text(), topic);
        // More than 200 characters shows that the page's content was actually loaded, not just its
        // address set.
        QVERIFY(window->Browser()->toPlainText().size() > 200);
    }

    void oneWindowServesEveryRequest()
    {
        ShowHelp(14);
        HelpWindow* first = OpenHelpWindow();
        ShowHelp(15);
        QCOMPARE(OpenHelpWindow(), first);
        first->close();
        // QTRY_VERIFY keeps the event loop running while it polls, so the window may be released
        // some time after close returns.
        QTRY_VERIFY(OpenHelpWindow() == nullptr);
        ShowHelp(0);
        QVERIFY(OpenHelpWindow() != nullptr);
    }

    void theTopicListOpensPages()
    {
        ShowHelp(0);
        HelpWindow* window = OpenHelpWindow();
        QListWidget* topics = window->Topics();
        QVERIFY(topics->count() >= 3);
        for (int row = 0; row < topics->count(); ++row) {
            QListWidgetItem* item = topics->item(row);
            // Emitting the signal stands in for a mouse click; each item keeps its page URL under
            // Qt::UserRole, which the window must then show.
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
        // Group 1 captures the link target up to any fragment, and group 2 takes the optional
        // "#..." part, so "settings.html#keys" yields "settings.html" and "#top" yields an empty
        // target.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
        for (int row = 0; row < window->Topics()->count(); ++row) {
            // For "qrc:/help/index.html" the path is "/help/index.html", and the ":" prefix turns
            // it into the resource path ":/help/index.html".
            const QString page = window->Topics()->item(row)->data(Qt::UserRole).toUrl().path();
            const QString text = PageText(QStringLiteral(":") + page);
            QVERIFY2(!text.isEmpty(), qPrintable(page));
            for (auto match = href.globalMatch(text); match.hasNext();) {
                const QString target = match.next().captured(1);
                // A colon would mean a scheme such as http: or qrc:, so any link with one is
                // rejected outright.
                QVERIFY2(!target.contains(QLatin1Char(':')), qPrintable(page + " → " + target));
                // An empty target is a link to a fragment on the same page, so there is no file to
                // check; every other target is resolved against the help folder.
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
        const QString text = PageText(page);
        for (const QString& phrase : phrases)
            QVERIFY2(text.contains(phrase), qPrintable(page + ": " + phrase));
    }
};

QTEST_MAIN(HelpWindowTest)
#include "tst_HelpWindow.moc"
