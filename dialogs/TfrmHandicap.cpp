/*
 * The rule settings dialog: two tabs of radio groups, sliders with value labels, and a check box.
 * Edit binds the caller's options and two speeds to edited_ for the span of one modal exec.
 * FormShow, run through Prepare, copies those values into the controls, and the OK handler
 * btnRogerClick writes the controls back before accepting. Each slider's valueChanged signal
 * refreshes its label. FormShow also refreshes every label directly, because setValue emits no
 * signal when the value does not change. A stored value a control cannot show falls back to a
 * default on a slider, or to no choice on a radio group.
 */
#include "dialogs/TfrmHandicap.h"

#include <array>
#include <initializer_list>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTabWidget>

#include "dialogs/HelpWindow.h"
#include "dialogs/DialogLook.h"

namespace {

// A slider's position indexes these tables: item sliders run from 0 to 3 and attack sliders from 0
// to 5, one text per position.
constexpr std::array<const char*, 4> kItemTexts{
    QT_TRANSLATE_NOOP("TfrmHandicap", "出現しない"), QT_TRANSLATE_NOOP("TfrmHandicap", "あまり出ない"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "ふつう"), QT_TRANSLATE_NOOP("TfrmHandicap", "よく出る")};
constexpr std::array<const char*, 6> kAttackTexts{
    QT_TRANSLATE_NOOP("TfrmHandicap", "なし"),   QT_TRANSLATE_NOOP("TfrmHandicap", "とても少ない"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "少ない"), QT_TRANSLATE_NOOP("TfrmHandicap", "ふつう"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "多い"),   QT_TRANSLATE_NOOP("TfrmHandicap", "とても多い")};

// Defaults shown for a stored value that a slider cannot show.
constexpr int kDefaultSpeed = 2;
// Each fallback lies inside its sliders' range: item position 2 of 0 to 3, attack position 3 of 0
// to 5. The speed fallback of 2 is the speed sliders' minimum.
constexpr int kDefaultItemPosition = 2;
constexpr int kDefaultAttackPosition = 3;

// A titled group of radio buttons laid out one under the other, as in a radio group.
QGroupBox* RadioGroup(QWidget* parent, const char* title, std::initializer_list<const char*> items, QRect bounds,
                      QButtonGroup*& buttons)
{
    auto* box = new QGroupBox(QCoreApplication::translate("TfrmHandicap", title), parent);
    box->setGeometry(bounds);
    buttons = new QButtonGroup(box);
    // The rows share the height left after 24 pixels for the title and margins, using integer
    // division. For example, a 105-pixel box with three items gives 27-pixel rows, with buttons at
    // y 20, 47 and 74.
    const int rowHeight = (bounds.height() - 24) / static_cast<int>(items.size());
    int index = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QCoreApplication::translate("TfrmHandicap", item), box);
        button->setGeometry(10, 20 + index * rowHeight, bounds.width() - 20, 20);
        // Each button's id is its position in the list. FormShow and btnRogerClick use that id as
        // the stored value, with a +1 offset for the starting level.
        buttons->addButton(button, index);
        ++index;
    }
    return box;
}

// Selects one radio button, or none for an index outside the group.
void SelectRadio(QButtonGroup& buttons, int index)
{
    if (QAbstractButton* button = buttons.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked. So exclusivity is lifted
    // while all buttons are cleared and then restored, after which checkedId returns -1.
    buttons.setExclusive(false);
    for (QAbstractButton* button : buttons.buttons())
        button->setChecked(false);
    buttons.setExclusive(true);
}

QSlider* Slider(QWidget* parent, int minimum, int maximum, int arrowStep, int tickEvery, QRect bounds)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    // The arrow keys move the slider by arrowStep, and the page keys move it by the tick spacing.
    slider->setSingleStep(arrowStep);
    slider->setPageStep(tickEvery);
    slider->setTickInterval(tickEvery);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setGeometry(bounds);
    return slider;
}

