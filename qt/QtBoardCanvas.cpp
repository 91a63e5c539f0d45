/*
 * Draws each player's board into 32-bit images in memory and tells the window which parts to
 * repaint. Sprites and pictures keep the picture in their top half and its mask in the bottom
 * half, combined by BlitMasked. Each player has a work image that takes the background and cells,
 * a shown image that is refreshed from it and drawn over, and a next image for the preview.
 * workChanged, overlay and changed record what CopyWorkToShown must copy back and what
 * RepaintShown reports, and Save and PutBack copy all of this out and in.
 */
#include "qt/QtBoardCanvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Or-ed into every written pixel so the alpha byte stays full whatever the bit arithmetic leaves
// in it.
constexpr quint32 kOpaque = 0xff000000u;
constexpr int kNextWidth = kCellSize;
constexpr int kNextHeight = 64;

// A picture of the program's resources in the drawing format. A picture that cannot
// be read becomes a white one of the expected size: drawn masked it changes nothing.
QImage LoadPicture(const char* name, int width, int height)
{
    QImage image(QStringLiteral(":/images/") + QLatin1String(name));
    if (image.isNull() || image.width() != width || image.height() != height) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    // Converted so every row holds 32-bit pixels, as Row and the blits read them.
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage BlankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Only 32-bit images are touched, since their rows are read as quint32.
bool IsDrawable(const QImage& image) { return !image.isNull() && image.depth() == 32; }

quint32* Row(QImage& image, int y) { return reinterpret_cast<quint32*>(image.scanLine(y)); }
const quint32* Row(const QImage& image, int y) { return reinterpret_cast<const quint32*>(image.constScanLine(y)); }

// The part [first, last) of 0 … length − 1 whose positions, shifted by each offset,
// fall inside 0 … limit − 1 of every image involved.
struct Span {
    long long first;
    long long last;
    void Keep(long long offset, long long limit)
    {
        // E.g. offset −3 drops positions 0 … 2, and offset 5 with limit 10 ends the span at 5.
        first = std::max(first, -offset);
        last = std::min(last, limit - offset);
    }
    bool Empty() const { return first >= last; }
};

}  // namespace

void BlitMasked(QImage& dst, const QImage& src, int x, int y, int w, int h, int sx, int sy)
{
    if (!IsDrawable(dst) || !IsDrawable(src) || w <= 0 || h <= 0)
        return;
    Span columns{0, w};
    columns.Keep(x, dst.width());
    columns.Keep(sx, src.width());
    Span rows{0, h};
    rows.Keep(y, dst.height());
    rows.Keep(sy, src.height());                             // picture half
    // The mask rows lie h below the picture rows, so they bound the rows too.
    rows.Keep(static_cast<long long>(sy) + h, src.height());  // mask half
    if (columns.Empty() || rows.Empty())
        return;
    const auto count = static_cast<int>(columns.last - columns.first);
    for (auto j = static_cast<int>(rows.first); j < rows.last; ++j) {
        quint32* d = Row(dst, y + j) + x + columns.first;
        const quint32* picture = Row(src, sy + j) + sx + columns.first;
        const quint32* mask = Row(src, sy + h + j) + sx + columns.first;
        // Where a mask pixel is 0 the picture pixel is written as it is.
        for (int i = 0; i < count; ++i)
            d[i] = ((mask[i] & ~d[i]) ^ picture[i]) | kOpaque;
    }
}

void CopyImage(QImage& dst, const QImage& src)
{
    if (!IsDrawable(dst) || !IsDrawable(src) || dst.size() != src.size())
        return;
    const auto rowBytes = static_cast<std::size_t>(dst.width()) * 4;
    // Equal strides let one memcpy cover the whole image, padding included; otherwise only the
    // pixel bytes of each row are copied.
    if (dst.bytesPerLine() == src.bytesPerLine()) {
        std::memcpy(dst.bits(), src.constBits(), static_cast<std::size_t>(dst.sizeInBytes()));
        return;
    }
    for (int y = 0; y < dst.height(); ++y)
        std::memcpy(Row(dst, y), Row(src, y), rowBytes);
}

void CopyRows(QImage& dst, const QImage& src, int top, int bottom)
{
    if (!IsDrawable(dst) || !IsDrawable(src) || dst.size() != src.size())
        return;
    top = std::max(top, 0);
    // Both ends are inclusive and clamped to the image; top past bottom copies nothing.
    bottom = std::min(bottom, dst.height() - 1);
    const auto rowBytes = static_cast<std::size_t>(dst.width()) * 4;
    for (int y = top; y <= bottom; ++y)
        std::memcpy(Row(dst, y), Row(src, y), rowBytes);
}

