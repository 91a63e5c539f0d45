#pragma once

#include "rules/Pictures.h"

// The images the presentation draws into, per player (0 or 1): the off-screen board
// image ("work"), the board image on screen ("shown", 224 × 320) and the next-pair
// preview (32 × 64). All drawing is copying of pictures; sprites are drawn through
// their masks (the mask clears what the sprite covers, then the sprite's colours are
// mixed in). A window draws into real images; the headless runner uses a canvas that
// draws nothing.
class BoardCanvas {
public:
    virtual ~BoardCanvas() = default;
    // Board background onto the off-screen image.
    virtual void CopyBackToWork(int player) = 0;
    // Board background onto the shown image.
    virtual void CopyBackToShown(int player) = 0;
    // Off-screen image onto the shown image.
    virtual void CopyWorkToShown(int player) = 0;
    // The sprite of a cell kind, masked, 32 × 32 at (x, y); kinds without a sprite draw nothing.
    virtual void DrawCellOnWork(int player, int kind, int x, int y) = 0;
    virtual void DrawCellOnShown(int player, int kind, int x, int y) = 0;
    virtual void DrawCellOnNext(int player, int kind, int x, int y) = 0;
    // Preview filled with black.
    virtual void ClearNext(int player) = 0;
    // An animation picture, masked, at (x, y) of the shown image.
    virtual void DrawPicture(int player, Picture picture, int x, int y) = 0;
    // The grey tile stretched over the shown image, each pixel ANDed with it (the
    // loser's board).
    virtual void DarkenShown(int player) = 0;
    // Show the changed images on screen.
    virtual void RepaintShown(int player) = 0;
    virtual void RepaintNext(int player) = 0;
};

// A canvas without images.
class NullBoardCanvas final : public BoardCanvas {
public:
    void CopyBackToWork(int) override {}
    void CopyBackToShown(int) override {}
    void CopyWorkToShown(int) override {}
    void DrawCellOnWork(int, int, int, int) override {}
    void DrawCellOnShown(int, int, int, int) override {}
    void DrawCellOnNext(int, int, int, int) override {}
    void ClearNext(int) override {}
    void DrawPicture(int, Picture, int, int) override {}
    void DarkenShown(int) override {}
    void RepaintShown(int) override {}
    void RepaintNext(int) override {}
};
