// Drawing on the board images: the masked copy as the two raster operations give it,
// clipping at the image edges, the cell sprites, the blinking of erased cells, the
// preview and the darkened board of the loser.
#include <array>
#include <cstdint>

#include <QPainter>
#include <QTest>

#include "shell/GameRecords.h"
#include "rules/GameField.h"
#include "rules/GameManager.h"
#include "shell/Joystick.h"
#include "shell/KeyboardState.h"
#include "shell/MainForm.h"
#include "../support/Replicated.h"
#include "qt/QtBoardCanvas.h"
#include "qt/QtLabels.h"
#include "qt/ZoomedPicture.h"
#include "shell/Sound.h"
#include "shell/BoardPresenter.h"

namespace {

constexpr quint32 kRgb = 0x00ffffffu;

// An image of pseudo-random pixels (the same for the same seed).
QImage Noise(int width, int height, std::uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    return image;
}

// The masked copy done with the painter's raster operations, the reference.
QImage PainterMasked(QImage dst, const QImage& src, int x, int y, int w, int h)
{
    QPainter painter(&dst);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
    painter.drawImage(QPoint(x, y), src, QRect(0, h, w, h));
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(QPoint(x, y), src, QRect(0, 0, w, h));
    painter.end();
    return dst;
}

// Compares colours only, and checks that every pixel stays opaque.
bool SameColours(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x)
            if (((a[x] ^ e[x]) & kRgb) != 0 || qAlpha(a[x]) != 255)
                return false;
    }
    return true;
}

// A board of the game drawn through the window's canvas.
struct DrawnBoard {
    GameRecords records;
    QtBoardCanvas canvas;
    QtLabels labels;
    BoardPresenter adapter{labels, canvas};
    GameManager& game = records.match;

    // A board shown as a tick shows it (on a copy: the rules' own step may end an erase
    // countdown), and what that reports drawn through the canvas.
    void Show(const GameField& board, bool force)
    {
        GameField shown = board;
        MatchEvents events;
        RuleContext context = game.Context(records.options, events);
        shown.Show(context, force);
        for (const MatchEvent& happened : events.List())
            adapter.Present(happened, game.labels);
    }
};

// The 32 × 32 cell at (x, y) of an image.
QImage CellOf(const QImage& image, int x, int y) { return image.copy(x, y, 32, 32); }

// What a sprite looks like drawn over a cell of the background.
QImage SpriteOver(const QImage& background, const QImage& sprite)
{
    QImage expected = background;
    BlitMasked(expected, sprite, 0, 0, 32, 32, 0, 0);
    return expected;
}

}  // namespace

