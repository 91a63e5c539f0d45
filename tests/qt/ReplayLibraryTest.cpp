// The folder of saved replays: names, order, pruning, refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "formats/ReplayHeader.h"
#include "qt/ReplayLibrary.h"

namespace {

// A short match: the header, then a few commands.
std::string ReplayText(const ReplayHeader& header)
{
    // Tests compare saved and read bytes against this text, so the same header must always give
    // the same bytes: the header as WriteReplayHeader writes it, then four command lines.
    return WriteReplayHeader(header) + "boot\nstart\ntick 3\ndump\n";
}

// Only the date, the ending and the high-score flag are set. The date is stored as given, even
// when it is no date at all (a file name, "good", "large"), so a test can tell from an entry's
// date which file's header was read back.
ReplayHeader HeaderAt(const std::string& date, bool highScore = false)
{
    ReplayHeader header;
    header.date = date;
    header.ending = ReplayHeader::Ending::GameOver;
    header.highScore = highScore;
    return header;
}

// On failure QVERIFY2 and QCOMPARE return from this helper only, not from the test that called it.
// Truncate makes writing over an existing path replace all of its old contents.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as an empty array, so a missing file never equals any
// non-empty expected content.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order List gave and drops the folders, so order checks compare bare file names.
QStringList FileNames(const std::vector<ReplayLibrary::Entry>& entries)
{
    QStringList names;
    for (const ReplayLibrary::Entry& entry : entries)
        names << QFileInfo(entry.path).fileName();
    return names;
}

// Every file and folder below a folder, as paths relative to it.
QStringList Everything(const QString& folder)
{
    // Hidden and System entries are included so that fifos, dangling links and dot-files left by a
    // failed save would show up in a before-and-after comparison. Each folder is followed by its
    // own contents, prefixed with its name and "/".
    QStringList found;
    const QDir root(folder);
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        found << info.fileName();
        if (info.isDir())
            for (const QString& inner : Everything(info.filePath()))
                found << info.fileName() + "/" + inner;
    }
    return found;
}

// The first line of a replay this program reads; hand-written headers start with it. A file with
// another format number is not listed.
const QByteArray kFormatLine = "# vozerore2 replay format 1\n";

}  // namespace

