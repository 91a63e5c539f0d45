/*
 * Lists the replays a ReplayLibrary holds, one row per file with its date, players, rules, result
 * and length, and lets the player watch, delete, keep or open one. FillList rebuilds the rows from
 * library_.List() and stores each file's path and kept flag as item data in column 0. The button
 * handlers read these back through SelectedPath and SelectedIsKept, change the library, then call
 * FillList again at the same row. Watch and Open set chosen_ and accept, and Choose returns
 * chosen_ after exec. The helpers in the anonymous namespace turn a ReplayHeader into a row's
 * texts.
 */
#include "dialogs/TfrmReplay.h"

#include <array>
#include <cstdint>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kClientWidth = 560;
constexpr int kClientHeight = 330;
// Item data roles on column 0: the file path and whether the replay is kept.
constexpr int kPathRole = Qt::UserRole;
constexpr int kKeptRole = Qt::UserRole + 1;
// A tick of play lasts 150 ms.
constexpr std::int64_t kTickMilliseconds = 150;

struct Column {
    const char* heading;
    int width;
    Qt::Alignment alignment;
};
// Heading, width and alignment for each column; the widths add up to 540 pixels, just inside the
// list's 544.
constexpr std::array<Column, 5> kColumns{{
    {QT_TRANSLATE_NOOP("TfrmReplay", "日時"), 122, Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("TfrmReplay", "人数"), 135, Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("TfrmReplay", "ルール"), 72, Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("TfrmReplay", "結果"), 165, Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("TfrmReplay", "長さ"), 46, Qt::AlignRight},
}};

// The local date and time of the match as it was written down.
QString DateText(const std::string& date)
{
    // A date that does not parse as ISO 8601 is shown as stored rather than dropped.
    const QDateTime when = QDateTime::fromString(QString::fromStdString(date), Qt::ISODate);
    return when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : FromUtf8(date);
}

QString PlayersText(const ReplayHeader& header)
{
    // The checks run from most to least specific: one player, then a net match's own side, then
    // two computers, then no computer opponent, then a computer opponent whose strength name may
    // be empty.
    if (header.players != 2)
        return QCoreApplication::translate("TfrmReplay", "1人");
    // A net match was kept on each of its two machines: each says which board was its own.
    if (header.netSide == 1)
        return QCoreApplication::translate("TfrmReplay", "2人 (ネット対戦: 自分は左)");
    if (header.netSide == 2)
        return QCoreApplication::translate("TfrmReplay", "2人 (ネット対戦: 自分は右)");
    if (header.leftComputer != 0 && header.opponent != 0)
        return QCoreApplication::translate("TfrmReplay", "2人 (コンピュータ: %1 対 %2)")
            .arg(ComputerStrengthName(header.leftComputer), ComputerStrengthName(header.opponent));
    if (header.opponent == 0)
        return QCoreApplication::translate("TfrmReplay", "2人");
    const QString strength = ComputerStrengthName(header.opponent);
    return strength.isEmpty() ? QCoreApplication::translate("TfrmReplay", "2人 (コンピュータ)")
                              : QCoreApplication::translate("TfrmReplay", "2人 (コンピュータ: %1)").arg(strength);
}

QString ResultText(const ReplayHeader& header)
{
    // Any ending other than GameOver counts as interrupted.
    const bool over = header.ending == ReplayHeader::Ending::GameOver;
    QString result;
    // With two players, a net match with winner 1 or 2 is told from the player's own side, so
    // winner 2 with netSide 1 reads as a loss; any other winner value counts as a draw.
    if (header.players == 2) {
        if (!over)
            result = QCoreApplication::translate("TfrmReplay", "中断");
        else if ((header.winner == 1 || header.winner == 2) && header.netSide != 0)
            result = header.winner == header.netSide ? QCoreApplication::translate("TfrmReplay", "自分の勝ち")
                                                     : QCoreApplication::translate("TfrmReplay", "自分の負け");
        else if (header.winner == 1 || header.winner == 2)
            result = QCoreApplication::translate("TfrmReplay", "%1Pの勝ち").arg(header.winner);
        else
            result = QCoreApplication::translate("TfrmReplay", "引き分け");
    } else {
        // With one player the result is score and level, wrapped as interrupted when the game did
        // not end.
        const QString score = QCoreApplication::translate("TfrmReplay", "%1点 Lv%2").arg(header.score).arg(header.level);
        result = over ? score : QCoreApplication::translate("TfrmReplay", "中断 (%1)").arg(score);
    }
    // The star goes first in the result text, so a kept high score shows the kept mark that
    // RowTexts adds before the star.
    return header.highScore ? QStringLiteral("★") + result : result;
}