// A value outside the slider's range shows the default instead of a clamped end.
void SetSlider(QSlider& slider, std::int32_t value, int fallback)
{
    // For example, a stored speed of 60 on the 2 to 50 speed slider shows 2, not 50. QSlider does
    // not snap to its step, so an odd speed inside the range is shown as it is.
    slider.setValue(value >= slider.minimum() && value <= slider.maximum() ? static_cast<int>(value) : fallback);
}

// The labels that show a slider's value: 15 pixels, black.
QLabel* ValueLabel(QWidget* parent, int left, int top)
{
    QLabel* label = PlainLabel(parent, QString(), left, top);
    label->setFont(DialogFont(15));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

void ShowValue(QLabel& label, const QString& text)
{
    label.setText(text);
    // The label is resized to fit each new text, so a longer text is not clipped.
    label.adjustSize();
}

}  // namespace

QString TfrmHandicap::ItemText(int position)
{
    // A position outside the table gives an empty string.
    if (position < 0 || position >= static_cast<int>(kItemTexts.size()))
        return QString();
    // tr uses the TfrmHandicap context, the same context the tables were marked with.
    return tr(kItemTexts[static_cast<std::size_t>(position)]);
}

QString TfrmHandicap::AttackText(int position)
{
    if (position < 0 || position >= static_cast<int>(kAttackTexts.size()))
        return QString();
    return tr(kAttackTexts[static_cast<std::size_t>(position)]);
}

