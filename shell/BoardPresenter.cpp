/*
 * Turns rule events into drawing on a per-player BoardCanvas and label texts on a LabelOutput.
 * Present dispatches each event kind to a canvas call or a private helper. Whole-board pictures
 * are built on a work surface and appear only when copied to the shown surface. Pieces, previews
 * and overlays draw straight on the shown or next surface, and a repaint makes them visible.
 */
#include "shell/BoardPresenter.h"

#include <type_traits>

#include "rules/GameField.h"
#include "rules/MovingCharacter.h"

void BoardPresenter::Present(const MatchEvent& happened, const LabelValues& labels)
{
    // Event kinds not listed below, such as sounds or the end of a match, fall through and draw
    // nothing.
    std::visit(
        [&](const auto& shown) {
            using Event = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<Event, event::BoardDrawn>) {
                DrawPicture(shown.player, shown.cells);
            } else if constexpr (std::is_same_v<Event, event::BoardShown>) {
                canvas_.CopyWorkToShown(shown.player);
            } else if constexpr (std::is_same_v<Event, event::CellsOverlaid>) {
                DrawCells(shown.player, shown.cells);
            } else if constexpr (std::is_same_v<Event, event::PieceDrawn>) {
                DrawPiece(shown);
            } else if constexpr (std::is_same_v<Event, event::NextDrawn>) {
                DrawPreview(shown.player, shown.kind1, shown.kind2);
            } else if constexpr (std::is_same_v<Event, event::BoardCleared>) {
                ClearBoard(shown.player);
            } else if constexpr (std::is_same_v<Event, event::PictureDrawn>) {
                canvas_.DrawPicture(shown.player, shown.picture, shown.x, shown.y);
            } else if constexpr (std::is_same_v<Event, event::BoardDarkened>) {
                canvas_.DarkenShown(shown.player);
            } else if constexpr (std::is_same_v<Event, event::BoardRepainted>) {
                RefreshBoard(shown.player);
            } else if constexpr (std::is_same_v<Event, event::LabelChanged>) {
                // The label's enum value indexes `labels`, so LabelValues must hold one entry per
                // Label in enum order.
                labels_.SetText(shown.label, WordLabel(labels[static_cast<std::size_t>(shown.label)], wording_));
            }
        },
        happened);
}

void BoardPresenter::RefreshBoard(int player) { canvas_.RepaintShown(player); }

void BoardPresenter::DrawPiece(const event::PieceDrawn& piece)
{
    // Both cells are drawn before the single repaint, so the pair appears in one update.
    canvas_.DrawCellOnShown(piece.player, piece.kind1, piece.x1, piece.y1);
    canvas_.DrawCellOnShown(piece.player, piece.kind2, piece.x2, piece.y2);
    canvas_.RepaintShown(piece.player);
}

void BoardPresenter::DrawCharacter(const MovingCharacter& pair)
{
    // The braces fill PieceDrawn in field order: player, then kind, x and y of each cell.
    DrawPiece({pair.player, pair.kind1, pair.x1, pair.y1, pair.kind2, pair.x2, pair.y2});
}

void BoardPresenter::DrawPreview(int player, int kind1, int kind2)
{
    canvas_.ClearNext(player);
    // kind1 goes one cell below kind2, which sits at the top of the preview (y 0).
    canvas_.DrawCellOnNext(player, kind1, 0, kCellSize);
    canvas_.DrawCellOnNext(player, kind2, 0, 0);
    canvas_.RepaintNext(player);
}

void BoardPresenter::DrawNext(const MovingCharacter& pair) { DrawPreview(pair.player, pair.nextKind1, pair.nextKind2); }

void BoardPresenter::ClearBoard(int player) { canvas_.CopyBackToShown(player); }

// Cells are drawn over whatever the shown surface holds; empty cells leave it untouched.
void BoardPresenter::DrawCells(int player, const VisibleCells& cells)
{
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row) {
            // Columns and rows count from 1, so the array index is one less. Row 1 is the bottom
            // row: CellY(1) is 9 × kCellSize and CellY(10) is 0.
            const int kind = cells[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
            if (kind != cell::Empty)
                canvas_.DrawCellOnShown(player, kind, CellX(column), CellY(row));
        }
}

void BoardPresenter::DrawPicture(int player, const VisibleCells& cells)
{
    // The work surface restarts from the background, so only the cells drawn below remain. Nothing
    // is visible until the work is copied to the shown surface.
    canvas_.CopyBackToWork(player);
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row) {
            const int kind = cells[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)];
            if (kind != cell::Empty)
                canvas_.DrawCellOnWork(player, kind, CellX(column), CellY(row));
        }
}

// This is the direct path for the BoardDrawn-then-BoardShown pair of events.
void BoardPresenter::DrawField(const GameField& board)
{
    DrawPicture(board.player, board.PictureCells());
    canvas_.CopyWorkToShown(board.player);
}
