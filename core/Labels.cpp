/*
 * Stores each label's text by index, then forwards it to be shown.
 */
#include "core/Labels.h"

void RememberedLabels::SetText(Label label, std::string_view text)
{
    texts_[static_cast<std::size_t>(label)].assign(text.begin(), text.end());
    shown_.SetText(label, text);
}
