#pragma once

#include <array>
#include <cstdint>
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

// What a label (or a board's bonus and chain read-out) shows: the numbers the rules
// hand over, in the form they are to be shown in, or a text as it is. Wording them is
// the presenter's.
struct LabelValue {
    enum class Form : std::uint8_t {
        Text,       // `text` as it is
        Count,      // a number alone
        Level,      // the one-player level
        Score,      // the one-player score
        Caught,     // the cells erased in a one-player game
        Chain,      // the passes of the last turn's chain
        Breakdown,  // the last turn's score: level × 10, cells erased, chain, and the gain
        RuleName,   // the rule set: 0 lines of three, any other value groups of four
    };
    Form form = Form::Text;
    std::string text;
    std::array<std::int32_t, 4> numbers{};

    static LabelValue Plain(std::string shown) { return {Form::Text, std::move(shown), {}}; }
    static LabelValue Of(Form form, std::int32_t a, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0)
    {
        return {form, {}, {a, b, c, d}};
    }
    friend bool operator==(const LabelValue&, const LabelValue&) = default;
};

// The words around the numbers, in one language. The defaults are the game's own
// (Japanese) words: what the runner prints and the window shows unless another
// language is chosen.
struct LabelWording {
    std::string level = "Level\n%1";
    std::string score = "Score\n%1";
    std::string caught = "%1 匹";
    std::string chain = "%1 れんさ";
    std::string linesRule = "オリジナル\n ルール";
    std::string groupsRule = "ぽよぽよ\n ルール";
};

// The text a value shows with these words.
std::string WordLabel(const LabelValue& value, const LabelWording& wording = {});

// The values of the labels, by label: part of the match, since the rules write them.
// The window's labels start with "0" for the six counters and "" for the one-player
// read-outs.
using LabelValues = std::array<LabelValue, kLabelCount>;
inline LabelValues InitialLabelValues()
{
    LabelValues values;
    for (int i = 0; i < 6; ++i)
        values[static_cast<std::size_t>(i)] = LabelValue::Plain("0");
    return values;
}
