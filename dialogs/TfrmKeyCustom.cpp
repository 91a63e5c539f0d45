/*
 * Builds and runs the key-customization dialog: a keyboard page where each player picks six keys
 * one by one or from a template, and a joystick page with per-player device and extended-button
 * boxes and four button lists. The constructor builds both pages, widens the dialog by whatever
 * the keyboard page's translated captions need, then FormCreate fills the lists. It loads the
 * stored key rows through a settings store opened by openSettings_ and sets the joystick controls
 * from keys_. On OK, the keyboard rows go through a freshly opened store, and then both rows and
 * joystick choices are copied into keys_.
 */
#include "dialogs/TfrmKeyCustom.h"

#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "dialogs/CoreTexts.h"
#include "dialogs/HelpWindow.h"
#include "qt/QtSettingsFile.h"
#include "dialogs/SaveFailureMessage.h"
#include "shell/Settings.h"
#include "dialogs/DialogLook.h"
#include "shell/Joystick.h"

namespace {

// A player's six key lists stand in three columns of a group: moves, drop and turns
// to the left, the other direction to the right, and the quick turn in a row of its own.
// Each caption stands left of its list, at the row's top.
struct KeyPlace {
    // Translation source of the caption; it is translated when the label is made.
    const char* caption;
    // Index into the per-column arrays below: 0, 1 or 2.
    int column;
    // Y of the list inside its group; the caption sits kCaptionDrop lower.
    int top;
};
// Entry n is slot n: it fills keyLists[player * kActionsPerPlayer + n], is read as "1Pkey"/"2Pkey"
// + n and takes preset.rows[n].
constexpr std::array<KeyPlace, kActionsPerPlayer> kKeyPlaces{{
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "左移動"), 0, 80},
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "右移動"), 1, 80},
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "落下"), 0, 120},
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "左回転"), 0, 160},
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "右回転"), 1, 160},
    {QT_TRANSLATE_NOOP("TfrmKeyCustom", "クイックターン"), 2, 200},
}};
constexpr int kKeyColumns = 3;
// The captions' lines sit this much below the lists' tops.
constexpr int kCaptionDrop = 4;

// Wide enough for "NUM 6" next to the list's arrow.
constexpr int kKeyListWidth = 70;

// The designed places of the keyboard page, which longer words (as in English) widen:
// each column's lists start where its widest caption ends, the second column right of
// the first's lists, and the groups, the pages and the dialog grow as far as needed.
constexpr int kCaptionLeft = 12;
// Column 2 holds only the quick turn, so its lists start further right than column 0's.
constexpr std::array<int, kKeyColumns> kDesignedListLeft{56, 176, 96};
constexpr int kDesignedSecondCaptionLeft = 130;
constexpr int kCaptionGap = 6;
constexpr int kColumnGap = 4;
constexpr int kGroupMargin = 11;
constexpr int kDesignedGroupWidth = 257;
constexpr int kDesignedDialogWidth = 569;

// Where each column's captions and lists start inside a group, and the width both groups share.
struct KeyColumns {
    std::array<int, kKeyColumns> captionLeft{};
    std::array<int, kKeyColumns> listLeft{};
    int groupWidth = 0;
};

// Only column 1 shifts right; columns 0 and 2 keep captions at kCaptionLeft. Designed case:
// listLeft[0] = 56, column 1 left = max(130, 56 + 70 + 4) = 130, width stays 257. With a 60-pixel
// widest caption in columns 0 and 1: listLeft[0] = 78, column 1 left = 152, listLeft[1] = 218,
// group width = 218 + 70 + 11 = 299.
KeyColumns PlaceKeyColumns(const std::array<int, kKeyColumns>& widestCaption)
{
    KeyColumns columns;
    for (int column = 0; column < kKeyColumns; ++column) {
        const auto at = static_cast<std::size_t>(column);
        int left = kCaptionLeft;
        if (column == 1)
            left = std::max(kDesignedSecondCaptionLeft, columns.listLeft[0] + kKeyListWidth + kColumnGap);
        columns.captionLeft[at] = left;
        // The designed place is a floor, so short captions never pull lists left of the layout.
        columns.listLeft[at] = std::max(kDesignedListLeft[at], left + widestCaption[at] + kCaptionGap);
        // Starts from every column's needs, never narrower than the designed 257.
        columns.groupWidth =
            std::max({columns.groupWidth, kDesignedGroupWidth, columns.listLeft[at] + kKeyListWidth + kGroupMargin});
    }
    return columns;
}