TfrmHandicap::TfrmHandicap(QWidget* parent) : GameDialog(parent)
{
    setObjectName(QStringLiteral("frmHandicap"));
    setWindowTitle(tr("ルール設定"));
    setFont(DialogFont(12));
    MakeFixedDialog(*this, 481, 352);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setGeometry(230, 319, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("キャンセル"), this);
    btnCancel->setGeometry(310, 319, 75, 25);
    btnHelp = new QPushButton(tr("ヘルプ"), this);
    btnHelp->setGeometry(390, 319, 75, 25);
    // Help and Cancel are not auto-default, so Enter always goes to OK.
    btnHelp->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    pgcSetting = new QTabWidget(this);
    pgcSetting->setGeometry(8, 8, 465, 305);
    // The pages are created without a parent, and addTab reparents them to the tab widget.
    tbs1P = new QWidget;
    tbs2P = new QWidget;
    pgcSetting->addTab(tbs1P, tr("共通・1人用"));
    pgcSetting->addTab(tbs2P, tr("2人用"));

    // "共通・1人用"
    rdgErase =
        RadioGroup(tbs1P, QT_TR_NOOP("モード（共通）"), {QT_TR_NOOP("オリジナル(&O)"), QT_TR_NOOP("ぽよぽよ(&P)")},
                   QRect(16, 29, 129, 105), rdgEraseButtons);
    // The three starting levels are button ids 0 to 2, stored as Diff1P 1 to 3.
    rdg1Pdiff = RadioGroup(tbs1P, QT_TR_NOOP("開始レベル(1人用)"),
                           {QT_TR_NOOP("レベル 1"), QT_TR_NOOP("レベル 11"), QT_TR_NOOP("レベル 21")},
                           QRect(160, 29, 137, 105), rdg1PdiffButtons);
    itemGroupSingle = new QGroupBox(tr("アイテム出現数(1人用）"), tbs1P);
    itemGroupSingle->setGeometry(16, 160, 281, 81);
    itemSliderSingle = Slider(itemGroupSingle, 0, 3, 1, 1, QRect(24, 28, 121, 40));
    itemLabelSingle = ValueLabel(itemGroupSingle, 157, 32);

    // "2人用"
    speedGroup = new QGroupBox(tr("落下速度"), tbs2P);
    speedGroup->setGeometry(8, 5, 265, 129);
    PlainLabel(speedGroup, tr("Slow"), 56, 24);
    // Placed so that "Fast" sits near the right end of the 145-pixel slider below it.
    PlainLabel(speedGroup, tr("Fast"), 56 + 145 - 24, 24);
    PlainLabel(speedGroup, QStringLiteral("1P"), 20, 48);
    PlainLabel(speedGroup, QStringLiteral("2P"), 20, 91);
    // Speeds run from 2 to 50, with an arrow step of 2 and a tick every 4.
    speedSlider1P = Slider(speedGroup, 2, 50, 2, 4, QRect(56, 41, 145, 32));
    speedSlider2P = Slider(speedGroup, 2, 50, 2, 4, QRect(56, 84, 145, 32));
    speedLabel1P = ValueLabel(speedGroup, 205, 48);
    speedLabel2P = ValueLabel(speedGroup, 205, 91);

    itemGroup2P = new QGroupBox(tr("アイテム出現数"), tbs2P);
    itemGroup2P->setGeometry(8, 144, 265, 121);
    PlainLabel(itemGroup2P, QStringLiteral("1P"), 16, 32);
    PlainLabel(itemGroup2P, QStringLiteral("2P"), 16, 75);
    itemSlider1P = Slider(itemGroup2P, 0, 3, 1, 1, QRect(40, 28, 121, 32));
    itemSlider2P = Slider(itemGroup2P, 0, 3, 1, 1, QRect(40, 71, 121, 32));
    itemLabel1P = ValueLabel(itemGroup2P, 165, 32);
    itemLabel2P = ValueLabel(itemGroup2P, 165, 75);

    chkSousai = new QCheckBox(tr("おじゃまキャラの相殺"), tbs2P);
    chkSousai->move(280, 16);
    chkSousai->adjustSize();

    attackGroup = new QGroupBox(tr("攻撃の強さ"), tbs2P);
    attackGroup->setGeometry(280, 40, 169, 225);
    PlainLabel(attackGroup, QStringLiteral("1P"), 16, 24);
    PlainLabel(attackGroup, QStringLiteral("2P"), 16, 88);
    attackSlider1P = Slider(attackGroup, 0, 5, 1, 1, QRect(16, 40, 129, 33));
    attackSlider2P = Slider(attackGroup, 0, 5, 1, 1, QRect(16, 104, 129, 33));
    // Right-aligned: the text ends where the slider ends (x 145), however long it is.
    attackLabel1P = ValueLabel(attackGroup, 40, 24);
    attackLabel2P = ValueLabel(attackGroup, 40, 88);
    for (QLabel* label : {attackLabel1P, attackLabel2P}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(40, label->y(), 105, 18);
    }
    attackNote = PlainLabel(attackGroup, tr("相手に送るおじゃまキャラの多さを設定します。"), 16, 160);
    // Word wrap inside a fixed 137×41 box keeps the note within its group.
    attackNote->setWordWrap(true);
    attackNote->setGeometry(16, 160, 137, 41);
    attackNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(speedSlider1P, &QSlider::valueChanged, this, &TfrmHandicap::ShowSpeed1P);
    connect(speedSlider2P, &QSlider::valueChanged, this, &TfrmHandicap::ShowSpeed2P);
    connect(itemSlider1P, &QSlider::valueChanged, this, &TfrmHandicap::ShowItems1P);
    connect(itemSlider2P, &QSlider::valueChanged, this, &TfrmHandicap::ShowItems2P);
    connect(itemSliderSingle, &QSlider::valueChanged, this, &TfrmHandicap::ShowItemsSingle);
    connect(attackSlider1P, &QSlider::valueChanged, this, &TfrmHandicap::ShowAttack1P);
    connect(attackSlider2P, &QSlider::valueChanged, this, &TfrmHandicap::ShowAttack2P);
    // The values are stored before accept, so they are already in place when exec returns
    // Accepted. Cancel only rejects and stores nothing.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnRogerClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmHandicap::btnHelpClick);
}

int TfrmHandicap::Edit(GameOptions& options, std::int32_t& player1Speed, std::int32_t& player2Speed)
{
    // `values` lives in this stack frame. The scope guard clears edited_ on any return or
    // exception, so FormShow and btnRogerClick do nothing outside an Edit.
    EditedValues values{options, player1Speed, player2Speed};
    edited_ = &values;
    const auto release = qScopeGuard([this] { edited_ = nullptr; });
    return exec();
}