void StretchAnd(QImage& dst, const QImage& src)
{
    if (!IsDrawable(dst) || !IsDrawable(src))
        return;
    const int width = dst.width(), height = dst.height();
    for (int y = 0; y < height; ++y) {
        quint32* d = Row(dst, y);
        // Nearest-neighbour stretch of src over dst, e.g. a 32-row src over 384 rows maps row 24
        // to src row 2.
        const quint32* s = Row(src, static_cast<int>(static_cast<long long>(y) * src.height() / height));
        // And-ing never brightens a channel, and the forced alpha bits in the source keep dst's
        // own alpha.
        for (int x = 0; x < width; ++x)
            d[x] &= s[static_cast<long long>(x) * src.width() / width] | kOpaque;
    }
}

// The pictures with words on them come in each language the game speaks: Qt's resources
// give those of the default locale's language.
void QtBoardCanvas::LoadLettering()
{
    // Each picture keeps its mask below it, hence the doubled height.
    pictures_[static_cast<std::size_t>(Picture::Start)] =
        LoadPicture("imgStart.png", kStartPictureWidth, 2 * kStartPictureHeight);
    pictures_[static_cast<std::size_t>(Picture::GameOver)] =
        LoadPicture("imgGameover.png", kGameOverPictureWidth, 2 * kGameOverPictureHeight);
    pictures_[static_cast<std::size_t>(Picture::Win)] =
        LoadPicture("img2PWin.png", kResultPictureWidth, 2 * kResultPictureHeight);
    pictures_[static_cast<std::size_t>(Picture::Lose)] =
        LoadPicture("img2PLose.png", kResultPictureWidth, 2 * kResultPictureHeight);
}

QtBoardCanvas::QtBoardCanvas()
{
    // The sprite of each cell kind; kinds 7 … 9 have none.
    const std::array<const char*, kCellKinds> sprites{
        "imgcWhite.png", "imgcPenguin.png", "imgcRat.png", "imgcStar.png", "imgcPuyo.png", "imgcHam.png",
        "imgcOjama.png", nullptr,         nullptr,       nullptr,         "imgc16t.png",  "imgc16tx.png"};
    for (std::size_t kind = 0; kind < sprites.size(); ++kind)
        if (sprites[kind] != nullptr)
            cellImages_[kind] = LoadPicture(sprites[kind], kCellSize, 2 * kCellSize);

    LoadLettering();
    imgBack_ = LoadPicture("imgBack.png", kBoardWidth, kBoardHeight);
    imgGray_ = LoadPicture("imgGray.png", kCellSize, kCellSize);

    for (PlayerImages& images : players_) {
        images.work = BlankImage(kBoardWidth, kBoardHeight);
        images.shown = BlankImage(kBoardWidth, kBoardHeight);
        images.next = BlankImage(kNextWidth, kNextHeight);
    }
}

const QImage& QtBoardCanvas::CellImage(int kind) const
{
    // Unknown kinds get a null image, so callers draw nothing for them.
    static const QImage none;
    if (kind < 0 || kind >= kCellKinds)
        return none;
    return cellImages_[static_cast<std::size_t>(kind)];
}

void QtBoardCanvas::DrawCell(QImage& dst, int kind, int x, int y) const
{
    const QImage& sprite = CellImage(kind);
    if (!sprite.isNull())
        BlitMasked(dst, sprite, x, y, kCellSize, kCellSize, 0, 0);
}

void QtBoardCanvas::ShownDrawnOn(PlayerImages& images, const QRect& area)
{
    // The area is clipped to the image and joins both overlay (rows to restore from work) and
    // changed (what to repaint), each as a bounding rectangle.
    const QRect inside = area & images.shown.rect();
    images.overlay |= inside;
    images.changed |= inside;
}

void QtBoardCanvas::CopyBackToWork(int player)
{
    PlayerImages& images = Images(player);
    CopyImage(images.work, imgBack_);
    images.workChanged = true;
}

void QtBoardCanvas::CopyBackToShown(int player)
{
    PlayerImages& images = Images(player);
    CopyImage(images.shown, imgBack_);
    ShownDrawnOn(images, images.shown.rect());
}

