#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

#include "dialogs/DialogLook.h"
#include <QPixmap>
#include <QSet>

#include "rules/GameOptions.h"
#include "rules/HighScore.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// The high-score tables, one per rule set. In view mode the radio buttons switch
// between the tables and a click anywhere, Space or Esc closes the dialog; in entry mode
// the player types a name into the row of the new entry, and Enter, Esc or the close
// button ends it with the name as typed (clicks and Space do not).
class TfrmHighScore final : public GameDialog {
    Q_OBJECT

public:
    TfrmHighScore(HighScoreTables& tables, const GameOptions& options, QWidget* parent = nullptr);

    // Entry mode: the name box takes the place of the name of rank 1 … 5 of a table.
    void BeginEntry(int table, int rank);
    void FormActivate();
    // Fills ranks 1 … 5 from a table.
    void ShowTable(int table);

    static constexpr const char* kCaption = QT_TR_NOOP("ハイスコア(1Player)");

    // Four columns of six labels: rank, score, level and name; each column's first
    // label is its heading.
    std::array<QLabel*, 24> gridLabels{};
    std::array<QRadioButton*, 2> radios{};
    QLineEdit* nameBox;
    QLineEdit* edtDummy;
    std::int16_t entryTable = -1;

    QLabel* ScoreLabel(int row) const { return gridLabels[static_cast<std::size_t>(6 + row)]; }
    QLabel* LevelLabel(int row) const { return gridLabels[static_cast<std::size_t>(12 + row)]; }
    QLabel* NameLabel(int row) const { return gridLabels[static_cast<std::size_t>(18 + row)]; }

protected:
    void Prepare() override { FormActivate(); }
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void radioClick(QRadioButton* clicked);
    void FormClick();
    void NameEntered();
    bool Entering() const;

    HighScoreTables& tables_;
    QPixmap brick_;
    // The keys pressed since the name box opened: only these may type into it.
    QSet<int> keysPressedInBox_;
};

// Entry mode from the end of a one-player game: shows the dialog modally on the new
// entry's row and returns the name typed (UTF-8, possibly empty).
std::string AskHighScoreName(HighScoreTables& tables, const GameOptions& options, int table, int rank,
                             QWidget* parent = nullptr);
