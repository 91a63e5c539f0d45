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
    // Collects button ids, not positions, through group.id; a group with nothing checked gives an
    // empty list, which the tests use for values outside the choices.
    QList<int> checked;
    for (QAbstractButton* button : group.buttons())
        if (button->isChecked())
            checked << group.id(button);
    return checked;
}

}  // namespace

// options and the two speeds are the values every Edit call in these tests works on; init resets
// them before each test.
class TfrmHandicapTest : public QObject {
    Q_OBJECT

    GameOptions options;
    // A speed of 2 is what the defaults test expects on both speed labels.
    std::int32_t player1Speed = 2;
    std::int32_t player2Speed = 2;

    // Shows the dialog over the test's values and looks at it while it is open; a
    // dialog the look leaves open is closed with Cancel. Returns the dialog's result.
    int EditAndLook(TfrmHandicap& dialog, const std::function<void()>& look)
    {
        // look is copied into the callback and the dialog is captured by reference. The scope
        // guard runs both when look returns and when a failed check inside it returns early, so
        // Edit never stays blocked on an open dialog.
        WhenModalOpens([&dialog, look](QWidget*) {
            const auto closeAnyway = qScopeGuard([&dialog] {
                if (dialog.isVisible())
                    dialog.reject();
            });
            look();
        });
        // Edit writes any accepted changes back into the members it is given, as
        // okStoresEveryControl checks.
        return dialog.Edit(options, player1Speed, player2Speed);
    }

private slots:
    void init()
    {
        // Reset so that the edits made in one test never reach the next.
        options = GameOptions{};
        player1Speed = player2Speed = 2;
    }

    void windowLooksAsDesigned()
    {
        // The family check below depends on this substitution being registered first.
        UseGameFonts();
        TfrmHandicap dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ルール設定"));
        QCOMPARE(dialog.size(), QSize(481, 352));
        // Equal minimum and maximum sizes keep the dialog fixed at 481×352.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), 12);
        QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(dialog.btnOK->geometry(), QRect(230, 319, 75, 25));
        QCOMPARE(dialog.btnHelp->text(), QStringLiteral("ヘルプ"));
        QVERIFY(dialog.btnOK->isDefault());
        QCOMPARE(dialog.pgcSetting->tabText(0), QStringLiteral("共通・1人用"));
        QCOMPARE(dialog.pgcSetting->tabText(1), QStringLiteral("2人用"));
        QCOMPARE(dialog.attackNote->text(), QStringLiteral("相手に送るおじゃまキャラの多さを設定します。"));
        QCOMPARE(dialog.speedLabel1P->font().pixelSize(), 15);
    }

    void defaultsAreShown()
    {
        TfrmHandicap dialog;
        // The second tab is selected before Edit, but while the dialog is open the first tab must
        // be current, so each showing starts on tbs1P.
        dialog.pgcSetting->setCurrentIndex(1);
        EditAndLook(dialog, [&dialog] {
            QCOMPARE(dialog.pgcSetting->currentWidget(), dialog.tbs1P);
            // With default options only the erase button with id 0 is checked.
            QCOMPARE(Checked(*dialog.rdgEraseButtons), QList<int>{0});
            QCOMPARE(dialog.rdgEraseButtons->checkedButton()->text(), QStringLiteral("オリジナル(&O)"));
            QCOMPARE(dialog.rdg1PdiffButtons->checkedButton()->text(), QStringLiteral("レベル 1"));
            for (QLabel* label : {dialog.itemLabel1P, dialog.itemLabel2P, dialog.itemLabelSingle})
                QCOMPARE(label->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.attackLabel1P->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.attackLabel2P->text(), QStringLiteral("ふつう"));
            QVERIFY(!dialog.chkSousai->isChecked());
            QCOMPARE(dialog.speedLabel1P->text(), QStringLiteral("2"));
            QCOMPARE(dialog.speedLabel2P->text(), QStringLiteral("2"));
        });
    }