// Order matches kTurnLeft … kPause, which index joyLists and joyLabels.
constexpr std::array<const char*, 4> kJoyCaptions{
    QT_TRANSLATE_NOOP("TfrmKeyCustom", "左回転"), QT_TRANSLATE_NOOP("TfrmKeyCustom", "右回転"),
    QT_TRANSLATE_NOOP("TfrmKeyCustom", "クイックターン"), QT_TRANSLATE_NOOP("TfrmKeyCustom", "Pause")};
constexpr int kTurnLeft = 0, kTurnRight = 1, kQuickTurn = 2, kPause = 3;

QComboBox* DropDownList(QWidget* parent, QPoint at, int width)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->setGeometry(at.x(), at.y(), width, 22);
    return list;
}

// Selects a row, or nothing for a number the list does not have.
void SelectRow(QComboBox& list, std::int32_t row)
{
    // Joystick lists start with "None" at row 0, so a button number is also its row.
    list.setCurrentIndex(row >= 0 && row < list.count() ? static_cast<int>(row) : -1);
}

QString ButtonName(int number)
{
    return number == 0 ? QCoreApplication::translate("TfrmKeyCustom", "None")
                       : QCoreApplication::translate("TfrmKeyCustom", "Button %1").arg(number);
}

// The button number chosen in a list; "None" when nothing is chosen.
std::int32_t ChosenButton(const QComboBox& list) { return list.currentIndex() < 0 ? 0 : list.currentIndex(); }

}  // namespace

// Default opener for the constructor; tests or callers may pass another.
std::unique_ptr<IniFile> OpenUserSettings() { return std::make_unique<QtSettingsFile>(); }

TfrmKeyCustom::TfrmKeyCustom(KeyBindings& keys, JoystickDriver& joysticks, QWidget* parent,
                             SettingsOpener openSettings)
    : GameDialog(parent), keys_(keys), joysticks_(joysticks), openSettings_(std::move(openSettings))
{
    setObjectName(QStringLiteral("frmKeyCustom"));
    setWindowTitle(tr("キーカスタマイズ"));
    setFont(DialogFont(12));
    // Designed width; the constructor widens it once the keyboard page is measured.
    MakeFixedDialog(*this, kDesignedDialogWidth, 368);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setGeometry(320, 336, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("キャンセル"), this);
    btnCancel->setGeometry(400, 336, 75, 25);
    // Kept from becoming default when focused, so Enter still means OK.
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(tr("ヘルプ"), this);
    btnHelp->setGeometry(480, 336, 75, 25);
    btnHelp->setAutoDefault(false);

    pages = new QTabWidget(this);
    pages->setGeometry(8, 8, 553, 321);
    tbsKeyboard = new QWidget;
    tbsJoystick = new QWidget;
    pages->addTab(tbsKeyboard, tr("キーボード"));
    pages->addTab(tbsJoystick, tr("ジョイスティック"));
    // The keyboard page must be built first: its return value sizes the dialog, the tabs and the
    // button row.
    const int widened = BuildKeyboardPage();
    BuildJoystickPage();
    // Example: groups of 299 give widened = 2 × 42 = 84, so the dialog grows 569 → 653, the tabs
    // 553 → 637, and each button shifts 84 right.
    if (widened > 0) {
        setFixedWidth(width() + widened);
        pages->resize(pages->width() + widened, pages->height());
        for (QPushButton* button : {btnOK, btnCancel, btnHelp})
            button->move(button->x() + widened, button->y());
    }

    connect(btnOK, &QPushButton::clicked, this, &TfrmKeyCustom::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmKeyCustom::btnHelpClick);

    // Needs every list built: it fills the lists and reads the settings.
    FormCreate();
}