void TfrmHandicap::FormShow()
{
    if (edited_ == nullptr)
        return;
    const GameOptions& options = edited_->options;
    SetSlider(*speedSlider1P, edited_->player1Speed, kDefaultSpeed);
    SetSlider(*speedSlider2P, edited_->player2Speed, kDefaultSpeed);
    // EraseMode is the button id itself. Diff1P is stored from 1, so 1 selects id 0, and a value
    // such as 0 or 4 leaves the group with no choice.
    SelectRadio(*rdgEraseButtons, options.EraseMode);
    SelectRadio(*rdg1PdiffButtons, options.Diff1P - 1);
    SetSlider(*itemSlider1P, options.ItemInterval1P, kDefaultItemPosition);
    SetSlider(*itemSlider2P, options.ItemInterval2P, kDefaultItemPosition);
    SetSlider(*itemSliderSingle, options.ItemIntervalSingle, kDefaultItemPosition);
    chkSousai->setChecked(options.isSousai);
    SetSlider(*attackSlider1P, options.Attack1P, kDefaultAttackPosition);
    SetSlider(*attackSlider2P, options.Attack2P, kDefaultAttackPosition);
    // Called directly because a slider that already held the loaded value emits no valueChanged,
    // and its label would stay empty or out of date.
    ShowSpeed1P();
    ShowSpeed2P();
    ShowItems1P();
    ShowItems2P();
    ShowItemsSingle();
    ShowAttack1P();
    ShowAttack2P();
    // Every showing opens on the first tab.
    pgcSetting->setCurrentWidget(tbs1P);
}

void TfrmHandicap::btnRogerClick()
{
    if (edited_ == nullptr)
        return;
    GameOptions& options = edited_->options;
    // The sliders always hold a value in their range, so the speeds are always written.
    edited_->player1Speed = speedSlider1P->value();
    edited_->player2Speed = speedSlider2P->value();
    // A radio group left without a choice (a stored value it cannot show) keeps the value.
    if (const int erase = rdgEraseButtons->checkedId(); erase >= 0)
        options.EraseMode = static_cast<std::int16_t>(erase);
    if (const int level = rdg1PdiffButtons->checkedId(); level >= 0)
        options.Diff1P = static_cast<std::int16_t>(level + 1);
    options.isSousai = chkSousai->isChecked();
    options.ItemInterval1P = itemSlider1P->value();
    options.ItemInterval2P = itemSlider2P->value();
    options.ItemIntervalSingle = itemSliderSingle->value();
    options.Attack1P = attackSlider1P->value();
    options.Attack2P = attackSlider2P->value();
}

// Opens the program's single help window at the rule settings topic.
void TfrmHandicap::btnHelpClick() { ShowHelp(kHelpRuleSettings); }

// The speed labels show the raw slider value as a number.
void TfrmHandicap::ShowSpeed1P() { ShowValue(*speedLabel1P, QString::number(speedSlider1P->value())); }
void TfrmHandicap::ShowSpeed2P() { ShowValue(*speedLabel2P, QString::number(speedSlider2P->value())); }
// The item labels show the position's text, so position 0 shows the first text in kItemTexts.
void TfrmHandicap::ShowItems1P() { ShowValue(*itemLabel1P, ItemText(itemSlider1P->value())); }
void TfrmHandicap::ShowItems2P() { ShowValue(*itemLabel2P, ItemText(itemSlider2P->value())); }
void TfrmHandicap::ShowItemsSingle() { ShowValue(*itemLabelSingle, ItemText(itemSliderSingle->value())); }
// The attack labels keep the fixed width set in the constructor and are not resized here, so their
// right alignment holds for every text.
void TfrmHandicap::ShowAttack1P() { attackLabel1P->setText(AttackText(attackSlider1P->value())); }
void TfrmHandicap::ShowAttack2P() { attackLabel2P->setText(AttackText(attackSlider2P->value())); }
