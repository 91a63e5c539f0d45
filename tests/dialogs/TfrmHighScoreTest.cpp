// The high-score dialog: view mode, entry mode and names shown as they are.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/DialogLook.h"
#include "dialogs/TfrmHighScore.h"

namespace {

// Reads the five rows, 1-based, of one column through a getter passed as a member-function
// pointer, so one helper serves the score, level and name columns.
QStringList Column(const TfrmHighScore& dialog, QLabel* (TfrmHighScore::*label)(int) const)
{
    QStringList texts;
    for (int row = 1; row <= 5; ++row)
        texts << (dialog.*label)(row)->text();
    return texts;
}

// How much light the caption of a radio button (right of its indicator) gives on its
// blue ground: the sum of the red channel, which the ground has none of.
long long CaptionInk(QWidget* radio)
{
    // grab renders the widget into a pixmap; starting at x 20 skips the indicator, so only the
    // caption's pixels are summed.
    const QImage shot = radio->grab().toImage();
    long long ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 20; x < shot.width(); ++x)
            ink += qRed(shot.pixel(x, y));
    return ink;
}

// A key event as the keyboard sends it; a held key repeats with autoRepeat set.
void SendKey(QWidget* widget, QEvent::Type type, Qt::Key key, const QString& text, bool autoRepeat)
{
    // The autoRepeat flag is passed through unchanged, so the dialog receives repeats and fresh
    // presses exactly as sent.
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(widget, &event);
}

HighScoreTables DistinctTables()
{
    // Gives the top rows of tables 0 and 1 different scores, names and levels, so the visible row
    // 1 shows which table is on screen.
    HighScoreTables tables = DefaultHighScoreTables();
    tables[0][0] = {50000, "Orig", 30};
    tables[1][0] = {70000, "Poyo", 25};
    return tables;
}

}  // namespace

