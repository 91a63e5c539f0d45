/*
 * Sends the game's label texts to QLabel widgets kept in an array indexed by Label. A label that
 * is out of range, or has no widget attached, ignores its texts.
 */
#include "qt/QtLabels.h"

#include <QLabel>
#include <QString>

namespace {

std::size_t IndexOf(Label label) { return static_cast<std::size_t>(label); }

}  // namespace

void QtLabels::Attach(Label label, QLabel* widget)
{
    if (IndexOf(label) >= widgets_.size())
        return;
    if (widget != nullptr)
        widget->setTextFormat(Qt::PlainText);
    widgets_[IndexOf(label)] = widget;
}

void QtLabels::SetText(Label label, std::string_view text)
{
    if (IndexOf(label) >= widgets_.size())
        return;
    if (QLabel* widget = widgets_[IndexOf(label)])
        widget->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
