#pragma once

#include <cstdint>

#include <QDialog>

#include "dialogs/DialogLook.h"

#include "core/GameOptions.h"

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
    int Edit(GameOptions& options, std::int32_t& speed1P, std::int32_t& speed2P);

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
    QGroupBox* gpbItem1P;
    QSlider* TrackBar6;
    QLabel* Label13;
    QGroupBox* GroupBox1;
    QSlider* TrackBar1;
    QSlider* TrackBar2;
    QLabel* Label3;
    QLabel* Label4;
    QGroupBox* GroupBox2;
    QSlider* TrackBar3;
    QSlider* TrackBar4;
    QLabel* Label9;
    QLabel* Label10;
    QCheckBox* chkSousai;
    QGroupBox* GroupBox3;
    QSlider* tcbAttack1;
    QSlider* tcbAttack2;
    QLabel* lblAttack1;
    QLabel* lblAttack2;
    QLabel* Label14;

protected:
    void Prepare() override { FormShow(); }

private:
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();
    void TrackBar6Change();
    void tcbAttack1Change();
    void tcbAttack2Change();

    // The values of the showing in progress.
    struct EditedValues {
        GameOptions& options;
        std::int32_t& speed1P;
        std::int32_t& speed2P;
    };
    EditedValues* edited_ = nullptr;  // only while Edit runs
};
