/*
 * Turns game state into label texts and canvas drawing for each player's board. The canvas keeps a
 * back image, a work image and a shown image per player. DrawField builds a frame on the work
 * image from the back image and copies it to the shown image. ClearBoard and DrawCells work on the
 * shown image directly, and so do the falling pair's cells.
 */
#include "core/SystemAdapter.h"

#include <string>

#include "core/GameField.h"
#include "core/MovingCharacter.h"

namespace {

// Player 0 gets lblRemove1; any other number, including 2 or a negative one, gets lblRemove2.
Label RemovedLabel(int player) { return player == 0 ? Label::lblRemove1 : Label::lblRemove2; }

}  // namespace

void SystemAdapter::ShowRemoved(int player, int count)
{
    labels_.SetText(RemovedLabel(player), std::to_string(count));
}

void SystemAdapter::ShowLevel(int level)
{
    // The text has two lines: level 3 gives "Level\n3".
    labels_.SetText(Label::lbl1pLevel, "Level\n" + std::to_string(level));
}

// The base adapter drops the score; FormSystemAdapter writes it to lbl1pScore.
void SystemAdapter::ShowScore(std::string_view) {}

void SystemAdapter::RefreshBoard(int player) { canvas_.RepaintShown(player); }

void SystemAdapter::DrawCharacter(const MovingCharacter& pair)
{
    // Draws over whatever the shown image holds; nothing here erases the cells where the pair was
    // before.
    canvas_.DrawCellOnShown(pair.player, pair.kind1, pair.x1, pair.y1);
    canvas_.DrawCellOnShown(pair.player, pair.kind2, pair.x2, pair.y2);
    canvas_.RepaintShown(pair.player);
}

void SystemAdapter::DrawNext(const MovingCharacter& pair)
{
    canvas_.ClearNext(pair.player);
    // In the preview, nextKind1 goes below nextKind2, 32 pixels lower.
    canvas_.DrawCellOnNext(pair.player, pair.nextKind1, 0, 32);
    canvas_.DrawCellOnNext(pair.player, pair.nextKind2, 0, 0);
    canvas_.RepaintNext(pair.player);
}

void SystemAdapter::ShowKillCount(int count)
{
    labels_.SetText(Label::lbl1pKillnum, std::to_string(count) + " 匹");
}

void SystemAdapter::ShowChain(std::string_view text) { labels_.SetText(Label::lbl1pChain, text); }

void SystemAdapter::ShowBonus(std::string_view text) { labels_.SetText(Label::lbl1pBonus, text); }

void SystemAdapter::ClearBoard(const GameField& board) { canvas_.CopyBackToShown(board.player); }

void SystemAdapter::DrawCells(const GameField& board)
{
    // Only non-empty cells are drawn, so the back image shows through the gaps. For example,
    // column 3, row 1 lands at (64, 288) and row 10 at y 0, so higher rows sit higher in the
    // image.
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row)
            if (board.Cell(column, row) != cell::Empty)
                canvas_.DrawCellOnShown(board.player, board.Cell(column, row), CellX(column), CellY(row));
}

void SystemAdapter::DrawField(GameField& board, bool force)
{
    // Without force or the redraw flag, the last work image is reused as it is and only copied to
    // the shown image.
    if (force || board.redraw) {
        canvas_.CopyBackToWork(board.player);
        // With an even eraseTimer, cells with mark 1 are drawn; with an odd one (3, or -1) they
        // are left out, so those cells blink as the timer counts.
        const bool marksShown = board.eraseTimer % 2 == 0;
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kVisibleRows; ++row) {
                const int kind = board.Cell(column, row);
                if (kind != cell::Empty && (marksShown || board.Mark(column, row) != 1))
                    canvas_.DrawCellOnWork(board.player, kind, CellX(column), CellY(row));
            }
        // Cleared so that later calls only copy until the board asks for a redraw again.
        board.redraw = false;
    }
    canvas_.CopyWorkToShown(board.player);
}

void FormSystemAdapter::ShowLevel(int level) { SystemAdapter::ShowLevel(level); }

void FormSystemAdapter::ShowScore(std::string_view text) { Labels().SetText(Label::lbl1pScore, text); }