class TfrmHighScoreTest : public QObject {
    Q_OBJECT

private slots:
    void gridIsLaidOutAsDesigned()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        TfrmHighScore dialog(tables, GameOptions{});
        QCOMPARE(dialog.size(), QSize(416, 256));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ハイスコア(1Player)"));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(Qt::black));
        // Column headers sit six entries apart, at 0, 6 and 18; the rank numbers 1–5 follow the
        // first header, so index 3 holds "3".
        QCOMPARE(dialog.gridLabels[0]->text(), QStringLiteral("Rank"));
        QCOMPARE(dialog.gridLabels[3]->text(), QStringLiteral("3"));
        QCOMPARE(dialog.gridLabels[6]->text(), QStringLiteral("Score"));
        QCOMPARE(dialog.gridLabels[18]->text(), QStringLiteral("Name"));
        QCOMPARE(dialog.gridLabels[0]->geometry(), QRect(20, 30, 40, 16));
        // Rows are 32 pixels apart starting at y 62: row 2 is at 94 and row 5 at 62 + 4 × 32 =
        // 190.
        QCOMPARE(dialog.ScoreLabel(5)->geometry(), QRect(58, 190, 105, 16));
        QCOMPARE(dialog.LevelLabel(2)->geometry(), QRect(176, 94, 57, 16));
        QCOMPARE(dialog.NameLabel(1)->geometry(), QRect(256, 62, 129, 16));
        QVERIFY(dialog.ScoreLabel(1)->alignment() & Qt::AlignRight);
        QVERIFY(dialog.NameLabel(1)->alignment() & Qt::AlignHCenter);
        QCOMPARE(dialog.ScoreLabel(1)->font().pixelSize(), 16);
        QVERIFY(dialog.ScoreLabel(1)->font().bold());
        QCOMPARE(dialog.radios[0]->y(), 220);
        // Placed past the 416×256 dialog's right and bottom edges, so it lies outside the visible
        // form.
        QCOMPARE(dialog.edtDummy->pos(), QPoint(426, 266));
        // The default table runs from 10000 down in steps of 1000, with levels from 10 down.
        QCOMPARE(Column(dialog, &TfrmHighScore::ScoreLabel), QStringList({"10000", "9000", "8000", "7000", "6000"}));
        QCOMPARE(Column(dialog, &TfrmHighScore::LevelLabel), QStringList({"10", "9", "8", "7", "6"}));
    }

    void viewModeSwitchesTables()
    {
        HighScoreTables tables = DistinctTables();
        GameOptions options;
        // EraseMode 1 makes the dialog open on the second table with radio 1 checked.
        options.EraseMode = 1;
        TfrmHighScore dialog(tables, options);
        dialog.show();
        QVERIFY(dialog.radios[1]->isChecked());
        QCOMPARE(dialog.NameLabel(1)->text(), QStringLiteral("Poyo"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ハイスコア(1Player)"));

        QTest::mouseClick(dialog.radios[0], Qt::LeftButton);
        QCOMPARE(dialog.NameLabel(1)->text(), QStringLiteral("Orig"));
        QCOMPARE(dialog.ScoreLabel(1)->text(), QStringLiteral("50000"));
        QCOMPARE(dialog.LevelLabel(1)->text(), QStringLiteral("30"));
        // After a switch, the window title gets the chosen table's name appended.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ハイスコア(1Player) - オリジナル"));
        // Switching tables is a click that leaves view mode open, unlike clicks elsewhere on the
        // form.
        QVERIFY(dialog.isVisible());

        QTest::mouseClick(dialog.radios[1], Qt::LeftButton);
        QCOMPARE(dialog.NameLabel(1)->text(), QStringLiteral("Poyo"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ハイスコア(1Player) - ぽよぽよ"));
    }

    void viewModeClosesOnAClickSpaceOrEsc_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on the form") << "form";
        QTest::newRow("click on a label") << "label";
        QTest::newRow("space") << "space";
        QTest::newRow("escape") << "escape";
    }

    void viewModeClosesOnAClickSpaceOrEsc()
    {
        QFETCH(QString, how);
        HighScoreTables tables = DefaultHighScoreTables();
        TfrmHighScore dialog(tables, GameOptions{});
        WhenModalOpens([&dialog, how](QWidget*) {
            // A failed check leaves this early: the dialog must not stay open then.
            const auto closeAnyway = qScopeGuard([&dialog] {
                if (dialog.isVisible())
                    dialog.done(QDialog::Rejected);
            });
            // Return, A and F2 are pressed first, and each must leave the dialog open.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_A, Qt::Key_F2}) {
                QTest::keyClick(&dialog, key);  // not a way out
                QVERIFY(dialog.isVisible());
            }
            if (how == "form")
                QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(400, 10));
            else if (how == "label")
                QTest::mouseClick(dialog.NameLabel(2), Qt::LeftButton);
            else {
                // The key reaches whatever has the keyboard focus: never a radio button.
                dialog.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&dialog));
                // Falls back to the dialog itself when no widget has focus.
                QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &dialog;
                QVERIFY(qobject_cast<QRadioButton*>(focus) == nullptr);
                QTest::keyClick(focus, how == "space" ? Qt::Key_Space : Qt::Key_Escape);
            }
        });
        // Every way out must give Accepted; the guard's Rejected would come only if the dialog was
        // still open, and would fail this compare.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    // A one-player score of 8500 with the starting tables enters at rank 3.
    void entryModeTakesTheNameOfANewEntry()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        GameOptions options;
        // Default scores are 10000, 9000, 8000, 7000 and 6000; 8500 falls between 9000 and 8000,
        // so it enters at rank 3, and 7000 moves down to row 5.
        const int rank = InsertHighScore(tables[0], 8500, 12);
        QCOMPARE(rank, 3);
        QLabel* hiddenName = nullptr;
        bool closedEarly = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            QVERIFY(dialog->nameBox->isVisible());
            // The name box takes the place of row 3's name label, which is hidden.
            QCOMPARE(dialog->nameBox->pos(), dialog->NameLabel(3)->pos());
            hiddenName = dialog->NameLabel(3);
            QVERIFY(hiddenName->isHidden());
            QCOMPARE(dialog->ScoreLabel(3)->text(), QStringLiteral("8500"));
            QCOMPARE(dialog->LevelLabel(3)->text(), QStringLiteral("12"));
            QCOMPARE(dialog->ScoreLabel(5)->text(), QStringLiteral("7000"));
            // Only the radio for the table the score was entered into is enabled.
            QVERIFY(dialog->radios[0]->isEnabled());
            QVERIFY(!dialog->radios[1]->isEnabled());
            // Clicking the disabled radio, the form, a label and pressing Space all end view mode
            // but must not end entry; row 1 still showing 10000 proves no table switch happened.
            QTest::mouseClick(dialog->radios[1], Qt::LeftButton);
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(400, 10));
            QTest::mouseClick(dialog->NameLabel(1), Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Space);
            // Recorded rather than checked here, so the callback goes on to type the name either
            // way.
            closedEarly = !dialog->isVisible();
            QCOMPARE(dialog->ScoreLabel(1)->text(), QStringLiteral("10000"));
            // Clears any text the box starts with, so the typed name is the whole result.
            dialog->nameBox->clear();
            TypeText(dialog->nameBox, QStringLiteral("ペンギン Jr."));
            QTest::keyClick(dialog->nameBox, Qt::Key_Return);
        });
        // Shows the dialog for table 0 at rank 3 and returns the entered name as a UTF-8
        // std::string.
        const std::string name = AskHighScoreName(tables, options, 0, rank);
        QVERIFY2(!closedEarly, "clicks and Space do not end the entry");
        QCOMPARE(QString::fromStdString(name), QStringLiteral("ペンギン Jr."));
    }

    // However the entry ends, the name stands as typed: Esc and the close button are
    // no way to lose it.
    void entryModeEndsWithTheNameAsTyped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("enter") << "enter";
        QTest::newRow("esc in the name box") << "esc";
        QTest::newRow("close button") << "close";
    }

    void entryModeEndsWithTheNameAsTyped()
    {
        QFETCH(QString, how);
        HighScoreTables tables = DefaultHighScoreTables();
        const int rank = InsertHighScore(tables[0], 8500, 12);
        bool endedThere = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            // The guard captures the dialog pointer by value; it closes the dialog only if a
            // failed check left it open.
            const auto closeAnyway = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            });
            TypeText(dialog->nameBox, QStringLiteral("ぺんぎん"));
            if (how == "enter")
                QTest::keyClick(dialog->nameBox, Qt::Key_Return);
            else if (how == "esc")
                QTest::keyClick(dialog->nameBox, Qt::Key_Escape);
            else
                dialog->close();  // what the window manager's close button sends
            // Recorded inside the callback, so the check that the entry ended at once happens
            // before the guard can close the dialog.
            endedThere = !dialog->isVisible();
        });
        const std::string name = AskHighScoreName(tables, GameOptions{}, 0, rank);
        QVERIFY2(endedThere, "the entry ends at once");
        QCOMPARE(QString::fromStdString(name), QStringLiteral("ぺんぎん"));
    }

    void namesAreAtMostSixteenCharactersAndMayBeEmpty_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("sixteen") << "abcdefghijklmnop" << "abcdefghijklmnop";
        // Input stops after 16 characters: 20 letters are typed and 16 are kept.
        QTest::newRow("twenty") << "abcdefghijklmnopqrst" << "abcdefghijklmnop";
        // The limit counts characters, not bytes: 18 kana typed leave 16 in the name.
        QTest::newRow("kana") << "ぺんぎんぺんぎんぺんぎんぺんぎんぺん" << "ぺんぎんぺんぎんぺんぎんぺんぎん";
    }

    void namesAreAtMostSixteenCharactersAndMayBeEmpty()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        HighScoreTables tables = DefaultHighScoreTables();
        GameOptions options;
        options.EraseMode = 1;
        // 20000 beats every default score, so it enters table 1 at rank 1, and the name is stored
        // at index rank − 1 = 0.
        const int rank = InsertHighScore(tables[1], 20000, 20);
        WhenModalOpens([typed](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            QVERIFY(dialog->radios[1]->isEnabled() && !dialog->radios[0]->isEnabled());
            TypeText(dialog->nameBox, typed);
            // Key_Enter, from the keypad, ends the entry just as Return does in the other tests.
            QTest::keyClick(dialog->nameBox, Qt::Key_Enter);
        });
        tables[1][static_cast<std::size_t>(rank - 1)].Name = AskHighScoreName(tables, options, 1, rank);
        QCOMPARE(QString::fromStdString(tables[1][0].Name), stored);
    }

    // In entry mode the other table's button is disabled, and looks it: its caption is
    // dimmed, not white as on the button that can be used.
    void theDisabledTableButtonLooksDisabled()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        const int rank = InsertHighScore(tables[0], 8500, 12);
        long long enabledInk = 0;
        long long disabledInk = 0;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            QVERIFY(dialog->radios[0]->isEnabled() && !dialog->radios[1]->isEnabled());
            // The ink is measured disabled and then enabled on the same widget, so only the
            // enabled state differs between the two readings.
            disabledInk = CaptionInk(dialog->radios[1]);
            dialog->radios[1]->setEnabled(true);
            enabledInk = CaptionInk(dialog->radios[1]);
            QTest::keyClick(dialog->nameBox, Qt::Key_Return);
        });
        AskHighScoreName(tables, GameOptions{}, 0, rank);
        QVERIFY2(enabledInk > 0, "the caption is drawn");
        // The disabled caption must give under 70% of the enabled ink: if enabled measures 100000,
        // disabled must stay below 70000.
        QVERIFY2(disabledInk < enabledInk * 7 / 10, qPrintable(QStringLiteral("ink %1 against %2").arg(disabledInk).arg(enabledInk)));
    }

    // A key held down when the game ends repeats into the name box: only keys pressed
    // after the box opened type, and go on repeating while held.
    void aKeyHeldFromThePlayDoesNotType()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        const int rank = InsertHighScore(tables[0], 8500, 12);
        QString nameWhileHeld;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = static_cast<TfrmHighScore*>(modal);
            QLineEdit* box = dialog->nameBox;
            // The drop key and Enter, both held since the game: repeats only.
            for (int repeat = 0; repeat < 5; ++repeat) {
                SendKey(box, QEvent::KeyRelease, Qt::Key_X, "x", true);
                SendKey(box, QEvent::KeyPress, Qt::Key_X, "x", true);
                SendKey(box, QEvent::KeyPress, Qt::Key_Return, "\r", true);
            }
            QVERIFY(dialog->isVisible());
            // A release without autoRepeat ends the hold, and still nothing has been typed.
            SendKey(box, QEvent::KeyRelease, Qt::Key_X, "x", false);
            nameWhileHeld = box->text();
            // Pressed afresh, the same key types, and repeats while held.
            SendKey(box, QEvent::KeyPress, Qt::Key_X, "x", false);
            SendKey(box, QEvent::KeyPress, Qt::Key_X, "x", true);
            SendKey(box, QEvent::KeyRelease, Qt::Key_X, "x", false);
            TypeText(box, QStringLiteral("ぺん"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        const std::string name = AskHighScoreName(tables, GameOptions{}, 0, rank);
        QCOMPARE(nameWhileHeld, QString());
        QCOMPARE(QString::fromStdString(name), QStringLiteral("xxぺん"));
    }

    // A name of sixteen wide letters is shown whole in its 129-pixel label: the
    // label's font shrinks until the name fits, still centred and never cut short.
    // Shorter names keep the table's 16 pixels, also in a row where a long name stood.
    void longNamesShrinkToFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("short") << "Penguin" << false;
        QTest::newRow("sixteen capitals") << "WWWWWWWWWWWWWWWW" << true;
        QTest::newRow("sixteen kana") << "ぺんぎんぺんぎんぺんぎんぺんぎん" << true;
        QTest::newRow("sixteen mixed") << "MモMモMモMモMモMモMモMモ" << true;
    }

    void longNamesShrinkToFit()
    {
        QFETCH(QString, name);
        QFETCH(bool, shrinks);
        UseGameFonts();
        HighScoreTables tables = DefaultHighScoreTables();
        // The long name goes into row 2 of table 0 and a short one into the same row of table 1,
        // so the second half can reuse the same label.
        tables[0][1].Name = name.toStdString();
        tables[1][1].Name = "Poyo";
        TfrmHighScore dialog(tables, GameOptions{});
        dialog.show();
        QLabel* label = dialog.NameLabel(2);
        QCOMPARE(label->text(), name);
        QCOMPARE(label->geometry(), QRect(256, 94, 129, 16));
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(label->font().bold());
        // At whatever size the font ends up, the name's advance must fit inside the label's
        // contents rect.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(name) <= label->contentsRect().width());
        QCOMPARE(label->font().pixelSize() < 16, shrinks);
        if (shrinks)
            QVERIFY2(QFontMetrics(DialogFont(16, true)).horizontalAdvance(name) > 129, "too long at 16 pixels");

        // Showing a short name in the same label must bring the font back to 16 pixels, so the
        // shrink does not carry over.
        QTest::mouseClick(dialog.radios[1], Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("Poyo"));
        QCOMPARE(label->font().pixelSize(), 16);
    }

    // Stored names are shown as they are, never as markup.
    void namesWithMarkupAreShownLiterally()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        tables[0][0].Name = "<b>x</b>";
        tables[0][1].Name = std::string(1, 'x');  // (a one-letter literal trips a false GCC 12 -Wrestrict warning)
        // Markup of other kinds, an image tag and an entity, must also be shown as they are.
        tables[0][2].Name = "<img src=\"/etc/passwd\">&amp;";
        TfrmHighScore dialog(tables, GameOptions{});
        dialog.show();
        QCOMPARE(dialog.NameLabel(1)->text(), QStringLiteral("<b>x</b>"));
        for (QLabel* label : dialog.gridLabels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Rendered as text, the tags take room; as markup they would vanish.
        QVERIFY(dialog.NameLabel(1)->sizeHint().width() > 3 * dialog.NameLabel(2)->sizeHint().width());
    }

    void brickFrameIsPainted()
    {
        HighScoreTables tables = DefaultHighScoreTables();
        TfrmHighScore dialog(tables, GameOptions{});
        dialog.show();
        const QImage shot = dialog.grab().toImage();
        const QImage brick(QStringLiteral(":/images/imgRenga.png"));
        QVERIFY(!brick.isNull());
        // The brick image is drawn from the dialog's top-left corner.
        QCOMPARE(shot.pixelColor(5, 5), brick.pixelColor(5, 5));
        // The bottom strip starts at y 256 − 16 = 240, and the bricks repeat every 96 pixels, so
        // shot x 100 matches brick x 4.
        QCOMPARE(shot.pixelColor(100, 256 - 16 + 5), brick.pixelColor(100 - 96, 5));
        // The right strip starts at x 416 − 16 = 400, so shot y 100 matches brick y 100 − 96 = 4.
        QCOMPARE(shot.pixelColor(416 - 16 + 3, 100), brick.pixelColor(3, 100 - 96));
        // Inside the frame, the form's ground is plain black.
        QCOMPARE(shot.pixelColor(200, 120), QColor(Qt::black));
    }
};

QTEST_MAIN(TfrmHighScoreTest)
#include "TfrmHighScoreTest.moc"
