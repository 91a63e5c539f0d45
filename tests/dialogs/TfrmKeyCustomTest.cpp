// "キーカスタマイズ": keys from the settings file, templates, the joystick page and OK.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/GameLanguage.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/TfrmKeyCustom.h"

namespace {

// Reads the six key lists of one player in slot order. Player 0 uses slots 0 to 5 and player 1
// uses slots 6 to 11. A list with no current row gives an empty string, which is how the tests
// spot a stored value the lists do not have.
QStringList Shown(const std::array<QComboBox*, kKeySlots>& lists, int player)
{
    QStringList texts;
    for (int n = 0; n < kActionsPerPlayer; ++n)
        texts << lists[static_cast<std::size_t>(player * kActionsPerPlayer + n)]->currentText();
    return texts;
}

// Chooses a row as the user does: with the keyboard in the open list.
void UserChooses(QComboBox* list, const QString& text)
{
    // A failed QVERIFY returns from this helper early, so a missing row ends the check here,
    // before any key is pressed.
    const int row = list->findText(text);
    QVERIFY(row >= 0);
    // Starts one row away from the target so that the arrow key really moves the index. QComboBox
    // emits activated only when the user changes the row this way, not on setCurrentIndex. For row
    // 0 the start is row 1 and the key is Up; for any other row the start is the row above and the
    // key is Down.
    list->setCurrentIndex(row == 0 ? 1 : row - 1);
    QTest::keyClick(list, row == 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(list->currentIndex(), row);
}

// Counts every row of a list, including the leading "None" row of the joystick lists.
int Rows(const QComboBox* list) { return list->count(); }

}  // namespace

class TfrmKeyCustomTest : public QObject {
    Q_OBJECT

    KeyBindings keys;

private slots:
    // Runs before each test function, so changes such as the zero fill or the joystick fields set
    // by one test never reach the next.
    void init() { keys = KeyBindings{}; }
    // Puts the language back after each test, because the caption test switches to English and
    // later tests compare Japanese captions.
    void cleanup() { UseLanguage(GameLanguage::Japanese); }

    // Each key's caption is written in the dialog's own letters, whole, left of its list
    // and clear of every other control; the lists of a column line up, and the two
    // players' groups lie side by side on the page. Longer words widen the dialog.
    void keyCaptionsHaveTheRoomTheyNeed_data()
    {
        QTest::addColumn<bool>("english");
        // Only the Japanese captions fit the designed width of 569 pixels; the English row expects
        // the dialog to have grown.
        QTest::addColumn<bool>("designedWidth");
        QTest::newRow("Japanese") << false << true;
        QTest::newRow("English") << true << false;
    }

