#pragma once

#include <array>
#include <string>
#include <string_view>

// The main window's labels that the game writes.
enum class Label {
    lblojama1, lblojama2,    // nuisance waiting for player 1 / 2
    lblRemove1, lblRemove2,  // cells removed
    lblWin1, lblWin2,        // matches won
    lbl1pLevel, lbl1pScore, lbl1pChain, lbl1pKillnum, lbl1pBonus,  // one-player read-outs
};
constexpr int kLabelCount = 11;

// The texts of the labels, by label: part of the match, since the rules write them.
// The window's labels start with "0" for the six counters and "" for the one-player
// read-outs.
using LabelTexts = std::array<std::string, kLabelCount>;
inline LabelTexts InitialLabelTexts() { return {"0", "0", "0", "0", "0", "0"}; }

// Where label texts go: the window's labels, or plain strings without a window.
// Texts are UTF-8 and always shown as plain text.
class LabelOutput {
public:
    virtual ~LabelOutput() = default;
    virtual void SetText(Label label, std::string_view text) = 0;
};

// A label output that shows nothing.
class NoLabels final : public LabelOutput {
public:
    void SetText(Label, std::string_view) override {}
};
