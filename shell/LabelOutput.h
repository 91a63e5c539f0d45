#pragma once

#include <string_view>

#include "rules/Labels.h"

// Where label texts go: the window's labels, or plain strings without a window.
// Texts are UTF-8 and always shown as plain text.
class LabelOutput {
public:
    virtual ~LabelOutput() = default;
    virtual void SetText(Label label, std::string_view text) = 0;
};
