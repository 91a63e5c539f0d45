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

// Where label texts go: the window's labels, or plain strings without a window.
// Texts are UTF-8 and always shown as plain text.
class LabelOutput {
public:
    virtual ~LabelOutput() = default;
    virtual void SetText(Label label, std::string_view text) = 0;
};

// Passes texts on to another output and remembers the last text of each label, starting
// with the texts the window's labels start with: "0" for the six counters, "" for the
// one-player read-outs.
class RememberedLabels final : public LabelOutput {
public:
    explicit RememberedLabels(LabelOutput& shown) : shown_(shown) {}
    void SetText(Label label, std::string_view text) override;
    const std::string& Text(Label label) const { return texts_[static_cast<std::size_t>(label)]; }

private:
    LabelOutput& shown_;
    std::array<std::string, kLabelCount> texts_{"0", "0", "0", "0", "0", "0"};
};
