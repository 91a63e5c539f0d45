// "リプレイ": the list of saved matches, watching, deleting and opening a file.
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "DialogTestSupport.h"
#include "dialogs/TfrmReplay.h"

// Lets ReplayHeader serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ReplayHeader)

namespace {

// Replays in a folder of the test's own (made with the first one).
struct TempReplays {
    QTemporaryDir dir;
    // The replays sub-folder is not created until the first Add, so a library with no replays
    // points at a folder that does not exist.
    const ReplayLibrary library{dir.filePath("replays")};

    // Writes a replay under a file name (without the extension); its path.
    QString Add(const QString& name, const ReplayHeader& header) const
    {
        // Creates the folder on first use; mkpath also succeeds when it already exists.
        QDir().mkpath(library.Folder());
        const QString path = library.Folder() + "/" + name + ".vzreplay";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(WriteReplayHeader(header) + "boot\nstart\ntick 5\ndump\n"));
        return path;
    }
};

// Every match gets the same timestamp and 412 ticks. At 150 ms a tick that is 61.8 seconds, which
// the rows show as "1:01".
ReplayHeader Match(int players, ReplayHeader::Ending ending, int winner = 0, std::int32_t score = 0, std::int32_t level = 0)
{
    ReplayHeader header;
    header.date = "2026-12-13T04:12:05+09:00";
    header.players = players;
    header.ending = ending;
    header.winner = winner;
    header.score = score;
    header.level = level;
    header.ticks = 412;
    return header;
}

