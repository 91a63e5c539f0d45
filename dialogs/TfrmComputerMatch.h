#pragma once

#include <array>
#include <optional>

#include "dialogs/DialogLook.h"

class QComboBox;
class QPushButton;
class QRadioButton;

// What the person chose for a match the computer plays against itself: its strength on
// each board (1 よわい … 4 さいきょう) and the speed it is shown at (×1, ×2, ×4).
struct ComputerMatchChoice {
    int left = 2;
    int right = 2;
    int speed = 1;

    friend bool operator==(const ComputerMatchChoice&, const ComputerMatchChoice&) = default;
};

// "観戦": picks the strengths of both boards and the speed; OK plays the match.
class TfrmComputerMatch final : public GameDialog {
    Q_OBJECT
public:
    // Opens with `initial` chosen (values out of range: the defaults).
    TfrmComputerMatch(QWidget* parent, const ComputerMatchChoice& initial);

    // Opens the dialog; the choice, or nothing when it was cancelled.
    static std::optional<ComputerMatchChoice> Choose(QWidget* parent, const ComputerMatchChoice& initial);

    ComputerMatchChoice Choice() const;

    QComboBox* cmbLeft = nullptr;
    QComboBox* cmbRight = nullptr;
    QRadioButton* rdoSpeed1 = nullptr;
    QRadioButton* rdoSpeed2 = nullptr;
    QRadioButton* rdoSpeed4 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void Prepare() override {}

private:
    std::array<QRadioButton*, 3> SpeedButtons() const { return {rdoSpeed1, rdoSpeed2, rdoSpeed4}; }
};
