// Big rounded lettering for the start, game over, win and lose captions.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QStringList>

namespace artgen {

struct LetteringStyle {
    QColor light;   // top of the letter fill
    QColor fill;    // bottom of the letter fill
    QColor dark;    // outline
};

// Draws `lines` (one text per line) centred into a transparent canvas of `size`,
// heavy and rounded, with an outline and a grey drop shadow.
QImage drawLettering(QSize size, const QStringList &lines, const LetteringStyle &style,
                     const QString &fontFamily);

} // namespace artgen