void QtBoardCanvas::CopyWorkToShown(int player)
{
    PlayerImages& images = Images(player);
    // After drawing on work the whole shown image is replaced and repainted; otherwise only the
    // rows spanned by what was drawn over since the last copy are restored from work.
    if (images.workChanged) {
        CopyImage(images.shown, images.work);
        images.changed = images.shown.rect();
    } else if (!images.overlay.isEmpty()) {
        CopyRows(images.shown, images.work, images.overlay.top(), images.overlay.bottom());
        images.changed |= images.overlay;
    }
    // Both marks are cleared so the next call copies only what is drawn after this one.
    images.workChanged = false;
    images.overlay = QRect();
}

void QtBoardCanvas::DrawCellOnWork(int player, int kind, int x, int y)
{
    PlayerImages& images = Images(player);
    DrawCell(images.work, kind, x, y);
    images.workChanged = true;
}

void QtBoardCanvas::DrawCellOnShown(int player, int kind, int x, int y)
{
    PlayerImages& images = Images(player);
    DrawCell(images.shown, kind, x, y);
    // A kind without a sprite draws nothing and marks nothing.
    if (!CellImage(kind).isNull())
        ShownDrawnOn(images, QRect(x, y, kCellSize, kCellSize));
}

// The preview keeps no record of changes; RepaintNext asks for the whole of it.
void QtBoardCanvas::DrawCellOnNext(int player, int kind, int x, int y) { DrawCell(Images(player).next, kind, x, y); }

void QtBoardCanvas::ClearNext(int player) { Images(player).next.fill(Qt::black); }

void QtBoardCanvas::DrawPicture(int player, Picture picture, int x, int y)
{
    const auto index = static_cast<std::size_t>(picture);
    // Values past the loaded pictures are ignored.
    if (index >= pictures_.size())
        return;
    const QImage& source = pictures_[index];
    PlayerImages& images = Images(player);
    // Only the top half is drawn; the bottom half is its mask.
    BlitMasked(images.shown, source, x, y, source.width(), source.height() / 2, 0, 0);
    ShownDrawnOn(images, QRect(x, y, source.width(), source.height() / 2));
}

void QtBoardCanvas::DarkenShown(int player)
{
    PlayerImages& images = Images(player);
    StretchAnd(images.shown, imgGray_);
    ShownDrawnOn(images, images.shown.rect());
}

void QtBoardCanvas::RepaintShown(int player)
{
    PlayerImages& images = Images(player);
    // changed is cleared before the handler runs, so drawing done inside it is reported the next
    // time; without a handler the change is dropped.
    if (images.changed.isEmpty())
        return;
    const QRect changed = images.changed;
    images.changed = QRect();
    if (images.repaintShown)
        images.repaintShown(changed);
}

void QtBoardCanvas::RepaintNext(int player)
{
    if (const auto& repaint = Images(player).repaintNext)
        repaint();
}

void QtBoardCanvas::SetRepaintHandlers(int player, std::function<void(const QRect&)> shown, std::function<void()> next)
{
    PlayerImages& images = Images(player);
    images.repaintShown = std::move(shown);
    images.repaintNext = std::move(next);
}

QtBoardCanvas::Drawing QtBoardCanvas::Save() const
{
    Drawing drawing;
    for (int player = 0; player < 2; ++player) {
        const PlayerImages& images = Images(player);
        // copy() gives each saved image its own pixels, so later drawing leaves the saved drawing
        // as it was.
        drawing.boards[static_cast<std::size_t>(player)] = {images.work.copy(), images.shown.copy(), images.next.copy(),
                                                            images.workChanged, images.overlay};
    }
    return drawing;
}

void QtBoardCanvas::PutBack(const Drawing& drawing)
{
    for (int player = 0; player < 2; ++player) {
        PlayerImages& images = Images(player);
        const Drawing::Board& saved = drawing.boards[static_cast<std::size_t>(player)];
        // CopyImage skips an image whose size differs, leaving that image as it is.
        CopyImage(images.work, saved.work);
        CopyImage(images.shown, saved.shown);
        CopyImage(images.next, saved.next);
        images.workChanged = saved.workChanged;
        images.overlay = saved.overlay;
        // The whole shown image is marked changed and both repaint handlers run, since the
        // restored pixels may differ anywhere.
        images.changed = images.shown.rect();
        RepaintShown(player);
        RepaintNext(player);
    }
}