    void slidersShowTheirTexts_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        // The speed label shows the bare number: position 50 shows "50".
        QTest::newRow("fall speed 1P right end") << "speedSlider1P" << 50 << "50";
        QTest::newRow("fall speed 2P odd") << "speedSlider2P" << 7 << "7";
        // Item sliders name their levels; position 0 is the "none" text, and 1 and 3 have their
        // own texts.
        QTest::newRow("items 1P none") << "itemSlider1P" << 0 << "出現しない";
        QTest::newRow("items 2P none") << "itemSlider2P" << 0 << "出現しない";
        QTest::newRow("items single few") << "itemSliderSingle" << 1 << "あまり出ない";
        QTest::newRow("items single many") << "itemSliderSingle" << 3 << "よく出る";
        // Attack sliders run from 0 to 5, each position with its own text; position 3 is the
        // default text shown in defaultsAreShown.
        QTest::newRow("attack 1P none") << "attackSlider1P" << 0 << "なし";
        QTest::newRow("attack 1P very few") << "attackSlider1P" << 1 << "とても少ない";
        QTest::newRow("attack 2P few") << "attackSlider2P" << 2 << "少ない";
        QTest::newRow("attack 2P many") << "attackSlider2P" << 4 << "多い";
        QTest::newRow("attack 2P very many") << "attackSlider2P" << 5 << "とても多い";
    }

    void slidersShowTheirTexts()
    {
        QFETCH(QString, slider);
        QFETCH(int, position);
        QFETCH(QString, text);
        TfrmHandicap dialog;
        // Maps the slider name from the data column to its slider and label, so one test body
        // covers every slider.
        const QMap<QString, std::pair<QSlider*, QLabel*>> pairs{
            {"speedSlider1P", {dialog.speedSlider1P, dialog.speedLabel1P}},
            {"speedSlider2P", {dialog.speedSlider2P, dialog.speedLabel2P}},
            {"itemSlider1P", {dialog.itemSlider1P, dialog.itemLabel1P}},
            {"itemSlider2P", {dialog.itemSlider2P, dialog.itemLabel2P}},
            {"itemSliderSingle", {dialog.itemSliderSingle, dialog.itemLabelSingle}},
            {"attackSlider1P", {dialog.attackSlider1P, dialog.attackLabel1P}},
            {"attackSlider2P", {dialog.attackSlider2P, dialog.attackLabel2P}},
        };
        const auto [bar, label] = pairs.value(slider);
        QString shown;
        EditAndLook(dialog, [&] {
            // The label is read while the dialog is still open; the guard in EditAndLook then
            // cancels it.
            bar->setValue(position);
            shown = label->text();
        });
        QCOMPARE(shown, text);
    }

    void okStoresEveryControl()
    {
        TfrmHandicap dialog;
        WhenModalOpens([&dialog](QWidget*) {
            dialog.speedSlider1P->setValue(50);
            dialog.speedSlider2P->setValue(10);
            // Erase button id 1 is stored as EraseMode 1.
            dialog.rdgEraseButtons->button(1)->click();
            // Difficulty ids are zero-based while Diff1P is one-based: id 2 is stored as 3.
            dialog.rdg1PdiffButtons->button(2)->click();
            dialog.itemSlider1P->setValue(1);
            dialog.itemSlider2P->setValue(0);
            dialog.itemSliderSingle->setValue(3);
            dialog.chkSousai->click();
            dialog.attackSlider1P->setValue(0);
            dialog.attackSlider2P->setValue(5);
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        // Accepted with OK, every control is written back: speeds into the two ints, everything
        // else into options.
        QCOMPARE(dialog.Edit(options, player1Speed, player2Speed), int(QDialog::Accepted));
        QCOMPARE(player1Speed, 50);
        QCOMPARE(player2Speed, 10);
        QCOMPARE(options.EraseMode, 1);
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
        // Two rounds: the second Edit must start again from the stored values, not from the edits
        // discarded by Escape in the first round.
        for (int round = 0; round < 2; ++round) {
            WhenModalOpens([&dialog](QWidget*) {
                dialog.speedSlider1P->setValue(30);
                dialog.rdg1PdiffButtons->button(0)->click();
                dialog.attackSlider2P->setValue(5);
                dialog.itemSliderSingle->setValue(0);
                QTest::keyClick(&dialog, Qt::Key_Escape);
            });
            QCOMPARE(dialog.Edit(options, player1Speed, player2Speed), int(QDialog::Rejected));
            QCOMPARE(player1Speed, 2);
            QCOMPARE(options.Diff1P, before.Diff1P);
            QCOMPARE(options.Attack2P, before.Attack2P);
            QCOMPARE(options.ItemIntervalSingle, before.ItemIntervalSingle);
        }
        // After both cancels, the dialog shows the stored values: speed 2, Diff1P 2 as button id
        // 1, and Attack2P 1 with its position-1 text.
        EditAndLook(dialog, [&dialog] {
            QCOMPARE(dialog.speedSlider1P->value(), 2);
            QCOMPARE(Checked(*dialog.rdg1PdiffButtons), QList<int>{1});
            QCOMPARE(dialog.attackLabel2P->text(), QStringLiteral("とても少ない"));
        });
    }

    // Values edited into the settings file outside the game's ranges.
    void valuesOutsideTheListsShowNoChoiceOrTheDefault()
    {
        // Radio values with no matching button leave every button unchecked. Slider values out of
        // range show the slider's default text.
        options.Diff1P = 7;
        options.EraseMode = -3;
        options.Attack1P = 9;
        options.Attack2P = -1;
        options.ItemInterval2P = 40;
        player2Speed = 1000;
        TfrmHandicap dialog;
        EditAndLook(dialog, [&dialog] {
            QVERIFY(Checked(*dialog.rdg1PdiffButtons).isEmpty());
            QVERIFY(Checked(*dialog.rdgEraseButtons).isEmpty());
            QCOMPARE(dialog.attackLabel1P->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.attackLabel2P->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.itemLabel2P->text(), QStringLiteral("ふつう"));
            QCOMPARE(dialog.speedLabel2P->text(), QStringLiteral("2"));
            dialog.btnOK->click();
        });
        QCOMPARE(options.Diff1P, 7);  // nothing chosen: the value stays
        QCOMPARE(options.EraseMode, -3);
        // 9 is outside the attack range 0–5, so the slider stood at its default position 3, and OK
        // writes 3; likewise ItemInterval2P 40 becomes 2 and player2Speed 1000 becomes 2.
        QCOMPARE(options.Attack1P, 3);
        QCOMPARE(options.ItemInterval2P, 2);
        QCOMPARE(player2Speed, 2);
    }

    // One dialog serves every showing, each over the values it is given; it holds on to
    // none of them afterwards, so it may outlive them (as it outlives a game).
    void eachShowingEditsTheValuesItIsGiven()
    {
        TfrmHandicap dialog;
        {
            // These values exist only inside this block, so the later showing can only work with
            // the test's members.
            GameOptions earlier;
            earlier.Attack1P = 5;
            std::int32_t fast = 40;
            std::int32_t slow = 4;
            WhenModalOpens([&dialog](QWidget*) {
                dialog.speedSlider2P->setValue(8);
                dialog.btnOK->click();
            });
            QCOMPARE(dialog.Edit(earlier, fast, slow), int(QDialog::Accepted));
            QCOMPARE(slow, 8);
        }
        options.Attack1P = 1;
        player1Speed = 30;
        int shownSpeed = 0;
        QString shownAttack;
        const int result = EditAndLook(dialog, [&] {
            shownSpeed = dialog.speedSlider1P->value();
            shownAttack = dialog.attackLabel1P->text();
            dialog.speedSlider2P->setValue(12);
            dialog.btnOK->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // The second showing displays its own values, speed 30 and Attack1P 1, not the earlier 40
        // and 5.
        QCOMPARE(shownSpeed, 30);
        QCOMPARE(shownAttack, QStringLiteral("とても少ない"));
        QCOMPARE(player2Speed, 12);
        // Outside a showing there is nothing to store into.
        dialog.speedSlider1P->setValue(50);
        // btnRogerClick is called with no showing open; player1Speed staying at 30 shows that it
        // then writes nothing.
        dialog.btnRogerClick();
        QCOMPARE(player1Speed, 30);
    }

    void helpButtonOpensTheRulesTopic()
    {
        TfrmHandicap dialog;
        // The help button works even on a dialog that is not shown.
        dialog.btnHelp->click();
        HelpWindow* help = OpenHelpWindow();
        QVERIFY(help != nullptr);
        QCOMPARE(help->CurrentPage(), QUrl("qrc:/help/settings.html"));
        QVERIFY(help->isVisible());
        // The help window is shared, so it is closed here, leaving later tests none open.
        CloseHelp();
    }
};

QTEST_MAIN(TfrmHandicapTest)
#include "TfrmHandicapTest.moc"