int TfrmKeyCustom::BuildKeyboardPage()
{
    introLabel = PlainLabel(tbsKeyboard,
                            tr("ゲームで使用するキーを自由に設定できます。1人用の時は左右どちらでも操作が可能です。"),
                            12, 15);
    keyGroup1P = new QGroupBox(tr("１プレーヤー（左）"), tbsKeyboard);
    keyGroup2P = new QGroupBox(tr("２プレーヤー（右）"), tbsKeyboard);

    const std::array<QGroupBox*, 2> groups{keyGroup1P, keyGroup2P};
    std::array<std::array<QLabel*, kActionsPerPlayer>, 2> captions{};
    std::array<int, kKeyColumns> widestCaption{};
    for (int player = 0; player < 2; ++player) {
        QGroupBox* group = groups[static_cast<std::size_t>(player)];
        PlainLabel(group, tr("テンプレート"), 12, 28);
        QComboBox* templateList = DropDownList(group, QPoint(88, 24), 153);
        // Player index 0 or 1, read back by ApplyTemplate to pick that player's block of key
        // lists.
        templateList->setProperty("tag", player);
        (player == 0 ? templateList1P : templateList2P) = templateList;
        for (std::size_t n = 0; n < kKeyPlaces.size(); ++n) {
            const KeyPlace& place = kKeyPlaces[n];
            // Placed at x 0 only to be measured; moved once both players' widest captions per
            // column are known.
            QLabel* caption = PlainLabel(group, tr(place.caption), 0, place.top + kCaptionDrop);
            captions[static_cast<std::size_t>(player)][n] = caption;
            int& widest = widestCaption[static_cast<std::size_t>(place.column)];
            widest = std::max(widest, caption->width());
        }
        // activated comes only from the user's choice, so filling or selecting in code never
        // applies a template.
        connect(templateList, &QComboBox::activated, this, [this, templateList] { ApplyTemplate(templateList); });
    }

    const KeyColumns columns = PlaceKeyColumns(widestCaption);
    for (int player = 0; player < 2; ++player) {
        QGroupBox* group = groups[static_cast<std::size_t>(player)];
        // The second group starts groupWidth + 7 right of the first.
        group->setGeometry(8 + player * (columns.groupWidth + 7), 40, columns.groupWidth, 233);
        for (std::size_t n = 0; n < kKeyPlaces.size(); ++n) {
            const auto column = static_cast<std::size_t>(kKeyPlaces[n].column);
            QLabel* caption = captions[static_cast<std::size_t>(player)][n];
            caption->move(columns.captionLeft[column], caption->y());
            QComboBox* list = DropDownList(group, QPoint(columns.listLeft[column], kKeyPlaces[n].top), kKeyListWidth);
            keyLists[static_cast<std::size_t>(player) * kActionsPerPlayer + n] = list;
            // KeyChosen takes a 1-based player; setCurrentIndex in code does not emit activated.
            connect(list, &QComboBox::activated, this, [this, player] { KeyChosen(player + 1); });
        }
    }
    // Twice the growth, since the two groups stand side by side.
    return 2 * (columns.groupWidth - kDesignedGroupWidth);
}

