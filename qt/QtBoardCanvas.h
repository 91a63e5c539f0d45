#pragma once

#include <array>
#include <functional>

#include <QImage>
#include <QRect>

#include "shell/BoardCanvas.h"

// Transparent copy of a picture whose mask lies directly below it in the source:
// the rectangle (sx, sy + h, w, h) goes to (x, y) with SRCERASE (dst := src AND NOT
// dst), then (sx, sy, w, h) to the same place with SRCINVERT (dst := src XOR dst).
// Where the mask is black the picture shows; where mask and picture are white the
// destination stays as it was. Whatever lies outside either image is clipped.
// Both images are Format_RGB32.
void BlitMasked(QImage& dst, const QImage& src, int x, int y, int w, int h, int sx, int sy);

// SRCCOPY of a whole image onto another of the same size and format.
void CopyImage(QImage& dst, const QImage& src);
// SRCCOPY of the rows top … bottom (inclusive) of two images of the same size.
void CopyRows(QImage& dst, const QImage& src, int top, int bottom);

// Every pixel of the destination := destination AND the source stretched over it
// (SRCAND, nearest pixel).
void StretchAnd(QImage& dst, const QImage& src);

// The window's pictures and the images the game draws into, all Format_RGB32:
// per player the off-screen board, the board on screen and the next-pair preview;
// the board background, the cell sprites (picture over mask, 32 × 64), the four
// animation pictures and the grey tile.
class QtBoardCanvas final : public BoardCanvas {
public:
    // Loads the pictures from the program's resources (":/images/...").
    QtBoardCanvas();
    // Loads the pictures with words (start, game over, win, lose) again, in the language
    // of the default locale; they show from their next drawing on.
    void LoadLettering();

    void CopyBackToWork(int player) override;
    void CopyBackToShown(int player) override;
    void CopyWorkToShown(int player) override;
    void DrawCellOnWork(int player, int kind, int x, int y) override;
    void DrawCellOnShown(int player, int kind, int x, int y) override;
    void DrawCellOnNext(int player, int kind, int x, int y) override;
    void ClearNext(int player) override;
    void DrawPicture(int player, Picture picture, int x, int y) override;
    void DarkenShown(int player) override;
    void RepaintShown(int player) override;
    void RepaintNext(int player) override;

    // What the window shows (224 × 320 and 32 × 64).
    const QImage& Shown(int player) const { return Images(player).shown; }
    const QImage& Next(int player) const { return Images(player).next; }
    const QImage& Work(int player) const { return Images(player).work; }
    // The sprite of a cell kind (picture over mask), or a null image for the kinds
    // that have none.
    const QImage& CellImage(int kind) const;
    const QImage& Back() const { return imgBack_; }

    // Called when a shown image or a preview changed and should be repainted; the
    // shown image's handler gets the part that changed since its previous call.
    void SetRepaintHandlers(int player, std::function<void(const QRect&)> shown, std::function<void()> next);

    // Everything drawn so far, to be put back later (while a replay borrows the boards).
    struct Drawing;
    Drawing Save() const;
    // Puts a saved drawing back and repaints the boards and previews.
    void PutBack(const Drawing& drawing);

private:
    struct PlayerImages;

public:
    struct Drawing {
        struct Board {
            QImage work, shown, next;
            bool workChanged = true;
            QRect overlay;
        };
        std::array<Board, 2> boards;
    };

private:
    // A tick copies the off-screen board to the shown one and draws the pair over it.
    // The shown image differs from the off-screen one only where something was drawn
    // on it since the last copy ("overlay"), unless the off-screen image changed: the
    // copy then touches only the overlay, and only the changed part is repainted.
    struct PlayerImages {
        QImage work;
        QImage shown;
        QImage next;
        bool workChanged = true;
        QRect overlay;  // where shown may differ from work
        QRect changed;  // where shown changed since the last repaint
        std::function<void(const QRect&)> repaintShown;
        std::function<void()> repaintNext;
    };
    // Something was drawn on the shown image inside the area.
    static void ShownDrawnOn(PlayerImages& images, const QRect& area);

    // The player's images; any index other than 1 means player 1 (index 0).
    PlayerImages& Images(int player) { return players_[player == 1 ? 1 : 0]; }
    const PlayerImages& Images(int player) const { return players_[player == 1 ? 1 : 0]; }
    void DrawCell(QImage& dst, int kind, int x, int y) const;

    static constexpr int kCellKinds = 12;
    std::array<QImage, kCellKinds> cellImages_;
    std::array<QImage, 4> pictures_;  // by Picture
    QImage imgBack_;
    QImage imgGray_;
    std::array<PlayerImages, 2> players_;
};
