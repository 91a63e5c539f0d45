#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "dialogs/DialogLook.h"
#include "qt/ReplayLibrary.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// "リプレイ": the saved matches, newest first, with when they were played, who played,
// the rule set, how they ended and how long they lasted. 見る (or a double click, or
// Enter) chooses the selected match to watch, 削除 removes its file after asking,
// 残す marks it to keep (never removed by the game; shown with ◆ before its result) and
// 残さない takes the mark away, ファイルを開く chooses a replay file from anywhere.
// Every showing reads the folder afresh.
class TfrmReplay final : public GameDialog {
    Q_OBJECT

public:
    explicit TfrmReplay(const ReplayLibrary& library, QWidget* parent = nullptr);

    // Shows the list modally; the path of the replay chosen to watch, or nothing.
    static std::optional<QString> Choose(QWidget* parent, const ReplayLibrary& library);

    // After the dialog closed: the replay chosen to watch, if one was.
    const std::optional<QString>& Chosen() const { return chosen_; }

    // The texts of a match's row: 日時, 人数, ルール, 結果, 長さ; a replay marked to
    // keep shows kKeptMark before its result.
    static QStringList RowTexts(const ReplayHeader& header, bool kept = false);
    static constexpr const char* kKeptMark = "◆";

    // Reads the folder into the list and selects the row at `row` (the last one when
    // fewer remain).
    void FillList(int row = 0);

    QTreeWidget* lvReplays;
    QLabel* lblEmpty;
    QPushButton* btnWatch;
    QPushButton* btnDelete;
    QPushButton* btnKeep;
    QPushButton* btnOpen;
    QPushButton* btnClose;

    // Asks for a replay file to open; the empty text when none is chosen. The file
    // dialog by default.
    std::function<QString()> askForFile;

protected:
    void Prepare() override { FillList(); }

private:
    void btnWatchClick();
    void btnDeleteClick();
    void btnKeepClick();
    bool SelectedIsKept() const;
    void btnOpenClick();
    void UpdateButtons();
    QString SelectedPath() const;
    QString AskForFileWithDialog();

    const ReplayLibrary& library_;
    std::optional<QString> chosen_;
};