// Returns an empty list when the row does not exist, because the loop stops at once on a null
// item.
QStringList Row(const TfrmReplay& dialog, int row)
{
    QStringList texts;
    const QTreeWidgetItem* item = dialog.lvReplays->topLevelItem(row);
    for (int column = 0; item != nullptr && column < dialog.lvReplays->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

// Shows the list over the test's folder, acts on it while it is open, and returns what
// was chosen. A dialog the action leaves open is closed.
std::optional<QString> ChooseWhile(const ReplayLibrary& library, const std::function<void(TfrmReplay&)>& action)
{
    // Choose blocks inside the dialog's event loop, so the action is queued before the call and
    // runs once the dialog is modal.
    WhenModalOpens([action](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmReplay*>(modal);
        QVERIFY(dialog != nullptr);
        // The guard rejects the dialog after the action, even when a failed check returns from the
        // lambda early, so Choose always returns.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        action(*dialog);
    });
    return TfrmReplay::Choose(nullptr, library);
}

constexpr auto kOver = ReplayHeader::Ending::GameOver;
constexpr auto kAbandoned = ReplayHeader::Ending::Abandoned;

}  // namespace

class TfrmReplayTest : public QObject {
    Q_OBJECT

private slots:
    // Loads the game fonts once for all tests, so widget sizes are measured with the letters the
    // game uses.
    void initTestCase() { UseGameFonts(); }

    void windowLooksAsDesigned()
    {
        TempReplays replays;
        TfrmReplay dialog(replays.library);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("リプレイ"));
        // No expand markers: the replays form a flat list.
        QVERIFY(!dialog.lvReplays->rootIsDecorated());
        QStringList headings;
        for (int column = 0; column < dialog.lvReplays->columnCount(); ++column)
            headings << dialog.lvReplays->headerItem()->text(column);
        QCOMPARE(headings, QStringList({"日時", "人数", "ルール", "結果", "長さ"}));
        QCOMPARE(dialog.btnWatch->text(), QStringLiteral("見る(&W)"));
        QCOMPARE(dialog.btnDelete->text(), QStringLiteral("削除(&D)"));
        QCOMPARE(dialog.btnKeep->text(), QStringLiteral("残す(&K)"));
        QCOMPARE(dialog.btnOpen->text(), QStringLiteral("ファイルを開く(&O)..."));
        QCOMPARE(dialog.btnClose->text(), QStringLiteral("閉じる"));
        // 見る is the default button, the one Enter presses.
        QVERIFY(dialog.btnWatch->isDefault());
        for (QWidget* widget : std::initializer_list<QWidget*>{dialog.lvReplays, dialog.btnWatch, dialog.btnDelete,
                                                                 dialog.btnKeep, dialog.btnOpen, dialog.btnClose})
            QVERIFY(dialog.rect().contains(widget->geometry()));
        const std::initializer_list<QWidget*> buttons{dialog.btnWatch, dialog.btnDelete, dialog.btnKeep, dialog.btnOpen,
                                                      dialog.btnClose};
        // Compares every pair of buttons once, so no two buttons overlap.
        for (auto first = buttons.begin(); first != buttons.end(); ++first)
            for (auto second = first + 1; second != buttons.end(); ++second)
                QVERIFY(!(*first)->geometry().intersects((*second)->geometry()));
    }

    void eachMatchShowsItsColumns_data()
    {
        QTest::addColumn<ReplayHeader>("header");
        QTest::addColumn<QStringList>("texts");
        // Winner 1 in a two-player match reads as player 1's win.
        ReplayHeader header = Match(2, kOver, 1);
        QTest::newRow("two people, left wins") << header
                                               << QStringList{"2026/12/13 04:12", "2人", "オリジナル", "1Pの勝ち", "1:01"};
        header = Match(2, kOver, 2);
        header.opponent = 3;
        // Rules 1 shows as ぽよぽよ, and opponent strength 3 as つよい.
        header.rules = 1;
        QTest::newRow("against the computer, right wins")
            << header << QStringList{"2026/12/13 04:12", "2人 (コンピュータ: つよい)", "ぽよぽよ", "2Pの勝ち", "1:01"};
        // The strengths are named as in the 対戦相手 menu.
        for (const auto& [level, players] : {std::pair{1, "2人 (コンピュータ: よわい)"}, std::pair{2, "2人 (コンピュータ: ふつう)"},
                                             std::pair{4, "2人 (コンピュータ: さいきょう)"}}) {
            // The header is reused, so these rows keep rules 1 and winner 2 and change only the
            // strength. Each row is named by its expected players text.
            header.opponent = level;
            QTest::newRow(players) << header << QStringList{"2026/12/13 04:12", QString::fromUtf8(players), "ぽよぽよ",
                                                            "2Pの勝ち", "1:01"};
        }
        // The computer on both boards: both strengths, the left one first.
        header.leftComputer = 1;
        header.opponent = 4;
        QTest::newRow("the computer against itself")
            << header << QStringList{"2026/12/13 04:12", "2人 (コンピュータ: よわい 対 さいきょう)", "ぽよぽよ", "2Pの勝ち", "1:01"};
        // A net match, kept on each machine: which board was this machine's, and whether
        // it won or lost there.
        struct NetRow {
            const char* name;
            int side, winner;
            ReplayHeader::Ending ending;
            const char* players;
            const char* result;
        };
        for (const NetRow& row : {
                 NetRow{"host, won", 1, 1, kOver, "2人 (ネット対戦: 自分は左)", "自分の勝ち"},
                 NetRow{"host, lost", 1, 2, kOver, "2人 (ネット対戦: 自分は左)", "自分の負け"},
                 NetRow{"guest, won", 2, 2, kOver, "2人 (ネット対戦: 自分は右)", "自分の勝ち"},
                 NetRow{"guest, lost", 2, 1, kOver, "2人 (ネット対戦: 自分は右)", "自分の負け"},
                 NetRow{"guest, draw", 2, 0, kOver, "2人 (ネット対戦: 自分は右)", "引き分け"},
                 NetRow{"host, cut short", 1, 0, kAbandoned, "2人 (ネット対戦: 自分は左)", "中断"},
             }) {
            // A fresh header per row clears the rules, opponent and left-computer fields set
            // above, so every net row shows オリジナル.
            header = Match(2, row.ending, row.winner);
            // The result is judged from this machine's side. Side 1 with winner 1, or side 2 with
            // winner 2, is a win; winner 0 in a finished match is a draw; an abandoned match is 中断
            // whatever the side.
            header.netSide = row.side;
            QTest::newRow(row.name) << header
                                    << QStringList{"2026/12/13 04:12", QString::fromUtf8(row.players), "オリジナル",
                                                   QString::fromUtf8(row.result), "1:01"};
        }
        QTest::newRow("two players, abandoned")
            << Match(2, kAbandoned, 0) << QStringList{"2026/12/13 04:12", "2人", "オリジナル", "中断", "1:01"};
        // A one-player result shows the score and level instead of a winner.
        QTest::newRow("one player") << Match(1, kOver, 0, 12345, 7)
                                    << QStringList{"2026/12/13 04:12", "1人", "オリジナル", "12345点 Lv7", "1:01"};
        header = Match(1, kOver, 0, 12345, 7);
        // A high score puts ★ before the result.
        header.highScore = true;
        QTest::newRow("one player, high score")
            << header << QStringList{"2026/12/13 04:12", "1人", "オリジナル", "★12345点 Lv7", "1:01"};
        // An abandoned solo game still shows its score and level, in brackets after 中断.
        QTest::newRow("one player, abandoned")
            << Match(1, kAbandoned, 0, 300, 1) << QStringList{"2026/12/13 04:12", "1人", "オリジナル", "中断 (300点 Lv1)", "1:01"};
        header = Match(1, kAbandoned, 0, 9000, 12);
        header.highScore = true;
        QTest::newRow("one player, abandoned, high score")
            << header << QStringList{"2026/12/13 04:12", "1人", "オリジナル", "★中断 (9000点 Lv12)", "1:01"};
        // 150 ms a tick: 19 ticks are 2.85 s, 40000 ticks 100 minutes.
        for (const auto& [ticks, length] : {std::pair<std::int64_t, const char*>{0, "0:00"}, {19, "0:02"},
                                            {400, "1:00"}, {40000, "100:00"}}) {
            header = Match(1, kOver, 0, 10, 1);
            header.ticks = ticks;
            // addRow takes a printf-style format, so each row is named after its tick count.
            QTest::addRow("%lld ticks", static_cast<long long>(ticks))
                << header << QStringList{"2026/12/13 04:12", "1人", "オリジナル", "10点 Lv1", length};
        }
        // The time as the player's clock showed it, wherever it was.
        header = Match(1, kOver, 0, 10, 1);
        // The clock time is shown as written, with its offset ignored, instead of being converted
        // to the local zone.
        header.date = "2026-01-02T23:59:59-05:00";
        QTest::newRow("another offset") << header << QStringList{"2026/01/02 23:59", "1人", "オリジナル", "10点 Lv1", "1:01"};
        // A timestamp that does not parse is shown as it stands.
        header.date = "some day";
        QTest::newRow("a date that does not read") << header << QStringList{"some day", "1人", "オリジナル", "10点 Lv1", "1:01"};
    }

    void eachMatchShowsItsColumns()
    {
        QFETCH(ReplayHeader, header);
        QFETCH(QStringList, texts);
        TempReplays replays;
        // The file name is only the name the file is stored under; every column comes from the
        // header.
        replays.Add("2026-12-13_04-12-05", header);
        TfrmReplay dialog(replays.library);
        dialog.show();
        QCOMPARE(dialog.lvReplays->topLevelItemCount(), 1);
        QCOMPARE(Row(dialog, 0), texts);
        // The static RowTexts yields exactly what the list shows, so the text can be checked
        // without a dialog.
        QCOMPARE(TfrmReplay::RowTexts(header), texts);
        // Column 4, the length, is right-aligned.
        QVERIFY(dialog.lvReplays->topLevelItem(0)->textAlignment(4) & Qt::AlignRight);
    }

    // The two replays of one net match, the host's and the guest's, side by side in one
    // folder: one is a win, the other a loss, never "2Pの勝ち" for both.
    void bothSidesOfANetMatchListTheirOwnResult()
    {
        TempReplays replays;
        ReplayHeader match = Match(2, kOver, 2);
        match.netSide = 1;
        replays.Add("2026-12-13_04-12-05", match);
        match.netSide = 2;
        // Same match, other side. The "_2" suffix keeps both files in one folder, and that file is
        // listed first.
        replays.Add("2026-12-13_04-12-05_2", match);
        TfrmReplay dialog(replays.library);
        dialog.show();
        QCOMPARE(dialog.lvReplays->topLevelItemCount(), 2);
        // mid(1, 3) skips the timestamp and length columns and compares players, rules and result.
        QCOMPARE(Row(dialog, 0).mid(1, 3), QStringList({"2人 (ネット対戦: 自分は右)", "オリジナル", "自分の勝ち"}));
        QCOMPARE(Row(dialog, 1).mid(1, 3), QStringList({"2人 (ネット対戦: 自分は左)", "オリジナル", "自分の負け"}));
    }

    // Newest first with the newest selected; 見る, a double click and Enter watch the
    // selected match.
    void watchingChoosesTheSelectedMatch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("double click") << "double click";
        QTest::newRow("enter") << "enter";
    }

    void watchingChoosesTheSelectedMatch()
    {
        QFETCH(QString, how);
        TempReplays replays;
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        // Only the middle file's path is kept, since it is the one the test expects to be chosen.
        const QString middle = replays.Add("2026-12-13_10-00-00", Match(1, kOver, 0, 200, 2));
        replays.Add("2026-12-14_10-00-00", Match(1, kOver, 0, 300, 3));
        const std::optional<QString> chosen = ChooseWhile(replays.library, [how](TfrmReplay& dialog) {
            QCOMPARE(dialog.lvReplays->topLevelItemCount(), 3);
            // The 300-point file is newest, so it heads the list, and the 100-point file is last.
            QCOMPARE(Row(dialog, 0).at(3), QStringLiteral("300点 Lv3"));
            QCOMPARE(Row(dialog, 2).at(3), QStringLiteral("100点 Lv1"));
            QCOMPARE(dialog.lvReplays->selectedItems(), QList<QTreeWidgetItem*>{dialog.lvReplays->topLevelItem(0)});
            QVERIFY(dialog.btnWatch->isEnabled() && dialog.btnDelete->isEnabled());
            QTreeWidgetItem* item = dialog.lvReplays->topLevelItem(1);
            // Item rectangles are in viewport coordinates, so clicks go to the viewport at the
            // row's centre.
            const QPoint centre = dialog.lvReplays->visualItemRect(item).center();
            QTest::mouseClick(dialog.lvReplays->viewport(), Qt::LeftButton, {}, centre);
            QVERIFY(item->isSelected());
            // A single click only selects the row; it neither watches the match nor closes the
            // dialog.
            QVERIFY(dialog.isVisible());
            if (how == "button")
                QTest::mouseClick(dialog.btnWatch, Qt::LeftButton);
            else if (how == "double click")
                QTest::mouseDClick(dialog.lvReplays->viewport(), Qt::LeftButton, {}, centre);
            else
                QTest::keyClick(dialog.lvReplays, Qt::Key_Return);
        });
        // Every way of watching returns the selected file's path.
        QCOMPARE(chosen, std::optional<QString>(middle));
    }

    void closingChoosesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("escape") << "escape";
    }

    void closingChoosesNothing()
    {
        QFETCH(QString, how);
        TempReplays replays;
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        const std::optional<QString> chosen = ChooseWhile(replays.library, [how](TfrmReplay& dialog) {
            if (how == "button")
                QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
            else
                QTest::keyClick(dialog.lvReplays, Qt::Key_Escape);
            // Both ways hide the dialog straight away, and Choose returns nothing.
            QVERIFY(!dialog.isVisible());
        });
        QCOMPARE(chosen, std::nullopt);
    }

    // 削除 asks first; after a removal the row below takes the selection, and a removal
    // that fails is told in a message box.
    void deletingAsksAndRemovesTheFile()
    {
        TempReplays replays;
        const QString oldest = replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        const QString middle = replays.Add("2026-12-13_10-00-00", Match(1, kOver, 0, 200, 2));
        const QString newest = replays.Add("2026-12-14_10-00-00", Match(1, kOver, 0, 300, 3));
        TfrmReplay dialog(replays.library);
        dialog.show();
        // Deletion works on the current item, here the middle file.
        dialog.lvReplays->setCurrentItem(dialog.lvReplays->topLevelItem(1));
        {
            // The answerer replies No to each message box while it lives and records what each box
            // showed; leaving the block ends it.
            MessageBoxAnswerer no(QMessageBox::No);
            QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
            QCOMPARE(no.Count(), 1);
            QCOMPARE(no.Last().title, QStringLiteral("Vododidi!"));
            QCOMPARE(no.Last().text, QStringLiteral("このリプレイを削除しますか？"));
            QCOMPARE(no.Last().icon, QMessageBox::Question);
            QCOMPARE(no.Last().buttons, QMessageBox::Yes | QMessageBox::No);
        }
        // Answering No keeps both the file and its row.
        QVERIFY(QFile::exists(middle));
        QCOMPARE(dialog.lvReplays->topLevelItemCount(), 3);
        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
            QCOMPARE(yes.Count(), 1);
        }
        QVERIFY(!QFile::exists(middle));
        QVERIFY(QFile::exists(oldest) && QFile::exists(newest));
        QCOMPARE(dialog.lvReplays->topLevelItemCount(), 2);
        // The removed row was at index 1. The oldest file moves up to index 1 and takes the
        // selection.
        QCOMPARE(dialog.lvReplays->selectedItems(), QList<QTreeWidgetItem*>{dialog.lvReplays->topLevelItem(1)});
        QCOMPARE(Row(dialog, 1).at(3), QStringLiteral("100点 Lv1"));

        // The file goes away behind the list's back.
        QVERIFY(QFile::remove(oldest));
        MessageBoxAnswerer yes(QMessageBox::Yes);
        QTest::mouseClick(dialog.btnDelete, Qt::LeftButton);
        // The question box counts first and the failure warning second, which is why the warning
        // is shown[1].
        QCOMPARE(yes.Count(), 2);
        QCOMPARE(yes.shown[1].icon, QMessageBox::Warning);
        QVERIFY2(yes.shown[1].text.contains("2026-12-12_10-00-00.vzreplay"), qPrintable(yes.shown[1].text));
        // The row is removed from the list even though deleting the file failed, and the one
        // remaining row is selected.
        QCOMPARE(dialog.lvReplays->topLevelItemCount(), 1);
        QVERIFY(dialog.lvReplays->topLevelItem(0)->isSelected());
        QVERIFY(QFile::exists(newest));
    }

    // 残す marks the selected replay (◆ before its result), 残さない takes the mark away;
    // the selection stays on it, and the mark is the file's name.
    void keepingMarksTheReplay()
    {
        TempReplays replays;
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        // The two-player match is the newer one, so it is row 0, the row marked below.
        const QString marked = replays.Add("2026-12-13_10-00-00", Match(2, kOver, 1));
        TfrmReplay dialog(replays.library);
        dialog.show();
        dialog.lvReplays->setCurrentItem(dialog.lvReplays->topLevelItem(0));
        QTest::mouseClick(dialog.btnKeep, Qt::LeftButton);
        QVERIFY(!QFile::exists(marked));
        // Keeping renames the file, inserting ".kept" before the extension; the old name no longer
        // exists.
        QVERIFY(QFile::exists(replays.library.Folder() + "/2026-12-13_10-00-00.kept.vzreplay"));
        QCOMPARE(Row(dialog, 0).at(3), QStringLiteral("◆1Pの勝ち"));
        QCOMPARE(Row(dialog, 1).at(3), QStringLiteral("100点 Lv1"));
        QVERIFY(dialog.lvReplays->topLevelItem(0)->isSelected());
        // The button's text follows whether the current row is kept, and changes again as soon as
        // another row is selected.
        QCOMPARE(dialog.btnKeep->text(), QStringLiteral("残さない(&K)"));
        dialog.lvReplays->setCurrentItem(dialog.lvReplays->topLevelItem(1));
        QCOMPARE(dialog.btnKeep->text(), QStringLiteral("残す(&K)"));
        dialog.lvReplays->setCurrentItem(dialog.lvReplays->topLevelItem(0));
        QTest::mouseClick(dialog.btnKeep, Qt::LeftButton);
        // Un-keeping restores the original file name and takes away the ◆.
        QVERIFY(QFile::exists(marked));
        QCOMPARE(Row(dialog, 0).at(3), QStringLiteral("1Pの勝ち"));
    }

    // ファイルを開く chooses any file; giving up on the file dialog keeps the list open.
    void openingAFileChoosesIt()
    {
        TempReplays replays;
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        const std::optional<QString> chosen = ChooseWhile(replays.library, [](TfrmReplay& dialog) {
            int asked = 0;
            // askForFile is the hook that asks for a path; an empty result means the user gave up,
            // and the list stays open.
            dialog.askForFile = [&asked] {
                ++asked;
                return QString();
            };
            QTest::mouseClick(dialog.btnOpen, Qt::LeftButton);
            QCOMPARE(asked, 1);
            QVERIFY(dialog.isVisible());
            // Any path that is not empty is chosen as given, even one that is outside the folder
            // or does not exist.
            dialog.askForFile = [] { return QStringLiteral("/elsewhere/match.vzreplay"); };
            QTest::mouseClick(dialog.btnOpen, Qt::LeftButton);
        });
        QCOMPARE(chosen, std::optional<QString>("/elsewhere/match.vzreplay"));
    }

    // The file dialog starts in the folder and offers replays first.
    void theFileDialogLooksForReplays()
    {
        TempReplays replays;
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        QStringList filters;
        QString folder;
        const std::optional<QString> chosen = ChooseWhile(replays.library, [&](TfrmReplay& dialog) {
            // The default hook opens a modal QFileDialog. This second handler catches it inside
            // the action, records its filters and folder, then rejects it.
            WhenModalOpens([&](QWidget* modal) {
                auto* files = qobject_cast<QFileDialog*>(modal);
                QVERIFY(files != nullptr);
                filters = files->nameFilters();
                folder = files->directory().absolutePath();
                files->reject();
            });
            QTest::mouseClick(dialog.btnOpen, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
        });
        // A rejected file dialog chooses nothing, and the list itself is closed by ChooseWhile's
        // guard.
        QCOMPARE(chosen, std::nullopt);
        QCOMPARE(filters, QStringList({"リプレイ (*.vzreplay)", "すべてのファイル (*)"}));
        QCOMPARE(folder, replays.library.Folder());
    }

    void anEmptyListSaysSo()
    {
        TempReplays replays;  // the folder does not even exist
        const std::optional<QString> chosen = ChooseWhile(replays.library, [](TfrmReplay& dialog) {
            QCOMPARE(dialog.lvReplays->topLevelItemCount(), 0);
            QVERIFY(dialog.lblEmpty->isVisible());
            QCOMPARE(dialog.lblEmpty->text(), QStringLiteral("保存されたリプレイはありません。"));
            QVERIFY(!dialog.btnWatch->isEnabled());
            QVERIFY(!dialog.btnDelete->isEnabled());
            QVERIFY(!dialog.btnKeep->isEnabled());
            QVERIFY(dialog.btnOpen->isEnabled() && dialog.btnClose->isEnabled());
            // With no rows, neither Enter nor the disabled watch button closes the dialog.
            QTest::keyClick(dialog.lvReplays, Qt::Key_Return);
            QTest::mouseClick(dialog.btnWatch, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
        });
        QCOMPARE(chosen, std::nullopt);

        // Once one file exists, a new dialog lists it, hides the empty label and enables 見る.
        replays.Add("2026-12-12_10-00-00", Match(1, kOver, 0, 100, 1));
        TfrmReplay dialog(replays.library);
        dialog.show();
        QVERIFY(!dialog.lblEmpty->isVisible());
        QVERIFY(dialog.btnWatch->isEnabled());
    }
};

QTEST_MAIN(TfrmReplayTest)
#include "TfrmReplayTest.moc"
