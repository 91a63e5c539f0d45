// The about box: title line, centring and the link to our web page.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "DialogTestSupport.h"
#include "dialogs/TfrmAbout.h"

class TfrmAboutTest : public QObject {
    Q_OBJECT

public slots:
    // Takes the place of the desktop's browser while the tests run.
    void openUrl(const QUrl& url) { opened << url; }

private:
    QList<QUrl> opened;

private slots:
    void initTestCase()
    {
        // With this object registered for http and https, QDesktopServices::openUrl calls openUrl
        // here and no browser starts; the handlers stay for the whole test case.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        // Removed at the end so QDesktopServices holds no handler pointing at the test object once
        // it is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // Cleared before each test so the counts in a test refer only to that test.
    void init() { opened.clear(); }

    void titleLineIsSetAndEveryLineCentred()
    {
        TfrmAbout about;
        // The expected label text differs before and after show(), so the assigned titleLine takes
        // effect when the dialog is shown, not when it is assigned.
        about.titleLine = ProgramTitleLine();
        QCOMPARE(about.titleLabel->text(), QStringLiteral("Vozerore! 2"));
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("About Vozerore! 2 ..."));
        QCOMPARE(about.size(), QSize(354, 245));
        QCOMPARE(about.titleLabel->text(), QStringLiteral("Vododidi! Ver 2.52F"));
        for (QLabel* label : {about.titleLabel, about.programCredit, about.musicCredit, about.charactersCredit,
                              about.thanksLine, about.webPageLink}) {
            // Centred in the 354-pixel width: a label 200 pixels wide must sit at x (354 − 200) /
            // 2 = 77.
            QCOMPARE(label->x(), (354 - label->width()) / 2);
            QVERIFY(!label->text().isEmpty());
            // Plain text, so no label's contents are ever read as rich text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(about.titleLabel->width(), about.titleLabel->sizeHint().width());
        QCOMPARE(about.webPageLink->width(), 337);
        QCOMPARE(about.titleLabel->y(), 16);
        QCOMPARE(about.thanksLine->y(), 168);
        QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));
    }

    void picturesAndButton()
    {
        TfrmAbout about;
        QCOMPARE(about.iconPicture->pixmap().size(), QSize(32, 32));
        QCOMPARE(about.iconPicture->geometry(), QRect(72, 80, 32, 32));
        QCOMPARE(about.aboutPicture->pixmap().size(), QSize(70, 40));
        QCOMPARE(about.okButton->text(), QStringLiteral("OK!"));
        QCOMPARE(about.okButton->geometry(), QRect(200, 80, 81, 33));
        QVERIFY(about.okButton->font().italic());
        // Return pressed while the dialog is modal must accept it; without that, exec would not
        // return.
        WhenModalOpens([&about](QWidget*) { QTest::keyClick(&about, Qt::Key_Return); });
        QCOMPARE(about.exec(), int(QDialog::Accepted));
    }

    void linkTurnsRedWhileHeldAndOpensOnlyOurPage()
    {
        TfrmAbout about;
        about.show();
        QLabel* link = about.webPageLink;
        QCOMPARE(link->text(), QString::fromLatin1(kWebPageAddress));
        QCOMPARE(link->toolTip(), QStringLiteral("Go to My Web Page!"));
        QCOMPARE(link->cursor().shape(), Qt::UpArrowCursor);
        QVERIFY(link->font().underline() && link->font().italic() && link->font().bold());
        QCOMPARE(link->font().family(), QStringLiteral("Arial"));
        QCOMPARE(link->font().pixelSize(), 16);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));

        // A press only turns the link red; opened stays empty until the release.
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(opened.isEmpty());
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // A release inside the label opens exactly one URL, the program's own address.
        QCOMPARE(opened, QList<QUrl>{QUrl(QString::fromLatin1(kWebPageAddress))});

        // Pressed on the link, released away from it: blue again, nothing opened.
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(10, 5));
        // At y 200 the release falls outside the label, so it counts as a release away from the
        // link.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(10, 200));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // Still one entry: only the earlier complete click opened anything.
        QCOMPARE(opened.size(), 1);
    }
};

QTEST_MAIN(TfrmAboutTest)
#include "TfrmAboutTest.moc"