    void keyCaptionsHaveTheRoomTheyNeed()
    {
        QFETCH(bool, english);
        QFETCH(bool, designedWidth);
        UseLanguage(english ? GameLanguage::English : GameLanguage::Japanese);
        NoJoysticks none;
        // The fourth argument supplies an in-memory settings file, so this test reads and writes
        // no file on disk; the parent is null.
        TfrmKeyCustom dialog(keys, none, nullptr, [] { return std::make_unique<MemoryIniFile>(); });
        dialog.show();
        // The dialog sits at exactly 569 pixels wide only when the row says the designed width
        // should hold.
        QCOMPARE(dialog.width() == 569, designedWidth);
        // The dialog's pixel font size is the size every caption must use, so no caption shrinks
        // its letters to fit.
        const int letters = dialog.font().pixelSize();
        for (QGroupBox* group : {dialog.keyGroup1P, dialog.keyGroup2P}) {
            QVERIFY(dialog.tbsKeyboard->rect().contains(group->geometry()));
            const QList<QLabel*> captions = group->findChildren<QLabel*>();
            QCOMPARE(captions.size(), 7);  // the preset's and the six keys'
            for (QLabel* caption : captions) {
                QCOMPARE(caption->font().pixelSize(), letters);
                // The rectangle covers the glyphs actually drawn, measured from the label's
                // position with the font's advance width. A label widget wider than its text
                // therefore counts only the part the text fills.
                const QRect text(caption->pos(),
                                 QSize(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->height()));
                QVERIFY2(group->rect().contains(text), qPrintable(caption->text()));
                // Popup windows such as a combo box's drop-down are skipped, and so are children
                // hidden within the group. Only controls drawn on the page can cover a caption.
                for (QWidget* other : group->findChildren<QWidget*>())
                    if (other != caption && !other->isWindow() && other->isVisibleTo(group))
                        QVERIFY2(!other->geometry().intersects(text),
                                 qPrintable(caption->text() + QStringLiteral(" under ") + other->metaObject()->className()));
            }
        }
        QVERIFY(!dialog.keyGroup1P->geometry().intersects(dialog.keyGroup2P->geometry()));
        // Left, drop and turn left share a column, as do right and turn right.
        for (const auto& [first, second] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 4}, std::pair{6, 9}})
            QCOMPARE(dialog.keyLists[static_cast<std::size_t>(first)]->x(),
                     dialog.keyLists[static_cast<std::size_t>(second)]->x());
        QVERIFY(dialog.rect().contains(dialog.btnHelp->geometry()));
        // Keeps the help button against the right edge, within 20 pixels, even when the dialog has
        // widened for English.
        QVERIFY(dialog.btnHelp->geometry().right() > dialog.width() - 20);
    }

    void firstOpeningShowsTheDefaultSets()
    {
        TempSettings temp;
        NoJoysticks none;
        TfrmKeyCustom dialog(keys, none);
        // The joystick page is picked before showing; the check below proves that showing returns
        // the dialog to the keyboard page.
        dialog.pages->setCurrentIndex(1);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("キーカスタマイズ"));
        QCOMPARE(dialog.size(), QSize(569, 368));
        QCOMPARE(dialog.pages->currentWidget(), dialog.tbsKeyboard);
        QCOMPARE(dialog.templateList1P->currentText(), QStringLiteral("1Pデフォルト"));
        QCOMPARE(dialog.templateList2P->currentText(), QStringLiteral("2Pデフォルト"));
        QCOMPARE(Rows(dialog.templateList1P), 3);
        // Each key list has 58 rows, and the last one reads "0".
        QCOMPARE(Rows(dialog.keyLists[11]), 58);
        QCOMPARE(dialog.keyLists[11]->itemText(57), QStringLiteral("0"));
        QCOMPARE(Shown(dialog.keyLists, 0), QStringList({"S", "D", "X", "G", "H", "B"}));
        QCOMPARE(Shown(dialog.keyLists, 1), QStringList({"←", "→", "↓", "NUM 2", "NUM 3", "NUM 6"}));
        // The combo table starts with player 1's template list, and the key lists begin at offset
        // 2, so entry 2 + 6 is keyLists[6].
        QCOMPARE(dialog.keyComboTable[0], dialog.templateList1P);
        QCOMPARE(dialog.keyComboTable[2 + 6], dialog.keyLists[6]);
        QVERIFY(!dialog.grpJoy1->isEnabled());
        QVERIFY(!dialog.chkJoyButtonex2->isEnabled());
        // Without extended buttons a joystick list holds "None" and four buttons.
        QCOMPARE(Rows(dialog.joyLists[0][0]), 5);
        QCOMPARE(dialog.joyLists[1][3]->currentText(), QStringLiteral("None"));
        QCOMPARE(dialog.joyLists[1][0]->currentText(), QStringLiteral("Button 1"));
        // The settings file must not exist after the constructor, so merely opening the dialog
        // writes nothing.
        QVERIFY2(!temp.Exists(), "opening reads only");
    }

    // The lists show what the settings file holds, not the bindings in memory.
    void keysComeFromTheSettingsFile()
    {
        TempSettings temp;
        // Key rows start with "A" at row 22, so rows 22 and 23 show "A" and "B". Row 99 lies past
        // the 58 rows, and template 7 past the three templates.
        temp.Store({{"Vozerore2/key/1Pkey0", "22"}, {"Vozerore2/key/1Pkey1", "23"}, {"Vozerore2/key/1Pkey3", "99"},
                    {"Vozerore2/key/1PTemplete", "-1"}, {"Vozerore2/key/2PTemplete", "7"}});
        // The bindings in memory are zeroed, so any text the lists show can only have come from
        // the file.
        keys.keyItem.fill(0);
        NoJoysticks none;
        TfrmKeyCustom dialog(keys, none);
        QCOMPARE(Shown(dialog.keyLists, 0), QStringList({"A", "B", "", "", "", ""}));
        // An out-of-range row leaves the list with no current row instead of clamping to the last
        // one.
        QCOMPARE(dialog.keyLists[3]->currentIndex(), -1);
        QCOMPARE(dialog.templateList1P->currentIndex(), -1);
        QCOMPARE(dialog.templateList2P->currentIndex(), -1);
        // No template to fall back on: player 2's lists stay empty.
        QCOMPARE(Shown(dialog.keyLists, 1), QStringList({"", "", "", "", "", ""}));

        // The callback runs once exec has opened the dialog modally, and clicks OK from inside the
        // dialog's event loop.
        WhenModalOpens([&dialog](QWidget*) { dialog.btnOK->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        const QMap<QString, QString> stored = temp.Values();
        // A list with no current row is stored as -1, and so is a template list with none.
        QCOMPARE(stored.value("Vozerore2/key/1Pkey3"), QStringLiteral("-1"));
        QCOMPARE(stored.value("Vozerore2/key/2PTemplete"), QStringLiteral("-1"));
        QCOMPARE(keys.keyItem[1], 23);
        // OK turns each stored row into a key code as well: row 23 becomes 'B', and row -1 becomes
        // code 0.
        QCOMPARE(keys.keyCode[1], 'B');
        QCOMPARE(keys.keyItem[3], -1);
        QCOMPARE(keys.keyCode[3], 0);
    }

    void aTemplateFillsTheListsAndAHandChosenKeyBlanksIt()
    {
        TempSettings temp;
        NoJoysticks none;
        TfrmKeyCustom dialog(keys, none);
        dialog.show();
        // Choosing a template as a user does copies its six keys into that player's lists only;
        // player 2's template stays as it was.
        UserChooses(dialog.templateList1P, "ノート用");
        QCOMPARE(Shown(dialog.keyLists, 0), QStringList({"J", "K", "M", "Z", "X", "S"}));
        QCOMPARE(dialog.templateList1P->currentText(), QStringLiteral("ノート用"));
        QCOMPARE(dialog.templateList2P->currentText(), QStringLiteral("2Pデフォルト"));

        // A key changed by hand clears the template of its own player and leaves the other
        // player's template untouched.
        UserChooses(dialog.keyLists[Drop], "A");
        QCOMPARE(dialog.templateList1P->currentIndex(), -1);
        QCOMPARE(dialog.templateList2P->currentText(), QStringLiteral("2Pデフォルト"));
        UserChooses(dialog.keyLists[6 + QuickTurn], "Space");
        QCOMPARE(dialog.templateList2P->currentIndex(), -1);

        // Calls the OK slot directly on the shown dialog, which saves without going through exec.
        dialog.btnOKClick();
        const QMap<QString, QString> stored = temp.Values();
        QCOMPARE(stored.value("Vozerore2/key/1PTemplete"), QStringLiteral("-1"));
        QCOMPARE(stored.value("Vozerore2/key/2PTemplete"), QStringLiteral("-1"));
        // With "A" at row 22, "J" is row 31. The drop slot holds "A" and is stored as 22, while
        // "Space" is row 0.
        QCOMPARE(stored.value("Vozerore2/key/1Pkey0"), QStringLiteral("31"));
        QCOMPARE(stored.value("Vozerore2/key/1Pkey2"), QStringLiteral("22"));
        QCOMPARE(stored.value("Vozerore2/key/2Pkey5"), QStringLiteral("0"));
        // Twelve key values plus the two template values make fourteen entries.
        QCOMPARE(stored.size(), 14);
        QCOMPARE(keys.keyCode[Drop], 'A');
        // The hand-chosen "Space" becomes key code 0x20.
        QCOMPARE(keys.keyCode[6 + QuickTurn], 0x20);
    }

    void cancelChangesNeitherFileNorBindings()
    {
        TempSettings temp;
        // Two fake devices answer, so ticking the first device box succeeds and enables its
        // controls before Cancel.
        FakeJoysticks two(2);
        keys.keyItem[0] = 5;
        const KeyBindings before = keys;
        TfrmKeyCustom dialog(keys, two);
        WhenModalOpens([&dialog](QWidget*) {
            UserChooses(dialog.keyLists[0], "Z");
            dialog.chkJoy1->click();
            dialog.chkJoyButtonex1->click();
            dialog.btnCancel->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // Cancel writes no settings file, and the key rows in memory equal the copy taken before
        // the dialog opened.
        QVERIFY(!temp.Exists());
        QCOMPARE(keys.keyItem, before.keyItem);
        QCOMPARE(keys.joystick[0].enabled, false);
        QCOMPARE(keys.joystick[0].exButtons, false);
        // The device query writes its calibration into the live record even so.
        QCOMPARE(keys.joystick[0].xCenter, 32767u);
    }

    // Ticking a device box with no joystick: refused with a message box.
    void aMissingJoystickIsRefused()
    {
        TempSettings temp;
        // One fake device answers, at index 0; a query for index 1 finds nothing.
        FakeJoysticks one(1);
        TfrmKeyCustom dialog(keys, one);
        dialog.show();
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The handler reads the message box that appears when the second device box is ticked,
        // then closes it with its only button.
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            box->button(QMessageBox::Ok)->click();
        });
        dialog.chkJoy2->click();
        QCOMPARE(text, QStringLiteral("ジョイスティックが接続されていません。"));
        QCOMPARE(caption, QStringLiteral("認識失敗"));
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(!dialog.chkJoy2->isChecked());
        QVERIFY(!dialog.grpJoy2->isEnabled());
        QVERIFY(!dialog.chkJoyButtonex2->isEnabled());
        // The button list itself is disabled, not merely hidden behind its disabled group.
        QVERIFY(!dialog.joyLists[1][0]->isEnabledTo(dialog.grpJoy2));

        dialog.chkJoy1->click();  // device 0 answers
        QVERIFY(dialog.chkJoy1->isChecked());
        QVERIFY(dialog.grpJoy1->isEnabled());
        QVERIFY(dialog.chkJoyButtonex1->isEnabled());
        // The fake records each device index queried, in order: the refused device 1 first, then
        // device 0.
        QCOMPARE(one.queried, (std::vector<int>{1, 0}));
    }

    // The record has a joystick enabled that is gone now: refused while opening, and
    // OK stores it as not used.
    void anEnabledJoystickThatIsGoneIsRefusedOnOpening()
    {
        TempSettings temp;
        NoJoysticks none;
        keys.joystick[0].enabled = true;
        bool refused = false;
        // The handler must be set up before the constructor, because the refusal box opens while
        // the dialog is still being built.
        WhenModalOpens([&refused](QWidget* modal) {
            refused = qobject_cast<QMessageBox*>(modal) != nullptr;
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        TfrmKeyCustom dialog(keys, none);  // the message box shows from the constructor
        QVERIFY(refused);
        QVERIFY(!dialog.chkJoy1->isChecked());
        // The refused device is stored as not in use, even though the record came in with it
        // enabled.
        dialog.btnOKClick();
        QVERIFY(!keys.joystick[0].enabled);
    }

    void buttonListsFollowTheExtendedButtonsBox()
    {
        TempSettings temp;
        FakeJoysticks two(2);
        JoystickBinding& joy = keys.joystick[0];
        joy.enabled = true;
        joy.exButtons = true;
        // Extended buttons give 17 rows, "None" plus buttons 1 to 16, so buttons 12, 9 and 16 can
        // all be shown.
        joy.turnLeftButton = 12;
        joy.pauseButton = 9;
        joy.quickTurnButton = 16;
        TfrmKeyCustom dialog(keys, two);
        dialog.show();
        const auto& lists = dialog.joyLists[0];
        QCOMPARE(lists[0]->currentText(), QStringLiteral("Button 12"));
        QCOMPARE(lists[3]->currentText(), QStringLiteral("Button 9"));
        QCOMPARE(Rows(lists[2]), 17);
        QCOMPARE(lists[2]->itemText(16), QStringLiteral("Button 16"));
        QCOMPARE(Rows(dialog.joyLists[1][0]), 5);
        // All 17 rows are visible at once in the open list, so it never needs to scroll.
        QCOMPARE(lists[0]->maxVisibleItems(), 17);

        // With extended buttons off, each list shrinks to five rows. Choices above button 4 fall
        // back to "None", while turn-right's "Button 2" survives.
        dialog.chkJoyButtonex1->click();  // off
        for (QComboBox* list : lists)
            QCOMPARE(Rows(list), 5);
        QCOMPARE(lists[0]->currentText(), QStringLiteral("None"));
        QCOMPARE(lists[1]->currentText(), QStringLiteral("Button 2"));
        QCOMPARE(lists[3]->currentText(), QStringLiteral("None"));

        // Turning extended buttons back on restores the rows, but the choices reset to "None" stay
        // "None".
        dialog.chkJoyButtonex1->click();  // on again: the rows come back, the choices stay
        QCOMPARE(Rows(lists[3]), 17);
        QCOMPARE(lists[3]->currentText(), QStringLiteral("None"));

        dialog.btnOKClick();
        // "None" is stored as button 0.
        QCOMPARE(joy.pauseButton, 0);
        QCOMPARE(joy.turnLeftButton, 0);
        QCOMPARE(joy.turnRightButton, 2);
        QVERIFY(joy.exButtons);
        QVERIFY(joy.enabled);
        // OK updates the bindings in memory, but writes no joystick key to the settings file.
        QVERIFY2(!temp.Values().contains("Vozerore2/Joy/1PPause"), "joystick choices are stored at exit");
    }

    // Button numbers the lists do not have show no choice and are stored as "None".
    void buttonNumbersOutsideTheLists_data()
    {
        QTest::addColumn<bool>("exButtons");
        QTest::addColumn<int>("button");
        // 40 lies past the 17 extended rows, -2 is below every row, and 5 is past the five basic
        // rows.
        QTest::newRow("40 with extended buttons") << true << 40;
        QTest::newRow("negative") << false << -2;
        QTest::newRow("5 without extended buttons") << false << 5;
    }

    void buttonNumbersOutsideTheLists()
    {
        QFETCH(bool, exButtons);
        QFETCH(int, button);
        TempSettings temp;
        FakeJoysticks two(2);
        // A fresh record for player 2's joystick, so only the two fields set next decide what the
        // list shows.
        keys.joystick[1] = JoystickBinding{};
        keys.joystick[1].exButtons = exButtons;
        keys.joystick[1].turnRightButton = button;
        TfrmKeyCustom dialog(keys, two);
        QCOMPARE(dialog.joyLists[1][1]->currentIndex(), -1);
        dialog.btnOKClick();
        // A number with no row is stored as 0, the "None" button.
        QCOMPARE(keys.joystick[1].turnRightButton, 0);
    }

    void helpButtonOpensTheControlsTopic()
    {
        TempSettings temp;
        NoJoysticks none;
        TfrmKeyCustom dialog(keys, none);
        dialog.btnHelp->click();
        // The help button opens the shared help window at the controls page.
        QVERIFY(OpenHelpWindow() != nullptr);
        QCOMPARE(OpenHelpWindow()->CurrentPage(), QUrl("qrc:/help/controls.html"));
        // Closes the help window so that later tests start without one.
        CloseHelp();
    }
};

QTEST_MAIN(TfrmKeyCustomTest)
#include "TfrmKeyCustomTest.moc"
