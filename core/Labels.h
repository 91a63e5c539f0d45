#pragma once

#include <string_view>

// The main window's labels that the game writes.
enum class Label {
    lblojama1, lblojama2,    // nuisance waiting for player 1 / 2
    lblRemove1, lblRemove2,  // cells removed
    lblWin1, lblWin2,        // matches won
    lbl1pLevel, lbl1pScore, lbl1pChain, lbl1pKillnum, lbl1pBonus,  // one-player read-outs
};
constexpr int kLabelCount = 11;

// Where label texts go: the window's labels, or plain strings without a window.
// Texts are UTF-8 and always shown as plain text.
class LabelOutput {
public:
    virtual ~LabelOutput() = default;
    virtual void SetText(Label label, std::string_view text) = 0;
};
