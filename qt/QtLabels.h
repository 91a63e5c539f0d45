#pragma once

#include <array>
#include <string_view>

#include "shell/LabelOutput.h"

class QLabel;

// The game's texts written into the window's labels, always as plain text.
class QtLabels final : public LabelOutput {
public:
    // Which widget shows a label; a label without a widget is not shown.
    void Attach(Label label, QLabel* widget);
    void SetText(Label label, std::string_view text) override;

private:
    std::array<QLabel*, kLabelCount> widgets_{};
};