void TfrmKeyCustom::BuildJoystickPage()
{
    chkJoy1 = new QCheckBox(tr("デバイス1を使用する"), tbsJoystick);
    chkJoy1->move(24, 24);
    chkJoy2 = new QCheckBox(tr("デバイス2を使用する"), tbsJoystick);
    chkJoy2->move(272, 24);
    chkJoyButtonex1 = new QCheckBox(tr("ボタン5以降を利用する"), tbsJoystick);
    chkJoyButtonex1->move(40, 48);
    chkJoyButtonex2 = new QCheckBox(tr("ボタン5以降を利用する"), tbsJoystick);
    chkJoyButtonex2->move(288, 48);
    for (QCheckBox* box : {chkJoy1, chkJoy2, chkJoyButtonex1, chkJoyButtonex2})
        box->adjustSize();

    grpJoy1 = new QGroupBox(tr("１プレーヤー（左）"), tbsJoystick);
    grpJoy1->setGeometry(24, 72, 234, 153);
    grpJoy2 = new QGroupBox(tr("２プレーヤー（右）"), tbsJoystick);
    grpJoy2->setGeometry(272, 72, 234, 153);
    for (int player = 1; player <= 2; ++player) {
        QGroupBox* group = JoyGroup(player);
        // Disabled until FormCreate or a device click ticks its box.
        group->setEnabled(false);
        auto& labels = joyLabels[static_cast<std::size_t>(player - 1)];
        auto& lists = joyLists[static_cast<std::size_t>(player - 1)];
        for (int i = 0; i < 4; ++i) {
            labels[static_cast<std::size_t>(i)] =
                PlainLabel(group, tr(kJoyCaptions[static_cast<std::size_t>(i)]), 24, 28 + 32 * i);
            // Ends the label 2 pixels before its list at x 104.
            ShrinkToWidth(*labels[static_cast<std::size_t>(i)], 104 - 24 - 2);
            QComboBox* list = DropDownList(group, QPoint(104, 24 + 32 * i), 97);
            // Room for the extended rows, so the longer list opens without scrolling.
            list->setMaxVisibleItems(kExtendedButtonRows);
            // Only the base rows; chkJoyButtonexClick adds or removes the rest.
            for (int number = 0; number < kBaseButtonRows; ++number)
                list->addItem(ButtonName(number));
            lists[static_cast<std::size_t>(i)] = list;
        }
    }

    // toggled fires for setChecked in code as well, but only on a real change.
    connect(chkJoy1, &QCheckBox::toggled, this, [this] { chkJoyClick(1); });
    connect(chkJoy2, &QCheckBox::toggled, this, [this] { chkJoyClick(2); });
    connect(chkJoyButtonex1, &QCheckBox::toggled, this, [this] { chkJoyButtonexClick(1); });
    connect(chkJoyButtonex2, &QCheckBox::toggled, this, [this] { chkJoyButtonexClick(2); });
}

