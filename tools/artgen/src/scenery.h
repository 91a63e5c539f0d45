// Pictures without a mask: board background, grey tile, brick tile, about banner, icons.
#pragma once

#include <QImage>

namespace artgen {

QImage drawBoardBack();   // 224 x 320
QImage drawGrayTile();    // 32 x 32
QImage drawBrickTile();   // 32 x 32, tiles seamlessly
QImage drawAboutBanner(); // 70 x 40
QImage drawIcon(int size); // size x size, with transparency

} // namespace artgen