class BoardCanvasTest : public QObject {
    Q_OBJECT

private slots:
    // BlitMasked gives exactly what the two raster operations give, also where the
    // rectangle leaves the destination.
    void maskedCopyMatchesRasterOperations_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("inside") << QPoint(40, 50);
        QTest::newRow("top-left corner") << QPoint(0, 0);
        QTest::newRow("above the board") << QPoint(10, -20);
        QTest::newRow("left of the board") << QPoint(-25, 30);
        QTest::newRow("past the right edge") << QPoint(210, 100);
        QTest::newRow("past the bottom edge") << QPoint(100, 300);
        QTest::newRow("wholly above") << QPoint(96, -64);
        QTest::newRow("wholly outside right") << QPoint(300, 10);
    }

    void maskedCopyMatchesRasterOperations()
    {
        QFETCH(QPoint, at);
        const QImage src = Noise(40, 60, 7);
        const QImage before = Noise(224, 320, 99);
        QImage dst = before;
        BlitMasked(dst, src, at.x(), at.y(), 40, 30, 0, 0);
        QVERIFY(SameColours(dst, PainterMasked(before, src, at.x(), at.y(), 40, 30)));
    }

    // A rectangle that reaches past the source (its mask half missing) copies only
    // what exists; nothing outside either image is read or written.
    void maskedCopyClipsTheSource()
    {
        const QImage src = Noise(32, 64, 3);
        const QImage before = Noise(64, 64, 5);
        QImage dst = before;
        BlitMasked(dst, src, 0, 0, 32, 40, 0, 0);  // mask rows 40 … 79: 24 rows exist
        const QImage expected = PainterMasked(before, src.copy(0, 0, 32, 80), 0, 0, 32, 40);
        QVERIFY(SameColours(dst.copy(0, 0, 32, 24), expected.copy(0, 0, 32, 24)));
        QVERIFY(dst.copy(0, 24, 64, 40) == before.copy(0, 24, 64, 40));
        QVERIFY(dst.copy(32, 0, 32, 24) == before.copy(32, 0, 32, 24));

        dst = before;
        BlitMasked(dst, src, 10, 10, 32, 32, -40, 0);  // source wholly left of the picture
        BlitMasked(dst, src, 10, 10, 0, 32, 0, 0);      // empty rectangle
        QVERIFY(dst == before);
    }

    // Kind 0 is all white and kinds 7 … 9 (and anything unknown) have no sprite:
    // drawing them leaves the image as it was.
    void cellsWithoutPictureChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : {0, 7, 8, 9, 12, -1, 1000})
            QTest::addRow("kind %d", kind) << kind;
    }

    void cellsWithoutPictureChangeNothing()
    {
        QFETCH(int, kind);
        QtBoardCanvas canvas;
        canvas.CopyBackToWork(0);
        canvas.CopyBackToShown(0);
        canvas.ClearNext(0);
        const QImage work = canvas.Work(0);
        const QImage next = canvas.Next(0);
        for (const QPoint at : {QPoint(32, 64), QPoint(-16, -16), QPoint(208, 304)}) {
            canvas.DrawCellOnWork(0, kind, at.x(), at.y());
            canvas.DrawCellOnShown(0, kind, at.x(), at.y());
            canvas.DrawCellOnNext(0, kind, at.x(), at.y());
        }
        QVERIFY(canvas.Work(0) == work);
        QVERIFY(canvas.Shown(0) == work);
        QVERIFY(canvas.Next(0) == next);
    }

    // A sprite shows its picture where its mask is black and the background where
    // picture and mask are white.
    void spritesShowPictureThroughMask_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : {1, 2, 3, 4, 5, 6, 10, 11})
            QTest::addRow("kind %d", kind) << kind;
    }

    void spritesShowPictureThroughMask()
    {
        QFETCH(int, kind);
        QtBoardCanvas canvas;
        const QImage& sprite = canvas.CellImage(kind);
        QCOMPARE(sprite.size(), QSize(32, 64));
        canvas.CopyBackToShown(1);
        canvas.DrawCellOnShown(1, kind, 64, 96);
        const QImage& shown = canvas.Shown(1);
        const QImage& back = canvas.Back();
        int opaque = 0, transparent = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb picture = sprite.pixel(x, y) & kRgb;
                const QRgb mask = sprite.pixel(x, y + 32) & kRgb;
                const QRgb result = shown.pixel(64 + x, 96 + y) & kRgb;
                if (mask == 0) {
                    QCOMPARE(result, picture);
                    ++opaque;
                } else if (mask == kRgb && picture == kRgb) {
                    QCOMPARE(result, back.pixel(64 + x, 96 + y) & kRgb);
                    ++transparent;
                }
            }
        QVERIFY(opaque > 0);
        QVERIFY(transparent > 0);
        // Only the cell was drawn on.
        QImage outside = shown;
        QPainter(&outside).drawImage(64, 96, back.copy(64, 96, 32, 32));
        QVERIFY(outside == back);
    }

    // A pair entering the board is clipped: above the board it is invisible, half in
    // it shows its lower half.
    void pairAboveTheBoardIsClipped()
    {
        QtBoardCanvas canvas;
        canvas.CopyBackToShown(0);
        canvas.DrawCellOnShown(0, 1, 96, -32);
        canvas.DrawCellOnShown(0, 2, 96, -64);
        QVERIFY(canvas.Shown(0) == canvas.Back());

        canvas.DrawCellOnShown(0, 1, 96, -16);
        QImage expected = canvas.Back();
        QImage cell = SpriteOver(QImage(CellOf(canvas.Back(), 96, 0)).copy(0, -16, 32, 32), canvas.CellImage(1));
        QPainter(&expected).drawImage(96, 0, cell.copy(0, 16, 32, 16));
        QVERIFY(canvas.Shown(0) == expected);
    }

    // Marked cells blink while the erase countdown runs: hidden when it is odd, shown
    // when it is even. The drawing never removes them (the rules do, after it).
    void markedCellsBlink_data()
    {
        QTest::addColumn<int>("eraseTimer");
        QTest::addColumn<bool>("markedShown");
        QTest::newRow("4") << 4 << true;
        QTest::newRow("3") << 3 << false;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("1") << 1 << false;
    }

    void markedCellsBlink()
    {
        QFETCH(int, eraseTimer);
        QFETCH(bool, markedShown);
        DrawnBoard drawn;
        GameField& board = drawn.game.board1P;
        board.SetCell(1, 1, 2);  // marked rat at the bottom left
        board.SetMark(1, 1, 1);
        board.SetCell(2, 1, 3);  // a star beside it, not marked
        board.eraseTimer = eraseTimer;
        board.redraw = true;
        drawn.Show(board, false);

        const QImage& shown = drawn.canvas.Shown(0);
        const QImage& back = drawn.canvas.Back();
        const QImage markedCell = CellOf(shown, CellX(1), CellY(1));
        const QImage markedBack = CellOf(back, CellX(1), CellY(1));
        QCOMPARE(markedCell, markedShown ? SpriteOver(markedBack, drawn.canvas.CellImage(2)) : markedBack);
        QCOMPARE(CellOf(shown, CellX(2), CellY(1)),
                 SpriteOver(CellOf(back, CellX(2), CellY(1)), drawn.canvas.CellImage(3)));
    }

    // Without a rebuild the board is only copied: the off-screen image is left alone.
    void drawFieldWithoutRebuildCopiesOnly()
    {
        DrawnBoard drawn;
        GameField& board = drawn.game.board2P;
        drawn.canvas.CopyBackToWork(1);
        board.SetCell(4, 2, 1);  // not drawn until a rebuild is asked for
        board.redraw = false;
        drawn.canvas.DrawCellOnShown(1, 6, 0, 0);
        drawn.Show(board, false);
        QVERIFY(drawn.canvas.Shown(1) == drawn.canvas.Back());
        QVERIFY(drawn.canvas.Work(1) == drawn.canvas.Back());
    }

    // The preview is filled black and shows the next pair, second cell on top.
    void previewShowsNextPair()
    {
        DrawnBoard drawn;
        MovingCharacter& pair = drawn.game.board1P.pair;
        pair.nextKind1 = 1;
        pair.nextKind2 = 6;
        drawn.canvas.DrawCellOnNext(0, 3, 0, 0);  // left over from before
        drawn.adapter.DrawNext(pair);
        QImage black(32, 32, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage& next = drawn.canvas.Next(0);
        QCOMPARE(next.size(), QSize(32, 64));
        QCOMPARE(CellOf(next, 0, 0), SpriteOver(black, drawn.canvas.CellImage(6)));
        QCOMPARE(CellOf(next, 0, 32), SpriteOver(black, drawn.canvas.CellImage(1)));
    }

    // The loser's board: every pixel ANDed with the grey tile stretched over it.
    void darkenedBoard()
    {
        QtBoardCanvas canvas;
        canvas.CopyBackToShown(1);
        canvas.DarkenShown(1);
        QImage gray(QStringLiteral(":/images/imgGray.png"));
        gray = gray.convertToFormat(QImage::Format_RGB32);
        const QImage& shown = canvas.Shown(1);
        for (int y = 0; y < 320; y += 7)
            for (int x = 0; x < 224; x += 5) {
                const QRgb expected = canvas.Back().pixel(x, y) & gray.pixel(x * 32 / 224, y * 32 / 320);
                QCOMPARE(shown.pixel(x, y) & kRgb, expected & kRgb);
            }
        QVERIFY(canvas.Shown(0) != shown);  // the other board is untouched
    }

    // The animation pictures are drawn from their picture half, masked and clipped.
    void animationPictures()
    {
        QtBoardCanvas canvas;
        canvas.CopyBackToShown(0);
        canvas.DrawPicture(0, Picture::GameOver, 12, -40);
        QImage source(QStringLiteral(":/images/imgGameover.png"));
        source = source.convertToFormat(QImage::Format_RGB32);
        QVERIFY(SameColours(canvas.Shown(0), PainterMasked(canvas.Back(), source, 12, -40, 200, 100)));
        QVERIFY(canvas.Shown(0) != canvas.Back());
    }

    // Any sequence of drawing gives the same images as plain whole-image copies, and
    // the areas reported for repainting cover every change of the shown image.
    void drawingSequencesMatchWholeImageCopies()
    {
        QtBoardCanvas canvas;
        QImage work = canvas.Work(1), shown = canvas.Shown(1), screen = shown;
        canvas.SetRepaintHandlers(
            1, [&](const QRect& changed) { QPainter(&screen).drawImage(changed, canvas.Shown(1), changed); }, {});
        const std::array<QString, 4> pictureFiles{"imgStart.png", "imgGameover.png", "img2PWin.png", "img2PLose.png"};
        QImage gray = QImage(QStringLiteral(":/images/imgGray.png")).convertToFormat(QImage::Format_RGB32);

        std::uint32_t seed = 12345;
        const auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
        };
        for (int step = 0; step < 1500; ++step) {
            const int x = next(288) - 32, y = next(400) - 80, kind = next(13);
            switch (next(20)) {
            case 0: canvas.CopyBackToWork(1); work = canvas.Back(); break;
            case 1: canvas.CopyBackToShown(1); shown = canvas.Back(); break;
            case 2: case 3: case 4: case 5:
                canvas.CopyWorkToShown(1);
                shown = work;
                break;
            case 6: case 7: case 8:
                canvas.DrawCellOnWork(1, kind, x, y);
                if (!canvas.CellImage(kind).isNull())
                    work = PainterMasked(work, canvas.CellImage(kind), x, y, 32, 32);
                break;
            case 9: {
                const int picture = next(4);
                canvas.DrawPicture(1, static_cast<Picture>(picture), x, y);
                const QImage source = QImage(QStringLiteral(":/images/") + pictureFiles[picture])
                                          .convertToFormat(QImage::Format_RGB32);
                shown = PainterMasked(shown, source, x, y, source.width(), source.height() / 2);
                break;
            }
            case 10: canvas.DarkenShown(1); StretchAnd(shown, gray); break;
            case 11: case 12: case 13: case 14: canvas.RepaintShown(1); break;
            default:
                canvas.DrawCellOnShown(1, kind, x, y);
                if (!canvas.CellImage(kind).isNull())
                    shown = PainterMasked(shown, canvas.CellImage(kind), x, y, 32, 32);
                break;
            }
            QVERIFY2(SameColours(canvas.Work(1), work), qPrintable(QString::number(step)));
            QVERIFY2(SameColours(canvas.Shown(1), shown), qPrintable(QString::number(step)));
        }
        canvas.RepaintShown(1);
        QVERIFY(screen == canvas.Shown(1));
    }

    // A board shown enlarged and repainted only where it changed: every pixel of the
    // board is a square of its colour on screen, also where sprites leave the board.
    void enlargedBoardFollowsTheDrawing_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("x2") << 2;
        QTest::newRow("x3") << 3;
    }

    void enlargedBoardFollowsTheDrawing()
    {
        QFETCH(int, factor);
        QtBoardCanvas canvas;
        ZoomedPicture picture(canvas.Shown(0));
        picture.SetFactor(factor);
        QCOMPARE(picture.Size(), QSize(224, 320) * factor);
        QCOMPARE(picture.Refresh(QRect(-10, 300, 50, 50)), QRect(0, 300 * factor, 40 * factor, 20 * factor));

        QImage screen(picture.Size(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        canvas.SetRepaintHandlers(0, [&](const QRect& changed) { picture.Paint(painter, picture.Refresh(changed)); }, {});
        canvas.CopyBackToWork(0);
        std::uint32_t seed = 777;
        const auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
        };
        for (int step = 0; step < 400; ++step) {
            switch (next(8)) {
            case 0: canvas.CopyWorkToShown(0); break;
            case 1: canvas.DrawCellOnWork(0, 1 + next(6), next(288) - 32, next(384) - 32); break;
            case 2: canvas.RepaintShown(0); break;
            default: canvas.DrawCellOnShown(0, 1 + next(6), next(288) - 32, next(384) - 32); break;
            }
        }
        canvas.RepaintShown(0);
        painter.end();
        QVERIFY(screen == Replicated(canvas.Shown(0), factor));
    }
};

QTEST_MAIN(BoardCanvasTest)
#include "BoardCanvasTest.moc"