void TfrmKeyCustom::FormCreate()
{
    // Fill order must match the comment on keyComboTable: templates, then slots 0 … 2 ×
    // kActionsPerPlayer − 1.
    keyComboTable[0] = templateList1P;
    keyComboTable[1] = templateList2P;
    for (std::size_t slot = 0; slot < keyLists.size(); ++slot)
        keyComboTable[2 + slot] = keyLists[slot];

    // A list row equals the KeyTemplates index, which ApplyTemplate checks against
    // kKeyTemplateCount.
    for (const KeyTemplate& preset : KeyTemplates) {
        templateList1P->addItem(TranslateCoreText(preset.name));
        templateList2P->addItem(TranslateCoreText(preset.name));
    }
    // A key list's row equals its KeyNameTable index, the number stored per slot.
    for (QComboBox* list : keyLists)
        for (const KeyName& key : KeyNameTable)
            list->addItem(FromUtf8(key.name));

    // The lists show what is stored, not what the game uses now.
    {
        // The block releases the store right after reading.
        const std::unique_ptr<IniFile> settings = openSettings_();
        for (int n = 0; n < kActionsPerPlayer; ++n) {
            SelectRow(*keyLists[static_cast<std::size_t>(n)],
                      settings->ReadInteger(kKeySection, "1Pkey" + std::to_string(n), -1));
            SelectRow(*keyLists[static_cast<std::size_t>(n + kActionsPerPlayer)],
                      settings->ReadInteger(kKeySection, "2Pkey" + std::to_string(n), -1));
        }
        // With nothing stored, player 1 gets template 0 and player 2 template 1.
        SelectRow(*templateList1P, settings->ReadInteger(kKeySection, "1PTemplete", 0));
        SelectRow(*templateList2P, settings->ReadInteger(kKeySection, "2PTemplete", 1));
    }
    // Only the first list is tested: if its row is missing, the player's whole set comes from the
    // template; a template index out of range leaves them empty.
    if (keyLists[0]->currentIndex() < 0)
        ApplyTemplate(templateList1P);
    if (keyLists[kActionsPerPlayer]->currentIndex() < 0)
        ApplyTemplate(templateList2P);

    // Ticking a box here does what a click does: a device box asks for its joystick, an
    // extended-buttons box lengthens its lists before the buttons are chosen.
    const JoystickBinding& joy1 = keys_.joystick[0];
    const JoystickBinding& joy2 = keys_.joystick[1];
    // A tick here runs chkJoyClick, which queries the joystick and may untick the box again.
    chkJoy1->setChecked(joy1.enabled);
    chkJoy2->setChecked(joy2.enabled);
    chkJoyButtonex1->setChecked(joy1.exButtons);
    SelectRow(*joyLists[0][kTurnLeft], joy1.turnLeftButton);
    SelectRow(*joyLists[0][kTurnRight], joy1.turnRightButton);
    SelectRow(*joyLists[0][kQuickTurn], joy1.quickTurnButton);
    chkJoyButtonex2->setChecked(joy2.exButtons);
    SelectRow(*joyLists[1][kTurnLeft], joy2.turnLeftButton);
    SelectRow(*joyLists[1][kTurnRight], joy2.turnRightButton);
    SelectRow(*joyLists[1][kQuickTurn], joy2.quickTurnButton);
    SelectRow(*joyLists[0][kPause], joy1.pauseButton);
    SelectRow(*joyLists[1][kPause], joy2.pauseButton);

    // Covers boxes that stayed unticked, for which toggled never fired.
    grpJoy1->setEnabled(chkJoy1->isChecked());
    grpJoy2->setEnabled(chkJoy2->isChecked());
    // isEnabledTo reads the group's own state relative to the page, whether or not the page itself
    // is enabled yet.
    setJoystickGroupEnabled(1, grpJoy1->isEnabledTo(tbsJoystick));
    setJoystickGroupEnabled(2, grpJoy2->isEnabledTo(tbsJoystick));
}

// Runs through Prepare on every showing; the extended-button boxes are usable only while their
// device box is ticked.
void TfrmKeyCustom::FormActivate()
{
    pages->setCurrentWidget(tbsKeyboard);
    chkJoyButtonex1->setEnabled(chkJoy1->isChecked());
    chkJoyButtonex2->setEnabled(chkJoy2->isChecked());
}

void TfrmKeyCustom::ApplyTemplate(QComboBox* templateList)
{
    const int chosen = templateList->currentIndex();
    // After KeyChosen the index is -1, so this returns without touching the lists.
    if (chosen < 0 || chosen >= kKeyTemplateCount)
        return;
    const int player = templateList->property("tag").toInt();
    const KeyTemplate& preset = KeyTemplates[static_cast<std::size_t>(chosen)];
    // setCurrentIndex emits no activated, so the template stays shown.
    for (int n = 0; n < kActionsPerPlayer; ++n)
        SelectRow(*keyLists[static_cast<std::size_t>(player * kActionsPerPlayer + n)],
                  preset.rows[static_cast<std::size_t>(n)]);
}

// A key the user picks by hand ends the preset shown in that player's template list.
void TfrmKeyCustom::KeyChosen(int player) { (player == 1 ? templateList1P : templateList2P)->setCurrentIndex(-1); }

