/*
 * Turns a label value into shown text, filling its number into the chosen wording's pattern or
 * building the score breakdown.
 */
#include "rules/Labels.h"

namespace {

// `pattern` with "%1" replaced by the number.
std::string Fill(const std::string& pattern, std::int32_t number)
{
    std::string text = pattern;
    // Only the first "%1" is replaced; a pattern without one comes back unchanged.
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace

std::string WordLabel(const LabelValue& value, const LabelWording& wording)
{
    const auto& n = value.numbers;
    switch (value.form) {
    case LabelValue::Form::Text: return value.text;
    case LabelValue::Form::Count: return std::to_string(n[0]);
    case LabelValue::Form::Level: return Fill(wording.level, n[0]);
    case LabelValue::Form::Score: return Fill(wording.score, n[0]);
    case LabelValue::Form::Caught: return Fill(wording.caught, n[0]);
    case LabelValue::Form::Chain: return Fill(wording.chain, n[0]);
    case LabelValue::Form::Breakdown:
        // Numbers 10, 4, 2, 80 read "10×4×2" with "=80" on a second line.
        return std::to_string(n[0]) + "×" + std::to_string(n[1]) + "×" + std::to_string(n[2]) + "\n=" +
               std::to_string(n[3]);
    case LabelValue::Form::RuleName: return n[0] == 0 ? wording.linesRule : wording.groupsRule;
    }
    // Reached only for a form value outside the enumerators.
    return value.text;
}