// Each test works on real files in its own QTemporaryDir, which is removed with everything in it
// when the test returns.
class ReplayLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void theDefaultFolderIsInTheUsersDataFolder()
    {
        QTemporaryDir home;
        // The optional tells "unset" apart from "set to an empty value", so the guard unsets the
        // variable rather than leaving it set but empty.
        const std::optional<QByteArray> before =
            qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt;
        // The guard runs even when a QCOMPARE returns early, so the rest of the process sees the
        // environment as it was.
        const auto restore = qScopeGuard([&before] {
            if (before)
                qputenv("XDG_DATA_HOME", *before);
            else
                qunsetenv("XDG_DATA_HOME");
        });
        // The environment holds bytes, so the path goes in in the local 8-bit encoding.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        QCOMPARE(ReplayLibrary::DefaultFolder(), home.path() + "/vozerore2/replays");
        QCOMPARE(ReplayLibrary().Folder(), home.path() + "/vozerore2/replays");
    }

    // The first save makes the folders, for their owner only; a second match begun in
    // the same second gets "_2", and a name already taken by any file is passed over.
    void savesUnderTheDateAndNeverReplacesAFile()
    {
        QTemporaryDir home;
        const QString folder = home.path() + "/data/vozerore2/replays";
        // None of the three folders below home exists yet; the first Save must make all of them.
        const ReplayLibrary library(folder);
        const ReplayHeader header = HeaderAt("2026-12-13T04:12:05+09:00");
        QString path, error;
        QVERIFY2(library.Save(ReplayText(header), header, path, error), qPrintable(error));
        // The name comes from the date's own fields: 2026-12-13T04:12:05+09:00 gives
        // 2026-12-13_04-12-05, and the offset is dropped.
        QCOMPARE(path, folder + "/2026-12-13_04-12-05.vzreplay");
        QCOMPARE(ReadBytes(path), QByteArray::fromStdString(ReplayText(header)));
        // The mask 0x7777 keeps the owner, user, group and other bits. Only owner and user bits
        // may be set, so group and others get nothing. User equals owner here because the test
        // owns what it made.
        for (const QString& made : {folder, home.path() + "/data/vozerore2", home.path() + "/data"})
            QCOMPARE(QFileInfo(made).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                                  QFileDevice::WriteUser | QFileDevice::ExeUser);

        // The same header again, so the plain name is taken and the copy number 2 is used.
        QVERIFY2(library.Save("second", header, path, error), qPrintable(error));
        QCOMPARE(path, folder + "/2026-12-13_04-12-05_2.vzreplay");
        // Copy 3 is taken by a file the library did not write. The next save must pass it over to
        // 4 and leave its bytes alone.
        WriteFile(folder + "/2026-12-13_04-12-05_3.vzreplay", "someone else's");
        QVERIFY2(library.Save("fourth", header, path, error), qPrintable(error));
        QCOMPARE(path, folder + "/2026-12-13_04-12-05_4.vzreplay");
        QCOMPARE(ReadBytes(folder + "/2026-12-13_04-12-05_3.vzreplay"), QByteArray("someone else's"));
        QCOMPARE(ReadBytes(folder + "/2026-12-13_04-12-05.vzreplay"), QByteArray::fromStdString(ReplayText(header)));
        QCOMPARE(ReadBytes(path), QByteArray("fourth"));
        // Nothing else is left behind (no temporary files).
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    // The name keeps the local time the date was written with; a date that does not
    // read gives the present time.
    void theNameFollowsTheDateAsWritten()
    {
        // The offset -05:00 is not turned into local time: the clock reading stays 23:59:59 on the
        // 2nd.
        QCOMPARE(ReplayLibrary::BaseNameFor(HeaderAt("2026-01-02T23:59:59-05:00")), QStringLiteral("2026-01-02_23-59-59"));
        QCOMPARE(ReplayLibrary::BaseNameFor(HeaderAt("2026-07-01T00:00:00Z")), QStringLiteral("2026-07-01_00-00-00"));
        // Only the first 13 characters, "yyyy-MM-dd_HH", are compared, so a minute that turns
        // between the call and this line does not matter.
        const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm");
        QVERIFY(ReplayLibrary::BaseNameFor(HeaderAt("yesterday")).startsWith(now.left(13)));
    }

    // By the date and time in the name, then by the number of the copy as a number.
    void listsNewestFirst()
    {
        // Each header's date is the file's own name, so entries[0].header.date shows which file's
        // header was read.
        QTemporaryDir folder;
        for (const char* name : {"2026-12-13_04-12-05.vzreplay", "2026-12-13_04-12-05_10.vzreplay",
                                 "2025-01-01_00-00-00.vzreplay", "2026-12-13_04-12-05_2.vzreplay",
                                 "2026-12-14_00-00-00.vzreplay"})
            WriteFile(folder.filePath(name), QByteArray::fromStdString(ReplayText(HeaderAt(name))));
        const std::vector<ReplayLibrary::Entry> entries = ReplayLibrary(folder.path()).List();
        // Copy numbers compare as numbers: _10 comes before _2 because 10 > 2, and the plain name,
        // having no number, comes after _2.
        QCOMPARE(FileNames(entries), QStringList({"2026-12-14_00-00-00.vzreplay", "2026-12-13_04-12-05_10.vzreplay",
                                                  "2026-12-13_04-12-05_2.vzreplay", "2026-12-13_04-12-05.vzreplay",
                                                  "2025-01-01_00-00-00.vzreplay"}));
        QCOMPARE(entries[0].header.date, std::string("2026-12-14_00-00-00.vzreplay"));
        QCOMPARE(entries[0].path, folder.filePath("2026-12-14_00-00-00.vzreplay"));
    }

    // Only replays are listed, and listing never waits on a pipe or reads a whole
    // large file.
    // Both machines of a net match keep it, each in its own folder: each lists it with
    // the board that was its own; a replay kept before sides were written down (or of a
    // match on one machine) lists without one.
    void aNetMatchIsListedWithTheSideItWasKeptOn()
    {
        QTemporaryDir hostHome, guestHome, older;
        ReplayHeader match = HeaderAt("2026-12-13T04:12:05+09:00");
        // A two-player match won by the second player; only netSide differs between the two copies
        // saved below.
        match.players = 2;
        match.winner = 2;
        // The host's folder gets side 1 and the guest's side 2. Each folder lists its one copy
        // with its own side and the same winner.
        for (const auto& [home, side] : {std::pair{&hostHome, 1}, std::pair{&guestHome, 2}}) {
            ReplayHeader kept = match;
            kept.netSide = side;
            QString path, error;
            QVERIFY2(ReplayLibrary(home->path()).Save(ReplayText(kept), kept, path, error), qPrintable(error));
            const std::vector<ReplayLibrary::Entry> entries = ReplayLibrary(home->path()).List();
            QCOMPARE(entries.size(), std::size_t{1});
            QCOMPARE(entries[0].header.netSide, side);
            QCOMPARE(entries[0].header.winner, 2);
        }
        // This header never had netSide set, and the list gives 0 for it.
        WriteFile(older.filePath("2026-12-13_04-12-05.vzreplay"), QByteArray::fromStdString(ReplayText(match)));
        const std::vector<ReplayLibrary::Entry> entries = ReplayLibrary(older.path()).List();
        QCOMPARE(entries.size(), std::size_t{1});
        QCOMPARE(entries[0].header.netSide, 0);
        // A side this program does not know is no replay it lists.
        WriteFile(older.filePath("2026-12-13_04-12-06.vzreplay"),
                  kFormatLine + "# players 2\n# net watcher\nboot\ndump\n");
        // The header that names an unknown side is left out of the list; the older file is still
        // listed.
        QCOMPARE(FileNames(ReplayLibrary(older.path()).List()), QStringList({"2026-12-13_04-12-05.vzreplay"}));
    }

    void listSkipsWhatIsNotAReplay()
    {
        QTemporaryDir folder;
        const auto at = [&folder](const char* name) { return folder.filePath(name); };
        WriteFile(at("2026-01-01_00-00-01.vzreplay"), QByteArray::fromStdString(ReplayText(HeaderAt("good"))));
        // Rejected in turn: text with no format line, an empty file, format 2, three players, a
        // replay under a .txt name, a folder with a replay's name, and a fifo. Opening the fifo
        // for reading would block, so it must not be opened.
        WriteFile(at("2026-01-01_00-00-02.vzreplay"), "garbage\n");
        WriteFile(at("2026-01-01_00-00-03.vzreplay"), "");
        WriteFile(at("2026-01-01_00-00-04.vzreplay"), "# vozerore2 replay format 2\nboot\n");
        WriteFile(at("2026-01-01_00-00-05.vzreplay"), kFormatLine + "# players 3\n");
        WriteFile(at("2026-01-01_00-00-06.txt"), QByteArray::fromStdString(ReplayText(HeaderAt("not named so"))));
        QVERIFY(QDir(folder.path()).mkdir("2026-01-01_00-00-07.vzreplay"));
        QCOMPARE(::mkfifo(QFile::encodeName(at("2026-01-01_00-00-08.vzreplay")).constData(), 0600), 0);
        // One mebibyte of newlines plus the header puts this file over the size limit.
        WriteFile(at("2026-01-01_00-00-09.vzreplay"),
                  QByteArray::fromStdString(ReplayText(HeaderAt("too large"))) + QByteArray(1 << 20, '\n'));
        // Large, but within the limit: the header is all that is read of it.
        WriteFile(at("2026-01-01_00-00-10.vzreplay"),
                  QByteArray::fromStdString(ReplayText(HeaderAt("large"))) + QByteArray(1000000, '\n'));
        // A header whose entry is cut by the end of the first 4 KB: the cut line is
        // left out rather than read as a broken entry.
        QByteArray padded = kFormatLine + "# note ";
        // The format line is 28 bytes and "# note " is 7, so 4047 x's and a newline make 4083
        // bytes. Adding the 13 bytes of "# ending game" gives exactly 4096, so the read stops
        // inside "gameover".
        padded += QByteArray(4096 - padded.size() - 1 - int(strlen("# ending game")), 'x') + "\n";
        QCOMPARE(padded.size() + int(strlen("# ending game")), 4096);
        // The date line lies wholly past the first 4096 bytes, so its value is never read.
        WriteFile(at("2026-01-01_00-00-11.vzreplay"), padded + "# ending gameover\n# date cut\nboot\n");

        const std::vector<ReplayLibrary::Entry> entries = ReplayLibrary(folder.path()).List();
        // Newest first by name: files 11 and 10 are listed despite a cut entry and their size, and
        // file 1 is the only small good one.
        QCOMPARE(FileNames(entries), QStringList({"2026-01-01_00-00-11.vzreplay", "2026-01-01_00-00-10.vzreplay",
                                                  "2026-01-01_00-00-01.vzreplay"}));
        QCOMPARE(entries[1].header.date, std::string("large"));
        QCOMPARE(entries[2].header.date, std::string("good"));
    }

    void aMissingFolderListsNothing()
    {
        QTemporaryDir home;
        // A folder that does not exist gives an empty list rather than an error.
        QVERIFY(ReplayLibrary(home.filePath("none")).List().empty());
    }

    // 205 replays the game saved, two of the oldest with high scores; a new save keeps
    // the newest 200 and those two. A save whose date is older than all is kept too,
    // being the one just made. Files the game did not save itself (another name, a
    // header whose date is not the name's, a replay marked to keep) are neither counted
    // nor ever touched.
    void savingPrunesToTheNewestAndTheHighScores()
    {
        QTemporaryDir folder;
        const ReplayLibrary library(folder.path());
        const auto stampOf = [](int minute) {
            // A minute count becomes "HH-MM-00": 65 gives "01-05-00".
            return QStringLiteral("%1-%2-00").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
        };
        const auto nameOf = [&folder, &stampOf](int minute) {
            return folder.filePath(QStringLiteral("2026-01-01_%1.vzreplay").arg(stampOf(minute)));
        };
        const auto dateOf = [&stampOf](int minute) {
            // The header date uses the same clock reading as the name (minute 65 gives
            // 2026-01-01T01:05:00+09:00), so these 205 count as saved by the game.
            return "2026-01-01T" + stampOf(minute).replace(u'-', u':').toStdString() + "+09:00";
        };
        // Minutes 0 and 3 carry high scores.
        for (int minute = 0; minute < 205; ++minute)
            WriteFile(nameOf(minute),
                      QByteArray::fromStdString(ReplayText(HeaderAt(dateOf(minute), minute == 0 || minute == 3))));
        // The player's own: copies under names of their own, a header whose date is not
        // the name's, a copy number the game never writes, one marked to keep.
        const QStringList players = {"my best.vzreplay", "2025-06-01_10-00-00 (copy).vzreplay",
                                     "2025-06-01_10-00-01.vzreplay", "2025-06-01_10-00-02_01.vzreplay",
                                     "2025-06-01_10-00-03.kept.vzreplay"};
        // "10-00-03" is the kept copy and "10-00-02" the copy numbered 01; both get a date
        // matching their name, so only the kept mark or the copy number sets them apart. The rest
        // get 09:00:00, which fits none of their names.
        for (const QString& name : players)
            WriteFile(folder.filePath(name), QByteArray::fromStdString(ReplayText(HeaderAt(
                                                 name.contains("10-00-03") ? "2025-06-01T10:00:03+09:00"
                                                 : name.contains("10-00-02") ? "2025-06-01T10:00:02+09:00"
                                                                             : "2025-06-01T09:00:00+09:00"))));
        // A game-style name on a file that is not a replay. It is not listed, not counted and
        // never removed.
        WriteFile(folder.filePath("2000-01-01_00-00-00.vzreplay"), "not a replay");
        WriteFile(folder.filePath("notes.txt"), "mine");

        const ReplayHeader newest = HeaderAt("2027-01-01T00:00:00+09:00");
        QString path, error;
        // With the new save there are 206 game-saved replays. The newest 200 are the new one and
        // minutes 204 down to 6, so of minutes 0 to 5 only the high scores 0 and 3 survive.
        QVERIFY2(library.Save(ReplayText(newest), newest, path, error), qPrintable(error));
        for (int minute : {1, 2, 4, 5})
            QVERIFY2(!QFile::exists(nameOf(minute)), qPrintable(nameOf(minute)));
        for (int minute : {0, 3, 6, 204})
            QVERIFY2(QFile::exists(nameOf(minute)), qPrintable(nameOf(minute)));
        QVERIFY(QFile::exists(path));
        for (const QString& name : players)
            QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(folder.filePath("2000-01-01_00-00-00.vzreplay")));
        QVERIFY(QFile::exists(folder.filePath("notes.txt")));
        std::vector<ReplayLibrary::Entry> entries = library.List();
        // 200 newest plus 2 high scores, plus the five of the player's own. The non-replay and
        // notes.txt are not listed.
        QCOMPARE(entries.size(), std::size_t(202 + players.size()));
        // By name: "my best" comes before every dated name.
        QCOMPARE(entries[1].path, path);

        const ReplayHeader oldest = HeaderAt("2020-01-01T00:00:00+09:00");
        // This save is older than every other, yet it is kept. Nothing else is removed either,
        // since the 202 already kept stay within the rule.
        QVERIFY2(library.Save(ReplayText(oldest), oldest, path, error), qPrintable(error));
        QVERIFY(QFile::exists(path));
        entries = library.List();
        // One more than before, and the oldest name sorts last.
        QCOMPARE(entries.size(), std::size_t(203 + players.size()));
        QCOMPARE(entries.back().path, path);
    }

    // The mark to keep is the file's name: it survives the program, a copy and a move,
    // the list shows it, and taking it away gives the file back to pruning.
    void aReplayMarkedToKeepIsRenamedAndListedAsKept()
    {
        QTemporaryDir folder;
        const ReplayLibrary library(folder.path());
        const ReplayHeader header = HeaderAt("2026-12-13T04:12:05+09:00");
        QString path, error;
        QVERIFY2(library.Save(ReplayText(header), header, path, error), qPrintable(error));
        // A fresh save has a game-style name and a header date that matches it.
        QVERIFY(ReplayLibrary::SavedByTheGame(library.List().front()));

        QString kept;
        // Keeping renames the file in place: ".kept" goes before the extension, and the old path
        // no longer exists.
        QVERIFY2(library.SetKept(path, true, kept, error), qPrintable(error));
        QCOMPARE(QFileInfo(kept).fileName(), QStringLiteral("2026-12-13_04-12-05.kept.vzreplay"));
        QVERIFY(!QFile::exists(path));
        std::vector<ReplayLibrary::Entry> entries = library.List();
        QCOMPARE(entries.size(), std::size_t(1));
        QVERIFY(entries.front().kept);
        // The header is read back unchanged; only the name differs. That is enough to keep it out
        // of pruning.
        QCOMPARE(entries.front().header, header);
        QVERIFY(!ReplayLibrary::SavedByTheGame(entries.front()));

        // A file of the plain name that appeared meanwhile is never replaced.
        WriteFile(path, "someone else's");
        QString back = "untouched";
        // Unkeeping would land on the plain name, which another file now holds, so it fails and
        // names that file.
        QVERIFY(!library.SetKept(kept, false, back, error));
        QVERIFY2(error.contains(QStringLiteral("2026-12-13_04-12-05.vzreplay")), qPrintable(error));
        QCOMPARE(ReadBytes(path), QByteArray("someone else's"));
        QVERIFY(QFile::remove(path));
        // Once the plain name is free, unkeeping succeeds and hands back the original path.
        QVERIFY2(library.SetKept(kept, false, back, error), qPrintable(error));
        QCOMPARE(back, path);
        QVERIFY(!library.List().front().kept);

        // Only replays of the folder are renamed.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("2026-12-13_04-12-05.vzreplay");
        WriteFile(outside, QByteArray::fromStdString(ReplayText(header)));
        // The file is a real replay with a game-style name, but it lies outside the library's
        // folder, so it is refused and stays put.
        QVERIFY(!library.SetKept(outside, true, back, error));
        QVERIFY(QFile::exists(outside));
    }

    void aSaveThatCannotBeMadeSaysWhyAndWritesNothing_data()
    {
        // An empty "says" matches any message, since every string contains the empty string.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("says");  // what the message tells of the obstacle
        QTest::newRow("a file where the folder should be") << "file" << "はファイルです。";
        QTest::newRow("a file where a folder above should be") << "file above" << "data」はファイルです。";
        QTest::newRow("a broken link where the folder should be") << "broken link" << "行き先のないシンボリックリンク";
        QTest::newRow("a link to a file where the folder should be") << "link to a file" << "フォルダーでないもの";
        QTest::newRow("a folder that cannot be made") << "proc" << "";
        QTest::newRow("a read-only folder") << "read-only" << "";
    }

    void aSaveThatCannotBeMadeSaysWhyAndWritesNothing()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, says);
        // Root ignores the folder's missing write bit, so the save would succeed.
        if (obstacle == "read-only" && ::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir home;
        QString folder = home.filePath("replays");
        if (obstacle == "file")
            WriteFile(folder, "in the way");
        else if (obstacle == "file above") {
            WriteFile(home.filePath("data"), "in the way");
            // The file named "data" sits two levels above the replay folder, so making the folders
            // fails partway down.
            folder = home.filePath("data/vozerore2/replays");
        } else if (obstacle == "broken link")
            QCOMPARE(::symlink("nowhere", QFile::encodeName(folder).constData()), 0);
        else if (obstacle == "link to a file") {
            WriteFile(home.filePath("in-the-way"), "in the way");
            QCOMPARE(::symlink("in-the-way", QFile::encodeName(folder).constData()), 0);
        } else if (obstacle == "proc")
            folder = QStringLiteral("/proc/self/vozerore2/replays");
        else {
            QVERIFY(QDir(home.path()).mkdir("replays"));
            // Mode 0500: the folder can be listed but nothing can be created in it.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        // The snapshot of everything under home; after the refused save it must be identical, with
        // no folder, link or temporary file added or removed.
        const QStringList before = Everything(home.path());
        const ReplayHeader header = HeaderAt("2026-12-13T04:12:05+09:00");
        // A failed save leaves the path argument as it was.
        QString path = "untouched", error;
        QVERIFY(!ReplayLibrary(folder).Save(ReplayText(header), header, path, error));
        QCOMPARE(path, QStringLiteral("untouched"));
        QVERIFY2(error.startsWith(QStringLiteral("リプレイを保存できません。")), qPrintable(error));
        QVERIFY2(error.contains(folder), qPrintable(error));
        QVERIFY2(error.contains(says), qPrintable(error));
        // The wording for a file standing in the way may appear only for the two obstacles whose
        // name starts with "file".
        QVERIFY2(!error.contains(QStringLiteral("の場所にファイルがあります")) || obstacle.startsWith("file"), qPrintable(error));
        QCOMPARE(Everything(home.path()), before);
        if (obstacle.startsWith("file"))
            QCOMPARE(ReadBytes(obstacle == "file" ? folder : home.filePath("data")), QByteArray("in the way"));
        if (obstacle == "read-only")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Only a replay of the folder itself is removed.
    void removesOnlyReplaysOfTheFolder()
    {
        QTemporaryDir home;
        const QString folder = home.filePath("replays");
        QVERIFY(QDir(home.path()).mkdir("replays"));
        const ReplayLibrary library(folder);
        const QString replay = folder + "/2026-01-01_00-00-00.vzreplay";
        const QString outside = home.filePath("2026-01-01_00-00-00.vzreplay");
        const QString notReplay = folder + "/notes.txt";
        for (const QString& path : {replay, outside, notReplay})
            WriteFile(path, QByteArray::fromStdString(ReplayText(HeaderAt("x"))));

        QString error;
        // Refused in turn: a replay outside the folder, a path that climbs out of the folder with
        // "/..", and a file of the folder that is no replay. The error is cleared each round, so
        // the check sees only this call's message.
        for (const QString& refused : {outside, folder + "/../2026-01-01_00-00-00.vzreplay", notReplay}) {
            error.clear();
            QVERIFY2(!library.Remove(refused, error), qPrintable(refused));
            QVERIFY2(error.contains(QStringLiteral("削除しません")), qPrintable(error));
            QVERIFY(QFile::exists(refused));
        }
        QVERIFY2(library.Remove(replay, error), qPrintable(error));
        QVERIFY(!QFile::exists(replay));
        // Removing the same file twice fails the second time, with a different message.
        QVERIFY(!library.Remove(replay, error));
        QVERIFY2(error.contains(QStringLiteral("もうありません")), qPrintable(error));
    }

    void readFileRefusesWhatIsNotAReplayFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "ファイルがありません。";
        QTest::newRow("folder") << "folder" << "フォルダーです。";
        QTest::newRow("pipe") << "pipe" << "普通のファイルではありません。";
        // Files over the limit are refused before any of their text is read.
        QTest::newRow("2 MiB") << "large" << "大きすぎます（リプレイは 1 MB までです）。";
        QTest::newRow("unreadable") << "unreadable" << "ファイルを読む許可がありません。";
    }

    void readFileRefusesWhatIsNotAReplayFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == "unreadable" && ::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir home;
        const QString path = home.filePath("match.vzreplay");
        if (kind == "folder")
            QVERIFY(QDir(home.path()).mkdir("match.vzreplay"));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "large")
            WriteFile(path, kFormatLine + QByteArray(2 << 20, '\n'));
        else if (kind == "unreadable") {
            WriteFile(path, kFormatLine);
            // Write-only for the owner, so opening it for reading fails.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        std::string text = "untouched";
        QString error;
        QVERIFY(!ReplayLibrary::ReadFile(path, text, error));
        // A refused read leaves the text argument as it was.
        QCOMPARE(text, std::string("untouched"));
        // The whole message is checked: the path, then the reason from the data row.
        QCOMPARE(error, QStringLiteral("リプレイ「%1」を開けません。%2").arg(path, reason));
    }

    void readFileReadsAWholeReplay()
    {
        QTemporaryDir home;
        const QString path = home.filePath("match.vzreplay");
        // Exactly the largest size taken.
        QByteArray bytes = QByteArray::fromStdString(ReplayText(HeaderAt("x")));
        // Padding brings the file to exactly kMaxFileSize bytes. The limit itself is accepted, and
        // the text comes back byte for byte.
        bytes += QByteArray(ReplayLibrary::kMaxFileSize - bytes.size(), '\n');
        WriteFile(path, bytes);
        std::string text;
        QString error;
        QVERIFY2(ReplayLibrary::ReadFile(path, text, error), qPrintable(error));
        QCOMPARE(QByteArray::fromStdString(text), bytes);
    }
};

// The library works on files only, so no GUI application object is created.
QTEST_GUILESS_MAIN(ReplayLibraryTest)
#include "ReplayLibraryTest.moc"
