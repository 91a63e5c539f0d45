#pragma once

#include <cstdint>

#include <QDialog>

#include "dialogs/DialogLook.h"

#include "rules/GameOptions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;

// "ルール設定": the rule set, the one-player starting level, how often weights come,
// the two-player fall speeds, nuisance offsetting and the attack strengths. Made once
// and shown again each time; every showing loads the controls from the values it is
// given, OK stores them back (in memory), Cancel stores nothing. Between showings the
// dialog holds on to no values, so it may outlive those it edited.
class TfrmHandicap final : public GameDialog {
    Q_OBJECT

public:
    explicit TfrmHandicap(QWidget* parent = nullptr);

    // Shows the dialog modally over these values and returns its result (Accepted on
    // OK). The fall speeds are the two-player speeds of player 1's and player 2's pair.
    int Edit(GameOptions& options, std::int32_t& player1Speed, std::int32_t& player2Speed);

    // While Edit runs: loads the controls from the values, stores them back.
    void FormShow();
    void btnRogerClick();
    void btnHelpClick();

    // Slider labels.
    static QString ItemText(int position);    // "出現しない" … "よく出る"
    static QString AttackText(int position);  // "なし" … "とても多い"

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QTabWidget* pgcSetting;
    QWidget* tbs1P;
    QWidget* tbs2P;
    QGroupBox* rdgErase;
    QButtonGroup* rdgEraseButtons;
    QGroupBox* rdg1Pdiff;
    QButtonGroup* rdg1PdiffButtons;
    // "共通・1人用": how often weights come in a one-player game.
    QGroupBox* itemGroupSingle;
    QSlider* itemSliderSingle;
    QLabel* itemLabelSingle;
    // "2人用": each player's fall speed, how often weights come to each player, nuisance
    // offsetting and how much nuisance each player sends.
    QGroupBox* speedGroup;
    QSlider* speedSlider1P;
    QSlider* speedSlider2P;
    QLabel* speedLabel1P;
    QLabel* speedLabel2P;
    QGroupBox* itemGroup2P;
    QSlider* itemSlider1P;
    QSlider* itemSlider2P;
    QLabel* itemLabel1P;
    QLabel* itemLabel2P;
    QCheckBox* chkSousai;
    QGroupBox* attackGroup;
    QSlider* attackSlider1P;
    QSlider* attackSlider2P;
    QLabel* attackLabel1P;
    QLabel* attackLabel2P;
    QLabel* attackNote;  // what the attack sliders set

protected:
    void Prepare() override { FormShow(); }

private:
    void ShowSpeed1P();
    void ShowSpeed2P();
    void ShowItems1P();
    void ShowItems2P();
    void ShowItemsSingle();
    void ShowAttack1P();
    void ShowAttack2P();

    // The values of the showing in progress.
    struct EditedValues {
        GameOptions& options;
        std::int32_t& player1Speed;
        std::int32_t& player2Speed;
    };
    EditedValues* edited_ = nullptr;  // only while Edit runs
};
