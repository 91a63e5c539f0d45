// "ルール設定": loading, the slider texts, OK and Cancel.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/TfrmHandicap.h"

namespace {

// Radio buttons of a group that are checked, by index.
QList<int> Checked(const QButtonGroup& group)
{
    // The ids come back in the order the group lists its buttons. An empty list means no button is
    // checked, which is how an out-of-range value shows up in
    // valuesOutsideTheListsShowNoChoiceOrTheDefault.
    QList<int> checked;
    for (QAbstractButton* button : group.buttons())
        if (button->isChecked())
            checked << group.id(button);
    return checked;
}

}  // namespace

// Every private slot is a Qt Test function. The members are the values each showing of the dialog
// edits, and the tests read them back after Edit returns to see what OK or Cancel stored.
class TfrmHandicapTest : public QObject {
    Q_OBJECT

    GameOptions options;
    // Both speeds start at 2. defaultsAreShown expects that number in Label3 and Label4, and the
    // Cancel test compares against it.
    std::int32_t speed1P = 2;
    std::int32_t speed2P = 2;

    // Shows the dialog over the test's values and looks at it while it is open; a
    // dialog the look leaves open is closed with Cancel. Returns the dialog's result.
    int EditAndLook(TfrmHandicap& dialog, const std::function<void()>& look)
    {
        // The hook has to be registered before Edit is called, because Edit returns only once the
        // dialog has closed. The result it gives back is the Accepted or Rejected that the hook
        // caused.
        WhenModalOpens([&dialog, look](QWidget*) {
            // The guard also runs when a QCOMPARE inside look fails and returns early. Without it
            // the dialog would stay open and Edit would never return.
            const auto closeAnyway = qScopeGuard([&dialog] {
                if (dialog.isVisible())
                    dialog.reject();
            });
            look();
        });
        return dialog.Edit(options, speed1P, speed2P);
    }

private slots:
    // Qt Test calls init before each test function, so one test's writes to the shared values
    // never reach the next.
    void init()
    {
        options = GameOptions{};
        speed1P = speed2P = 2;
    }

