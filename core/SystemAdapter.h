#pragma once

#include <string_view>

#include "core/BoardCanvas.h"
#include "core/Labels.h"

class GameField;
class MovingCharacter;

// How the game shows itself: the boards, the falling pairs, the next-pair previews
// and the counters and texts of the main window. Drawing never changes a board's cells.
class SystemAdapter {
public:
    SystemAdapter(LabelOutput& labels, BoardCanvas& canvas) : labels_(labels), canvas_(canvas) {}
    virtual ~SystemAdapter() = default;

    virtual void ShowRemoved(int player, int count);
    virtual void ShowLevel(int level);
    virtual void ShowScore(std::string_view text);
    virtual void RefreshBoard(int player);
    virtual void DrawCharacter(const MovingCharacter& pair);
    virtual void DrawNext(const MovingCharacter& pair);

    void ShowKillCount(int count);
    void ShowChain(std::string_view text);
    void ShowBonus(std::string_view text);
    void ClearBoard(const GameField& board);
    void DrawCells(const GameField& board);
    void DrawField(GameField& board, bool force);

    LabelOutput& Labels() { return labels_; }
    BoardCanvas& Canvas() { return canvas_; }

private:
    LabelOutput& labels_;
    BoardCanvas& canvas_;
};

// The main window's presentation: the score read-out is shown as well.
class FormSystemAdapter final : public SystemAdapter {
public:
    using SystemAdapter::SystemAdapter;
    void ShowLevel(int level) override;
    void ShowScore(std::string_view text) override;
};

// Position of a visible cell in the board image.
constexpr int CellX(int column) { return 32 * (column - 1); }
constexpr int CellY(int row) { return 32 * (10 - row); }