QString LengthText(std::int64_t ticks)
{
    // Counted in steps of whole seconds (20 ticks make 3 seconds), so no length overflows.
    constexpr std::int64_t kStepSeconds = 3;
    constexpr std::int64_t kTicksPerStep = kStepSeconds * 1000 / kTickMilliseconds;
    // Example: 45 ticks give 2 steps of 3 s, plus 5 ticks of 150 ms = 0.75 s, cut to 0 s, so 6 s
    // shows as "0:06". The whole tick count is never multiplied by 150.
    const std::int64_t seconds = ticks / kTicksPerStep * kStepSeconds + ticks % kTicksPerStep * kTickMilliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The list stays empty here; Prepare fills it.
TfrmReplay::TfrmReplay(const ReplayLibrary& library, QWidget* parent) : GameDialog(parent), library_(library)
{
    setObjectName(QStringLiteral("frmReplay"));
    setWindowTitle(tr("リプレイ"));
    setFont(DialogFont(12));
    MakeFixedDialog(*this, kClientWidth, kClientHeight);

    lvReplays = new QTreeWidget(this);
    lvReplays->setGeometry(8, 8, kClientWidth - 16, 278);
    lvReplays->setRootIsDecorated(false);
    lvReplays->setUniformRowHeights(true);
    lvReplays->setSelectionMode(QAbstractItemView::SingleSelection);
    lvReplays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReplays->setAllColumnsShowFocus(true);
    lvReplays->setColumnCount(static_cast<int>(kColumns.size()));
    QStringList headings;
    for (const Column& column : kColumns)
        headings << tr(column.heading);
    lvReplays->setHeaderLabels(headings);
    for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
        lvReplays->setColumnWidth(i, kColumns[static_cast<std::size_t>(i)].width);
        lvReplays->headerItem()->setTextAlignment(i, kColumns[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter);
    }
    lvReplays->header()->setSectionsMovable(false);

    // Shown over the list only when the library has no replays.
    lblEmpty = PlainLabel(this, tr("保存されたリプレイはありません。"), 24, 40);
    lblEmpty->hide();

    btnWatch = new QPushButton(tr("見る(&W)"), this);
    btnWatch->setGeometry(8, 296, 90, 25);
    btnWatch->setDefault(true);
    btnDelete = new QPushButton(tr("削除(&D)"), this);
    btnDelete->setGeometry(104, 296, 90, 25);
    btnKeep = new QPushButton(tr("残す(&K)"), this);
    btnKeep->setGeometry(200, 296, 90, 25);
    btnKeep->setToolTip(tr("残すリプレイは、古くなってもゲームが削除しません。"));
    btnOpen = new QPushButton(tr("ファイルを開く(&O)..."), this);
    btnOpen->setGeometry(296, 296, 140, 25);
    btnClose = new QPushButton(tr("閉じる"), this);
    btnClose->setGeometry(kClientWidth - 98, 296, 90, 25);
    // Only the watch button reacts to Enter; the others are kept from becoming the default button
    // when they take focus.
    for (QPushButton* button : {btnDelete, btnKeep, btnOpen, btnClose})
        button->setAutoDefault(false);

    connect(btnWatch, &QPushButton::clicked, this, &TfrmReplay::btnWatchClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmReplay::btnDeleteClick);
    connect(btnKeep, &QPushButton::clicked, this, &TfrmReplay::btnKeepClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmReplay::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvReplays, &QTreeWidget::itemDoubleClicked, this, &TfrmReplay::btnWatchClick);
    connect(lvReplays, &QTreeWidget::itemSelectionChanged, this, &TfrmReplay::UpdateButtons);

    // The file request goes through this replaceable function, so another one can be put in its
    // place and no file dialog is needed.
    askForFile = [this] { return AskForFileWithDialog(); };
    UpdateButtons();
}

std::optional<QString> TfrmReplay::Choose(QWidget* parent, const ReplayLibrary& library)
{
    // The result of exec is ignored: chosen_ alone tells whether a replay was picked, and Close or
    // Escape leave it empty.
    TfrmReplay dialog(library, parent);
    dialog.exec();
    return dialog.Chosen();
}

QStringList TfrmReplay::RowTexts(const ReplayHeader& header, bool kept)
{
    const QString result = ResultText(header);
    // Rule set 1 gets one name, and every other value gets the other.
    return {DateText(header.date), PlayersText(header),
            header.rules == 1 ? tr("ぽよぽよ") : tr("オリジナル"),
            kept ? QString::fromUtf8(kKeptMark) + result : result, LengthText(header.ticks)};
}

void TfrmReplay::FillList(int row)
{
    // Rereading the library forgets any earlier choice, since its row may be gone.
    chosen_.reset();
    lvReplays->clear();
    for (const ReplayLibrary::Entry& entry : library_.List()) {
        auto* item = new QTreeWidgetItem(lvReplays, RowTexts(entry.header, entry.kept));
        item->setData(0, kPathRole, entry.path);
        item->setData(0, kKeptRole, entry.kept);
        if (entry.kept)
            item->setToolTip(3, tr("残すリプレイ"));
        item->setToolTip(0, QFileInfo(entry.path).fileName());
        for (int i = 0; i < static_cast<int>(kColumns.size()); ++i)
            item->setTextAlignment(i, kColumns[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter);
    }
    const int count = lvReplays->topLevelItemCount();
    lblEmpty->setVisible(count == 0);
    // The label lies inside the list's area, so it is raised to be drawn on top of it.
    lblEmpty->raise();
    if (count > 0)
        lvReplays->setCurrentItem(lvReplays->topLevelItem(qBound(0, row, count - 1)));
    lvReplays->setFocus();
    // Called directly because with no rows no selection change fires.
    UpdateButtons();
}

void TfrmReplay::UpdateButtons()
{
    const bool selected = !SelectedPath().isEmpty();
    btnWatch->setEnabled(selected);
    btnDelete->setEnabled(selected);
    btnKeep->setEnabled(selected);
    // One button both marks and unmarks, and its text follows the selected row's kept flag.
    btnKeep->setText(SelectedIsKept() ? tr("残さない(&K)") : tr("残す(&K)"));
}

bool TfrmReplay::SelectedIsKept() const
{
    const QList<QTreeWidgetItem*> selected = lvReplays->selectedItems();
    return !selected.isEmpty() && selected.first()->data(0, kKeptRole).toBool();
}

void TfrmReplay::btnKeepClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    // The row is taken before the list is rebuilt so the same position is selected afterwards.
    const int row = lvReplays->indexOfTopLevelItem(lvReplays->selectedItems().first());
    QString renamed, error;
    // Flips the kept flag. A failure is reported, and the list is reread either way so it shows
    // what the library now holds.
    if (!library_.SetKept(path, !SelectedIsKept(), renamed, error)) {
        QMessageBox failure(QMessageBox::Warning, QStringLiteral("Vozerore! 2"), error, QMessageBox::Ok, this);
        failure.setTextFormat(Qt::PlainText);
        failure.exec();
    }
    FillList(row);
}

QString TfrmReplay::SelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = lvReplays->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, kPathRole).toString();
}

void TfrmReplay::btnWatchClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    chosen_ = path;
    accept();
}

void TfrmReplay::btnDeleteClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Vododidi!"), tr("このリプレイを削除しますか？"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::No);
    // Only an explicit Yes deletes; No, Escape or closing the box return without deleting.
    if (question.exec() != QMessageBox::Yes)
        return;
    const int row = lvReplays->indexOfTopLevelItem(lvReplays->selectedItems().first());
    QString error;
    if (!library_.Remove(path, error)) {
        QMessageBox failure(QMessageBox::Warning, QStringLiteral("Vozerore! 2"), error, QMessageBox::Ok, this);
        failure.setTextFormat(Qt::PlainText);
        failure.exec();
    }
    FillList(row);
}

void TfrmReplay::btnOpenClick()
{
    // An empty path means the file request was cancelled.
    const QString path = askForFile();
    if (path.isEmpty())
        return;
    chosen_ = path;
    accept();
}

QString TfrmReplay::AskForFileWithDialog()
{
    // Opens in the library's folder and filters for replay files, with all files as the second
    // choice.
    return QFileDialog::getOpenFileName(this, tr("リプレイを開く"), library_.Folder(),
                                        tr("リプレイ (*.vzreplay);;すべてのファイル (*)"));
}
