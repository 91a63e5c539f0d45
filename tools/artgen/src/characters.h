// The cell characters. Each function draws one character into a 32 x 32 unit box
// of the painter's current coordinate system (scale the painter to draw larger).
#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

namespace artgen {

void drawPenguin(QPainter &p);
void drawRat(QPainter &p);
void drawStar(QPainter &p);
void drawBlob(QPainter &p);
void drawHamster(QPainter &p);
void drawNuisance(QPainter &p);
void drawWeight(QPainter &p, const QString &fontFamily);
void drawBrokenWeight(QPainter &p, const QString &fontFamily);

// The outline colour each character's soft edge is blended into.
QColor characterInk();

} // namespace artgen
