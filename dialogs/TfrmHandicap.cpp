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

constexpr std::array<const char*, 4> kItemTexts{
    QT_TRANSLATE_NOOP("TfrmHandicap", "出現しない"), QT_TRANSLATE_NOOP("TfrmHandicap", "あまり出ない"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "ふつう"), QT_TRANSLATE_NOOP("TfrmHandicap", "よく出る")};
constexpr std::array<const char*, 6> kAttackTexts{
    QT_TRANSLATE_NOOP("TfrmHandicap", "なし"),   QT_TRANSLATE_NOOP("TfrmHandicap", "とても少ない"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "少ない"), QT_TRANSLATE_NOOP("TfrmHandicap", "ふつう"),
    QT_TRANSLATE_NOOP("TfrmHandicap", "多い"),   QT_TRANSLATE_NOOP("TfrmHandicap", "とても多い")};

// Defaults shown for a stored value that a slider cannot show.
constexpr int kDefaultSpeed = 2;
constexpr int kDefaultItemPosition = 2;
constexpr int kDefaultAttackPosition = 3;

// A titled group of radio buttons laid out one under the other, as in a radio group.
QGroupBox* RadioGroup(QWidget* parent, const char* title, std::initializer_list<const char*> items, QRect bounds,
                      QButtonGroup*& buttons)
{
    auto* box = new QGroupBox(QCoreApplication::translate("TfrmHandicap", title), parent);
    box->setGeometry(bounds);
    buttons = new QButtonGroup(box);
    const int rowHeight = (bounds.height() - 24) / static_cast<int>(items.size());
    int index = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QCoreApplication::translate("TfrmHandicap", item), box);
        button->setGeometry(10, 20 + index * rowHeight, bounds.width() - 20, 20);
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
    buttons.setExclusive(false);
    for (QAbstractButton* button : buttons.buttons())
        button->setChecked(false);
    buttons.setExclusive(true);
}

QSlider* Slider(QWidget* parent, int minimum, int maximum, int arrowStep, int tickEvery, QRect bounds)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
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
    label.adjustSize();
}

}  // namespace

QString TfrmHandicap::ItemText(int position)
{
    if (position < 0 || position >= static_cast<int>(kItemTexts.size()))
        return QString();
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
    btnHelp->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    pgcSetting = new QTabWidget(this);
    pgcSetting->setGeometry(8, 8, 465, 305);
    tbs1P = new QWidget;
    tbs2P = new QWidget;
    pgcSetting->addTab(tbs1P, tr("共通・1人用"));
    pgcSetting->addTab(tbs2P, tr("2人用"));

    // "共通・1人用"
    rdgErase =
        RadioGroup(tbs1P, QT_TR_NOOP("モード（共通）"), {QT_TR_NOOP("オリジナル(&O)"), QT_TR_NOOP("ぽよぽよ(&P)")},
                   QRect(16, 29, 129, 105), rdgEraseButtons);
    rdg1Pdiff = RadioGroup(tbs1P, QT_TR_NOOP("開始レベル(1人用)"),
                           {QT_TR_NOOP("レベル 1"), QT_TR_NOOP("レベル 11"), QT_TR_NOOP("レベル 21")},
                           QRect(160, 29, 137, 105), rdg1PdiffButtons);
    gpbItem1P = new QGroupBox(tr("アイテム出現数(1人用）"), tbs1P);
    gpbItem1P->setGeometry(16, 160, 281, 81);
    TrackBar6 = Slider(gpbItem1P, 0, 3, 1, 1, QRect(24, 28, 121, 40));
    Label13 = ValueLabel(gpbItem1P, 157, 32);

    // "2人用"
    GroupBox1 = new QGroupBox(tr("落下速度"), tbs2P);
    GroupBox1->setGeometry(8, 5, 265, 129);
    PlainLabel(GroupBox1, tr("Slow"), 56, 24);
    PlainLabel(GroupBox1, tr("Fast"), 56 + 145 - 24, 24);
    PlainLabel(GroupBox1, QStringLiteral("1P"), 20, 48);
    PlainLabel(GroupBox1, QStringLiteral("2P"), 20, 91);
    TrackBar1 = Slider(GroupBox1, 2, 50, 2, 4, QRect(56, 41, 145, 32));
    TrackBar2 = Slider(GroupBox1, 2, 50, 2, 4, QRect(56, 84, 145, 32));
    Label3 = ValueLabel(GroupBox1, 205, 48);
    Label4 = ValueLabel(GroupBox1, 205, 91);

    GroupBox2 = new QGroupBox(tr("アイテム出現数"), tbs2P);
    GroupBox2->setGeometry(8, 144, 265, 121);
    PlainLabel(GroupBox2, QStringLiteral("1P"), 16, 32);
    PlainLabel(GroupBox2, QStringLiteral("2P"), 16, 75);
    TrackBar3 = Slider(GroupBox2, 0, 3, 1, 1, QRect(40, 28, 121, 32));
    TrackBar4 = Slider(GroupBox2, 0, 3, 1, 1, QRect(40, 71, 121, 32));
    Label9 = ValueLabel(GroupBox2, 165, 32);
    Label10 = ValueLabel(GroupBox2, 165, 75);

    chkSousai = new QCheckBox(tr("おじゃまキャラの相殺"), tbs2P);
    chkSousai->move(280, 16);
    chkSousai->adjustSize();

    GroupBox3 = new QGroupBox(tr("攻撃の強さ"), tbs2P);
    GroupBox3->setGeometry(280, 40, 169, 225);
    PlainLabel(GroupBox3, QStringLiteral("1P"), 16, 24);
    PlainLabel(GroupBox3, QStringLiteral("2P"), 16, 88);
    tcbAttack1 = Slider(GroupBox3, 0, 5, 1, 1, QRect(16, 40, 129, 33));
    tcbAttack2 = Slider(GroupBox3, 0, 5, 1, 1, QRect(16, 104, 129, 33));
    // Right-aligned: the text ends where the slider ends (x 145), however long it is.
    lblAttack1 = ValueLabel(GroupBox3, 40, 24);
    lblAttack2 = ValueLabel(GroupBox3, 40, 88);
    for (QLabel* label : {lblAttack1, lblAttack2}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(40, label->y(), 105, 18);
    }
    Label14 = PlainLabel(GroupBox3, tr("相手に送るおじゃまキャラの多さを設定します。"), 16, 160);
    Label14->setWordWrap(true);
    Label14->setGeometry(16, 160, 137, 41);
    Label14->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(TrackBar1, &QSlider::valueChanged, this, &TfrmHandicap::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &TfrmHandicap::TrackBar2Change);
    connect(TrackBar3, &QSlider::valueChanged, this, &TfrmHandicap::TrackBar3Change);
    connect(TrackBar4, &QSlider::valueChanged, this, &TfrmHandicap::TrackBar4Change);
    connect(TrackBar6, &QSlider::valueChanged, this, &TfrmHandicap::TrackBar6Change);
    connect(tcbAttack1, &QSlider::valueChanged, this, &TfrmHandicap::tcbAttack1Change);
    connect(tcbAttack2, &QSlider::valueChanged, this, &TfrmHandicap::tcbAttack2Change);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnRogerClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmHandicap::btnHelpClick);
}

