/*
 * A dialog for a match the computer plays against itself: two strength lists and three speed radio
 * buttons. The constructor loads them from an initial choice, and Choice reads them back. Choose
 * runs the dialog modally on the stack and returns the choice only when it is accepted. The speed
 * buttons are built in a loop over kSpeeds and found again by object name. This keeps SpeedButtons
 * in the same order as kSpeeds, which Choice relies on to turn the checked button back into its
 * factor.
 */
#include "dialogs/TfrmComputerMatch.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Translates under the dialog's context. The QT_TRANSLATE_NOOP marks at the call sites let the
// translation tools collect the same strings.
QString Text(const char* text) { return QCoreApplication::translate("TfrmComputerMatch", text); }

constexpr int kStrongest = 4;
// The speed factors, in the order of the buttons and of SpeedButtons.
constexpr int kSpeeds[] = {1, 2, 4};

// A list of the four strengths, by their names in the 対戦相手 menu; the level is each
// item's data.
QComboBox* StrengthList(QWidget* parent, const char* name, int level, QRect place)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    for (int strength = 1; strength <= kStrongest; ++strength)
        list->addItem(QStringLiteral("%1 %2").arg(strength).arg(ComputerStrengthName(strength)), strength);
    // Levels 1 to 4 select index level - 1. Any other level, such as 0 or 5, selects index 1
    // (level 2), the same as the struct's default.
    list->setCurrentIndex(level >= 1 && level <= kStrongest ? level - 1 : 1);
    list->setGeometry(place);
    return list;
}

}  // namespace

TfrmComputerMatch::TfrmComputerMatch(QWidget* parent, const ComputerMatchChoice& initial) : GameDialog(parent)
{
    setObjectName(QStringLiteral("frmComputerMatch"));
    setWindowTitle(Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "観戦")));
    setFont(DialogFont(12));
    MakeFixedDialog(*this, 289, 177);

    auto* players = new QGroupBox(Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "コンピュータの強さ")), this);
    players->setGeometry(8, 8, 273, 81);
    QLabel* left = PlainLabel(players, Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "1P (左)(&L):")), 16, 26);
    cmbLeft = StrengthList(players, "cmbLeft", initial.left, QRect(120, 22, 137, 22));
    left->setBuddy(cmbLeft);
    QLabel* right = PlainLabel(players, Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "2P (右)(&R):")), 16, 54);
    cmbRight = StrengthList(players, "cmbRight", initial.right, QRect(120, 50, 137, 22));
    right->setBuddy(cmbRight);

    auto* speed = new QGroupBox(Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "速さ")), this);
    speed->setGeometry(8, 97, 273, 45);
    auto* speeds = new QButtonGroup(this);
    // `column` places the buttons 84 pixels apart, at x 16, 100 and 184. The "&" makes each digit
    // its button's shortcut. Only the button whose factor equals initial.speed starts checked.
    for (int column = 0; const int factor : kSpeeds) {
        auto* button = new QRadioButton(QStringLiteral("×&%1").arg(factor), speed);
        button->setObjectName(QStringLiteral("rdoSpeed%1").arg(factor));
        button->setGeometry(16 + 84 * column++, 18, 70, 20);
        button->setChecked(factor == initial.speed);
        speeds->addButton(button);
    }
    // These names must match the ones built from kSpeeds above, or the members stay null.
    rdoSpeed1 = speed->findChild<QRadioButton*>(QStringLiteral("rdoSpeed1"));
    rdoSpeed2 = speed->findChild<QRadioButton*>(QStringLiteral("rdoSpeed2"));
    rdoSpeed4 = speed->findChild<QRadioButton*>(QStringLiteral("rdoSpeed4"));
    // An initial speed that is not in kSpeeds, such as 3, leaves no button checked, so ×1 is
    // chosen instead.
    if (speeds->checkedButton() == nullptr)
        rdoSpeed1->setChecked(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(118, 148, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Text(QT_TRANSLATE_NOOP("TfrmComputerMatch", "キャンセル")), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(203, 148, 75, 25);
    // Cancel is not auto-default, so Enter still presses OK even when Cancel has the focus.
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<ComputerMatchChoice> TfrmComputerMatch::Choose(QWidget* parent, const ComputerMatchChoice& initial)
{
    TfrmComputerMatch dialog(parent, initial);
    // The dialog lives only for this call, and its choice is read before it is destroyed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

ComputerMatchChoice TfrmComputerMatch::Choice() const
{
    ComputerMatchChoice choice;
    choice.left = cmbLeft->currentData().toInt();
    choice.right = cmbRight->currentData().toInt();
    // Walks the buttons in kSpeeds order, and the checked one gives its factor. For example,
    // rdoSpeed4 at index 2 gives 4. If no button were checked, speed would keep its default of 1,
    // but the constructor always checks one.
    for (std::size_t index = 0; index < SpeedButtons().size(); ++index)
        if (SpeedButtons()[index]->isChecked())
            choice.speed = kSpeeds[index];
    return choice;
}
