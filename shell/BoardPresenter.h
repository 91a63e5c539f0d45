#pragma once

#include "shell/BoardCanvas.h"
#include "shell/LabelOutput.h"
#include "rules/MatchEvents.h"

class GameField;
class MovingCharacter;

// How the game shows itself: the boards, the falling pairs, the next-pair previews
// and the counters and texts of the main window. It shows what the rules report;
// drawing never changes the match.
class BoardPresenter {
public:
    BoardPresenter(LabelOutput& labels, BoardCanvas& canvas) : labels_(labels), canvas_(canvas) {}

    // Draws what one event of the rules asks for; a changed label shows its value in
    // `labels`, worded. Sounds and the end of a match are the caller's.
    void Present(const MatchEvent& happened, const LabelValues& labels);
    // The words labels are shown in.
    void SetWording(const LabelWording& wording) { wording_ = wording; }

    void RefreshBoard(int player);
    void DrawCharacter(const MovingCharacter& pair);
    void DrawNext(const MovingCharacter& pair);
    void ClearBoard(int player);
    // The board picture rebuilt from the board as it is, and shown.
    void DrawField(const GameField& board);

    LabelOutput& Labels() { return labels_; }
    BoardCanvas& Canvas() { return canvas_; }

private:
    void DrawPicture(int player, const VisibleCells& cells);
    void DrawCells(int player, const VisibleCells& cells);
    void DrawPiece(const event::PieceDrawn& piece);
    void DrawPreview(int player, int kind1, int kind2);

    LabelOutput& labels_;
    BoardCanvas& canvas_;
    LabelWording wording_;
};

// Position of a visible cell in the board image.
constexpr int CellX(int column) { return kCellSize * (column - 1); }
constexpr int CellY(int row) { return kCellSize * (10 - row); }