    // UseGameFonts must run before the dialog is built, or the family check would see whatever
    // font the system picks. Equal minimum and maximum sizes mean the window cannot be resized.
    void windowLooksAsDesigned()
    {
        UseGameFonts();
        TfrmHandicap dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ルール設定"));
        QCOMPARE(dialog.size(), QSize(481, 352));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), 12);
        QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(dialog.btnOK->geometry(), QRect(230, 319, 75, 25));
        QCOMPARE(dialog.btnHelp->text(), QStringLiteral("ヘルプ"));
        QVERIFY(dialog.btnOK->isDefault());
        QCOMPARE(dialog.pgcSetting->tabText(0), QStringLiteral("共通・1人用"));
        QCOMPARE(dialog.pgcSetting->tabText(1), QStringLiteral("2人用"));
        QCOMPARE(dialog.Label14->text(), QStringLiteral("相手に送るおじゃまキャラの多さを設定します。"));
        QCOMPARE(dialog.Label3->font().pixelSize(), 15);
    }

    void defaultsAreShown()
    {
        TfrmHandicap dialog;
        // The second tab is selected before showing, so the check for tbs1P proves that Edit
        // itself returns to the first tab.
        dialog.pgcSetting->setCurrentIndex(1);
        EditAndLook(dialog, [&dialog] {
            QCOMPARE(dialog.pgcSetting->currentWidget(), dialog.tbs1P);
            QCOMPARE(Checked(*dialog.rdgEraseButtons), QList<int>{0});
            QCOMPARE(dialog.rdgEraseButtons->checkedButton()->text(), QStringLiteral("オリジナル(&O)"));
            // With the default Diff1P the button reading "レベル 1" is checked. okStoresEveryControl
            // shows the offset: button id 2 stores Diff1P 3.
            QCOMPARE(dialog.rdg1PdiffButtons->checkedButton()->text(), QStringLiteral("レベル 1"));
            for (QLabel* label : {dialog.Label9, dialog.Label10, dialog.Label13})
                QCOMPARE(label->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.lblAttack1->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.lblAttack2->text(), QStringLiteral("ふつう"));
            QVERIFY(!dialog.chkSousai->isChecked());
            QCOMPARE(dialog.Label3->text(), QStringLiteral("2"));
            QCOMPARE(dialog.Label4->text(), QStringLiteral("2"));
        });
    }

    // Each row names a slider, a position to set while the dialog is open, and the text its label
    // must then show. Positions are chosen at the ends and in between.
    void slidersShowTheirTexts_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("fall speed 1P right end") << "TrackBar1" << 50 << "50";
        QTest::newRow("fall speed 2P odd") << "TrackBar2" << 7 << "7";
        QTest::newRow("items 1P none") << "TrackBar3" << 0 << "出現しない";
        QTest::newRow("items 2P none") << "TrackBar4" << 0 << "出現しない";
        QTest::newRow("items single few") << "TrackBar6" << 1 << "あまり出ない";
        QTest::newRow("items single many") << "TrackBar6" << 3 << "よく出る";
        QTest::newRow("attack 1P none") << "tcbAttack1" << 0 << "なし";
        QTest::newRow("attack 1P very few") << "tcbAttack1" << 1 << "とても少ない";
        QTest::newRow("attack 2P few") << "tcbAttack2" << 2 << "少ない";
        QTest::newRow("attack 2P many") << "tcbAttack2" << 4 << "多い";
        QTest::newRow("attack 2P very many") << "tcbAttack2" << 5 << "とても多い";
    }

    void slidersShowTheirTexts()
    {
        QFETCH(QString, slider);
        QFETCH(int, position);
        QFETCH(QString, text);
        TfrmHandicap dialog;
        // Each slider is paired with the label that shows its text; the row's slider name is
        // looked up here.
        const QMap<QString, std::pair<QSlider*, QLabel*>> pairs{
            {"TrackBar1", {dialog.TrackBar1, dialog.Label3}},   {"TrackBar2", {dialog.TrackBar2, dialog.Label4}},
            {"TrackBar3", {dialog.TrackBar3, dialog.Label9}},   {"TrackBar4", {dialog.TrackBar4, dialog.Label10}},
            {"TrackBar6", {dialog.TrackBar6, dialog.Label13}},  {"tcbAttack1", {dialog.tcbAttack1, dialog.lblAttack1}},
            {"tcbAttack2", {dialog.tcbAttack2, dialog.lblAttack2}},
        };
        const auto [bar, label] = pairs.value(slider);
        QString shown;
        EditAndLook(dialog, [&] {
            bar->setValue(position);
            shown = label->text();
        });
        QCOMPARE(shown, text);
    }

    void okStoresEveryControl()
    {
        TfrmHandicap dialog;
        WhenModalOpens([&dialog](QWidget*) {
            dialog.TrackBar1->setValue(50);
            dialog.TrackBar2->setValue(10);
            dialog.rdgEraseButtons->button(1)->click();
            dialog.rdg1PdiffButtons->button(2)->click();
            dialog.TrackBar3->setValue(1);
            dialog.TrackBar4->setValue(0);
            dialog.TrackBar6->setValue(3);
            dialog.chkSousai->click();
            dialog.tcbAttack1->setValue(0);
            dialog.tcbAttack2->setValue(5);
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        QCOMPARE(dialog.Edit(options, speed1P, speed2P), int(QDialog::Accepted));
        QCOMPARE(speed1P, 50);
        QCOMPARE(speed2P, 10);
        QCOMPARE(options.EraseMode, 1);
        // The difficulty group is off by one: button id 2 gives Diff1P 3. The erase group is
        // stored as its id, so button 1 gives EraseMode 1.
        QCOMPARE(options.Diff1P, 3);
        QCOMPARE(options.ItemInterval1P, 1);
        QCOMPARE(options.ItemInterval2P, 0);
        QCOMPARE(options.ItemIntervalSingle, 3);
        QVERIFY(options.isSousai);
        QCOMPARE(options.Attack1P, 0);
        QCOMPARE(options.Attack2P, 5);
    }

    void cancelStoresNothingAndTheNextShowingReloads()
    {
        options.Diff1P = 2;
        options.Attack2P = 1;
        const GameOptions before = options;
        TfrmHandicap dialog;
        // The second round checks that a second Cancel on the same dialog also stores nothing. The
        // edits of the first round, such as TrackBar1 at 30, must not remain as the starting
        // point.
        for (int round = 0; round < 2; ++round) {
            WhenModalOpens([&dialog](QWidget*) {
                dialog.TrackBar1->setValue(30);
                dialog.rdg1PdiffButtons->button(0)->click();
                dialog.tcbAttack2->setValue(5);
                dialog.TrackBar6->setValue(0);
                QTest::keyClick(&dialog, Qt::Key_Escape);
            });
            QCOMPARE(dialog.Edit(options, speed1P, speed2P), int(QDialog::Rejected));
            QCOMPARE(speed1P, 2);
            QCOMPARE(options.Diff1P, before.Diff1P);
            QCOMPARE(options.Attack2P, before.Attack2P);
            QCOMPARE(options.ItemIntervalSingle, before.ItemIntervalSingle);
        }
        EditAndLook(dialog, [&dialog] {
            // The controls are reloaded from the values passed in. speed1P 2 puts TrackBar1 at 2,
            // Diff1P 2 checks button 1, and Attack2P 1 shows the same text as attack position 1 in
            // the slider rows.
            QCOMPARE(dialog.TrackBar1->value(), 2);
            QCOMPARE(Checked(*dialog.rdg1PdiffButtons), QList<int>{1});
            QCOMPARE(dialog.lblAttack2->text(), QStringLiteral("とても少ない"));
        });
    }

    // Values edited into the settings file outside the game's ranges.
    void valuesOutsideTheListsShowNoChoiceOrTheDefault()
    {
        // Diff1P and EraseMode fall outside their radio groups. The attack values, ItemInterval2P
        // and speed2P fall outside their sliders' ranges.
        options.Diff1P = 7;
        options.EraseMode = -3;
        options.Attack1P = 9;
        options.Attack2P = -1;
        options.ItemInterval2P = 40;
        speed2P = 1000;
        TfrmHandicap dialog;
        EditAndLook(dialog, [&dialog] {
            QVERIFY(Checked(*dialog.rdg1PdiffButtons).isEmpty());
            QVERIFY(Checked(*dialog.rdgEraseButtons).isEmpty());
            QCOMPARE(dialog.lblAttack1->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.lblAttack2->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.Label10->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.Label4->text(), QStringLiteral("2"));
            dialog.btnOK->click();
        });
        QCOMPARE(options.Diff1P, 7);  // nothing chosen: the value stays
        QCOMPARE(options.EraseMode, -3);
        // Attack1P 9 was shown at "ふつう" and is written back as 3. ItemInterval2P 40 comes back as
        // 2, and speed2P 1000 comes back as 2. Out-of-range slider values are replaced by their
        // default, unlike the radio groups.
        QCOMPARE(options.Attack1P, 3);
        QCOMPARE(options.ItemInterval2P, 2);
        QCOMPARE(speed2P, 2);
    }

    // One dialog serves every showing, each over the values it is given; it holds on to
    // none of them afterwards, so it may outlive them (as it outlives a game).
    void eachShowingEditsTheValuesItIsGiven()
    {
        TfrmHandicap dialog;
        {
            GameOptions earlier;
            earlier.Attack1P = 5;
            std::int32_t fast = 40;
            std::int32_t slow = 4;
            WhenModalOpens([&dialog](QWidget*) {
                dialog.TrackBar2->setValue(8);
                dialog.btnOK->click();
            });
            // Only TrackBar2 changed, so slow goes from 4 to 8 and is written into this showing's
            // own variable.
            QCOMPARE(dialog.Edit(earlier, fast, slow), int(QDialog::Accepted));
            QCOMPARE(slow, 8);
        }
        options.Attack1P = 1;
        speed1P = 30;
        int shownSpeed = 0;
        QString shownAttack;
        const int result = EditAndLook(dialog, [&] {
            shownSpeed = dialog.TrackBar1->value();
            shownAttack = dialog.lblAttack1->text();
            dialog.TrackBar2->setValue(12);
            dialog.btnOK->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // The second showing starts from speed1P 30, not from the 40 of the earlier showing.
        // Attack1P 1 shows its own text.
        QCOMPARE(shownSpeed, 30);
        QCOMPARE(shownAttack, QStringLiteral("とても少ない"));
        QCOMPARE(speed2P, 12);
        // Outside a showing there is nothing to store into.
        dialog.TrackBar1->setValue(50);
        dialog.btnRogerClick();
        // TrackBar1 was moved to 50 first. An unchanged 30 therefore shows that btnRogerClick
        // wrote nothing into the variables of the last showing.
        QCOMPARE(speed1P, 30);
    }

    // The help window is looked up after the click, and CloseHelp is called at the end.
    void helpButtonOpensTheRulesTopic()
    {
        TfrmHandicap dialog;
        dialog.btnHelp->click();
        HelpWindow* help = OpenHelpWindow();
        QVERIFY(help != nullptr);
        QCOMPARE(help->CurrentPage(), QUrl("qrc:/help/settings.html"));
        QVERIFY(help->isVisible());
        CloseHelp();
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TfrmHandicapTest)
#include "tst_TfrmHandicap.moc"