// Player is 1-based; the binding and the query use player − 1.
void TfrmKeyCustom::chkJoyClick(int player)
{
    QCheckBox* box = DeviceBox(player);
    if (box->isChecked() &&
        !QueryJoystick(joysticks_, keys_.joystick[static_cast<std::size_t>(player - 1)], player - 1)) {
        QMessageBox refusal(QMessageBox::Warning, tr("認識失敗"),
                            tr("ジョイスティックが接続されていません。"), QMessageBox::Ok, this);
        refusal.exec();
        // This emits toggled, so chkJoyClick runs again nested with the box unticked; the outer
        // call then sets the same disabled state.
        box->setChecked(false);
    }
    const bool ticked = box->isChecked();
    JoyGroup(player)->setEnabled(ticked);
    // The extended-button box follows its device box.
    ExButtonsBox(player)->setEnabled(ticked);
    setJoystickGroupEnabled(player, ticked);
}

void TfrmKeyCustom::chkJoyButtonexClick(int player)
{
    auto& lists = joyLists[static_cast<std::size_t>(player - 1)];
    // The turn-left list's length tells the current mode; the guards make repeated calls do
    // nothing.
    const int rows = lists[kTurnLeft]->count();
    if (ExButtonsBox(player)->isChecked()) {
        if (rows != kBaseButtonRows)
            return;
        for (QComboBox* list : lists)
            for (int number = kBaseButtonRows; number < kExtendedButtonRows; ++number)
                list->addItem(ButtonName(number));
    } else {
        if (rows != kExtendedButtonRows)
            return;
        for (QComboBox* list : lists) {
            // A chosen button beyond the base rows becomes "None" before its row is removed.
            if (list->currentIndex() >= kBaseButtonRows)
                list->setCurrentIndex(0);
            // Removes the first extended row until only the base rows remain.
            while (list->count() > kBaseButtonRows)
                list->removeItem(kBaseButtonRows);
        }
    }
}

// Sets labels and lists one by one, on top of the group's own enabled state.
void TfrmKeyCustom::setJoystickGroupEnabled(int player, bool enabled)
{
    const auto index = static_cast<std::size_t>(player - 1);
    for (QLabel* label : joyLabels[index])
        label->setEnabled(enabled);
    for (QComboBox* list : joyLists[index])
        list->setEnabled(enabled);
}

void TfrmKeyCustom::btnOKClick()
{
    std::array<std::int32_t, kKeySlots> rows{};
    // An empty list saves -1.
    for (std::size_t slot = 0; slot < rows.size(); ++slot)
        rows[slot] = keyLists[slot]->currentIndex();
    {
        const std::unique_ptr<IniFile> settings = openSettings_();
        SaveKeyboardBindings(*settings, rows, templateList1P->currentIndex(), templateList2P->currentIndex());
        // The result only reports; the bindings below are updated even when saving fails.
        ReportSaveFailure(this, settings->EndOperation(), SavedSettings::Keys);
    }
    keys_.keyItem = rows;
    // Key codes are derived from the new rows, so keyItem must be set first.
    keys_.DeriveKeyCodes();

    for (int player = 1; player <= 2; ++player) {
        JoystickBinding& joy = keys_.joystick[static_cast<std::size_t>(player - 1)];
        const auto& lists = joyLists[static_cast<std::size_t>(player - 1)];
        joy.enabled = DeviceBox(player)->isChecked();
        joy.exButtons = ExButtonsBox(player)->isChecked();
        // ChosenButton maps an empty list to 0, "None".
        joy.turnLeftButton = ChosenButton(*lists[kTurnLeft]);
        joy.turnRightButton = ChosenButton(*lists[kTurnRight]);
        joy.quickTurnButton = ChosenButton(*lists[kQuickTurn]);
        joy.pauseButton = ChosenButton(*lists[kPause]);
    }
    accept();
}

void TfrmKeyCustom::btnHelpClick() { ShowHelp(kHelpControls); }