int TfrmHandicap::Edit(GameOptions& options, std::int32_t& speed1P, std::int32_t& speed2P)
{
    EditedValues values{options, speed1P, speed2P};
    edited_ = &values;
    const auto release = qScopeGuard([this] { edited_ = nullptr; });
    return exec();
}

void TfrmHandicap::FormShow()
{
    if (edited_ == nullptr)
        return;
    const GameOptions& options = edited_->options;
    SetSlider(*TrackBar1, edited_->speed1P, kDefaultSpeed);
    SetSlider(*TrackBar2, edited_->speed2P, kDefaultSpeed);
    SelectRadio(*rdgEraseButtons, options.EraseMode);
    SelectRadio(*rdg1PdiffButtons, options.Diff1P - 1);
    SetSlider(*TrackBar3, options.ItemInterval1P, kDefaultItemPosition);
    SetSlider(*TrackBar4, options.ItemInterval2P, kDefaultItemPosition);
    SetSlider(*TrackBar6, options.ItemIntervalSingle, kDefaultItemPosition);
    chkSousai->setChecked(options.isSousai);
    SetSlider(*tcbAttack1, options.Attack1P, kDefaultAttackPosition);
    SetSlider(*tcbAttack2, options.Attack2P, kDefaultAttackPosition);
    TrackBar1Change();
    TrackBar2Change();
    TrackBar3Change();
    TrackBar4Change();
    TrackBar6Change();
    tcbAttack1Change();
    tcbAttack2Change();
    pgcSetting->setCurrentWidget(tbs1P);
}

void TfrmHandicap::btnRogerClick()
{
    if (edited_ == nullptr)
        return;
    GameOptions& options = edited_->options;
    edited_->speed1P = TrackBar1->value();
    edited_->speed2P = TrackBar2->value();
    // A radio group left without a choice (a stored value it cannot show) keeps the value.
    if (const int erase = rdgEraseButtons->checkedId(); erase >= 0)
        options.EraseMode = static_cast<std::int16_t>(erase);
    if (const int level = rdg1PdiffButtons->checkedId(); level >= 0)
        options.Diff1P = static_cast<std::int16_t>(level + 1);
    options.isSousai = chkSousai->isChecked();
    options.ItemInterval1P = TrackBar3->value();
    options.ItemInterval2P = TrackBar4->value();
    options.ItemIntervalSingle = TrackBar6->value();
    options.Attack1P = tcbAttack1->value();
    options.Attack2P = tcbAttack2->value();
}

void TfrmHandicap::btnHelpClick() { ShowHelp(kHelpRuleSettings); }

void TfrmHandicap::TrackBar1Change() { ShowValue(*Label3, QString::number(TrackBar1->value())); }
void TfrmHandicap::TrackBar2Change() { ShowValue(*Label4, QString::number(TrackBar2->value())); }
void TfrmHandicap::TrackBar3Change() { ShowValue(*Label9, ItemText(TrackBar3->value())); }
void TfrmHandicap::TrackBar4Change() { ShowValue(*Label10, ItemText(TrackBar4->value())); }
void TfrmHandicap::TrackBar6Change() { ShowValue(*Label13, ItemText(TrackBar6->value())); }
void TfrmHandicap::tcbAttack1Change() { lblAttack1->setText(AttackText(tcbAttack1->value())); }
void TfrmHandicap::tcbAttack2Change() { lblAttack2->setText(AttackText(tcbAttack2->value())); }
