// The settings file of the game: the same text as QSettings reads and writes, read
// without limits never, written whole or not at all.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTest>

#include "../dialogs/DialogTestSupport.h"
#include "qt/QtSettingsFile.h"
#include "shell/Settings.h"
#include "shell/GameRecords.h"

namespace {

GameRecords LoadFromUserSettings()
{
    // Reads through a default-constructed QtSettingsFile, which is the file each test's
    // TempSettings watches. Nothing is saved here, so a load alone can be checked for leaving the
    // file absent or unchanged.
    GameRecords records;
    QtSettingsFile settings;
    LoadSettings(settings, records);
    return records;
}

// EndOperation returns an empty optional when the save went through, so true means success and any
// SaveFailure becomes false.
bool SaveToUserSettings(const GameRecords& records)
{
    QtSettingsFile settings;
    SaveSettings(settings, records);
    return !settings.EndOperation();
}

// Same as a user-settings save but for an explicit path, and it keeps the SaveFailure so a test
// can check its file and reason.
std::optional<SaveFailure> SaveTo(const QString& path, const GameRecords& records)
{
    QtSettingsFile settings(path);
    SaveSettings(settings, records);
    return settings.EndOperation();
}

// Yields an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE in a void helper return only from this helper on failure; the test is
    // marked failed but the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Loads from a path on another thread; false when that takes longer than five seconds
// (a read that waits for a pipe's writer, say). The pipe, if any, is then opened and
// closed for writing, which lets a waiting reader go on.
bool LoadsPromptly(const QString& path, GameRecords& records)
{
    // The lambda captures `records` by reference, so the thread must be finished before this
    // function returns; both exits wait for it.
    auto loading = std::async(std::launch::async, [&] {
        QtSettingsFile settings(path);
        LoadSettings(settings, records);
    });
    if (loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // O_NONBLOCK lets the open return at once. For a pipe whose reader is waiting it succeeds, and
    // the close gives that reader end-of-file. For a folder it fails and is skipped, and for other
    // files nothing is written.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    loading.wait();
    return false;
}

// A smaller limit on the size of files this process writes, while it lives: writing
// past it fails (as on a full disk) instead of raising a signal.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the soft limit is lowered, so a write past `bytes` fails with an
    // error instead of ending the process. Only rlim_cur changes and the hard limit stays as
    // saved.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so the lowered limit never meets the default
    // signal action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    // Copying is disabled so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

// Keeps the keys whose part before the last '/' is exactly `group`, returning only their last
// part. For group "Vozerore2", "Vozerore2/Players" gives "Players", but "Vozerore2/Joy/1PLeft" is
// skipped because its prefix is "Vozerore2/Joy".
QStringList KeysOf(const QMap<QString, QString>& values, const QString& group)
{
    QStringList keys;
    for (const QString& key : values.keys())
        if (key.section(QLatin1Char('/'), 0, -2) == group)
            keys << key.section(QLatin1Char('/'), -1);
    keys.sort();
    return keys;
}

// Takes the list by value so a braced literal can be sorted in place and compared with KeysOf's
// sorted result.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows QFETCH reads in the slot
// of the same name.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunWritesOptionsTablesAndJoystick()
    {
        TempSettings temp;
        // The defaults checked here are Players 2, 6000 for the fifth entry of the second table,
        // and "Penguin" for the first name.
        GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.Players, 2);
        QCOMPARE(records.match.highScores[1][4].Score, 6000);
        QCOMPARE(records.match.highScores[0][0].Name, std::string("Penguin"));
        QVERIFY2(!temp.Exists(), "reading alone must not create the file");

        QVERIFY(SaveToUserSettings(records));
        const QMap<QString, QString> values = temp.Values();
        // Only the direct keys of the main group are listed, so subgroup keys such as
        // HighScore1/Score2 do not appear here.
        QCOMPARE(KeysOf(values, QStringLiteral("Vozerore2")),
                 Sorted({"EraseMode", "Players", "Diff1P", "SelectBGM", "isSousai", "ItemInterval1P",
                         "ItemInterval2P", "ItemIntervalSingle", "Attack1P", "Attack2P", "isTitleValid"}));
        QCOMPARE(values.value("Vozerore2/Players"), QStringLiteral("2"));
        QCOMPARE(values.value("Vozerore2/isTitleValid"), QStringLiteral("1"));
        QCOMPARE(values.value("Vozerore2/isSousai"), QStringLiteral("0"));
        for (const char* table : {"Vozerore2/HighScore1", "Vozerore2/HighScore2"}) {
            // Each table holds 15 keys, one Score, Name and Level for each of five entries,
            // numbered from 1 in the file.
            QCOMPARE(KeysOf(values, table).size(), 15);
            QCOMPARE(values.value(QString(table) + "/Score2"), QStringLiteral("9000"));
            QCOMPARE(values.value(QString(table) + "/Name5"), QStringLiteral("Penguin"));
            QCOMPARE(values.value(QString(table) + "/Level5"), QStringLiteral("6"));
        }
        QCOMPARE(KeysOf(values, QStringLiteral("Vozerore2/Joy")),
                 Sorted({"1PExButtons", "1PEnabled", "1PLeft", "1PRight", "1PQuick", "1PPause", "2PExButtons",
                         "2PEnabled", "2PLeft", "2PRight", "2PQuick", "2PPause"}));
        QVERIFY2(KeysOf(values, QStringLiteral("Vozerore2/key")).isEmpty(), "keys are written by the controls dialog");
        // 11 option keys, 2 tables of 15 and 12 joystick keys give 53 values, with no keyboard
        // keys at all.
        QCOMPARE(values.size(), 11 + 2 * 15 + 12);
    }

    // Each row stores one raw value under `key` and names which loaded field to check. Numbered
    // keys are one-based while the arrays are zero-based: HighScore1/Name3 lands in
    // highScores[0][2].
    void storedValuesAreRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Players 1") << "Vozerore2/Players" << "1" << "Players" << "1";
        // A value that does not read as a number leaves the default 2 in place.
        QTest::newRow("Players x") << "Vozerore2/Players" << "x" << "Players" << "2";
        QTest::newRow("empty Name3") << "Vozerore2/HighScore1/Name3" << "" << "table0 name3" << "";
        QTest::newRow("Score2 in table 2") << "Vozerore2/HighScore2/Score2" << "123456" << "table1 score2"
                                           << "123456";
        // The value stored under HighScore2 changes only table index 1; table index 0 keeps its
        // default 9000 for the second entry.
        QTest::newRow("Score2 not in table 1") << "Vozerore2/HighScore2/Score2" << "123456" << "table0 score2"
                                               << "9000";
        QTest::newRow("Japanese name") << "Vozerore2/HighScore2/Name1" << "ペンギン" << "table1 name1"
                                       << "ペンギン";
        // The keyboard key 2Pkey4 is read into keyItem[10].
        QTest::newRow("key row") << "Vozerore2/key/2Pkey4" << "10" << "keyItem10" << "10";
    }

    void storedValuesAreRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TempSettings temp;
        temp.Store({{key, stored}});
        const GameRecords records = LoadFromUserSettings();
        // All candidate fields are built from the one load; only the one named by the row is
        // compared.
        const QMap<QString, QString> fields{
            {"Players", QString::number(records.options.Players)},
            {"table0 name3", QString::fromStdString(records.match.highScores[0][2].Name)},
            {"table1 name1", QString::fromStdString(records.match.highScores[1][0].Name)},
            {"table1 score2", QString::number(records.match.highScores[1][1].Score)},
            {"table0 score2", QString::number(records.match.highScores[0][1].Score)},
            {"keyItem10", QString::number(records.keys.keyItem[10])},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void booleansSurviveLoadAndSave()
    {
        TempSettings temp;
        // Both booleans are flipped from their defaults (isSousai 0, isTitleValid 1), so a round
        // trip that only kept defaults would fail.
        temp.Store({{"Vozerore2/isSousai", "1"}, {"Vozerore2/isTitleValid", "0"}});
        const GameRecords records = LoadFromUserSettings();
        QVERIFY(records.options.isSousai);
        QVERIFY(!records.options.isTitleValid);
        QVERIFY(SaveToUserSettings(records));
        QCOMPARE(temp.Values().value("Vozerore2/isSousai"), QStringLiteral("1"));
        QCOMPARE(temp.Values().value("Vozerore2/isTitleValid"), QStringLiteral("0"));
    }

    void namesAreStoredAsTyped()
    {
        TempSettings temp;
        GameRecords records;
        // INI-special characters, an empty name and non-ASCII text must all come back unchanged
        // after a save and a load.
        records.match.highScores[0][0].Name = "a, b = \"c\" ;#[x]";
        records.match.highScores[0][1].Name = "";
        records.match.highScores[1][2].Name = "<b>ペン</b>";
        QVERIFY(SaveToUserSettings(records));
        const GameRecords loaded = LoadFromUserSettings();
        QCOMPARE(loaded.match.highScores[0][0].Name, records.match.highScores[0][0].Name);
        QCOMPARE(loaded.match.highScores[0][1].Name, std::string());
        QCOMPARE(loaded.match.highScores[1][2].Name, records.match.highScores[1][2].Name);
    }

    void valuesOfAnotherTypeCountAsMissing_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Each row writes Players in a QSettings encoding other than plain text. Players must keep
        // its default 2 while EraseMode in the same group still reads 1, showing the rest of the
        // group loads.
        QTest::newRow("list") << QByteArray("Players=1, 1\n");
        QTest::newRow("variant") << QByteArray("Players=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n");
        QTest::newRow("rectangle") << QByteArray("Players=@Rect(1 1 2 2)\n");
        QTest::newRow("bytes") << QByteArray("Players=@ByteArray(1)\n");
        // A variant announcing a list of 2 G values (64 GB): never decoded.
        QTest::newRow("huge variant") << QByteArray("Players=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    }

    void valuesOfAnotherTypeCountAsMissing()
    {
        QFETCH(QByteArray, line);
        TempSettings temp;
        temp.WriteBytes("[Vozerore2]\nEraseMode=1\n" + line);
        const GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.EraseMode, 1);
        QCOMPARE(records.options.Players, 2);
    }

    // A damaged file never stops the game; the next save writes a clean file and keeps
    // the keyboard values that could still be read.
    void damagedFileIsReplacedCleanly()
    {
        TempSettings temp;
        // The `[Vozerore2\key]` header names the group Vozerore2/key. The junk after it includes a
        // line without '=', an empty key, an unclosed header, non-text bytes and an unterminated
        // quote.
        temp.WriteBytes(QByteArray("[Vozerore2]\nPlayers=1\n[Vozerore2\\key]\n1Pkey0=31\n"
                                   "\x01\x02garbage without equals\n=\n[Junk]\nx=1\n[[[") +
                        QByteArray("\xff\xfe\x00\x13", 4) + QByteArray("junk=\"unterminated\n"));
        {
            // QSettings itself reports this file as damaged, so the readable values that follow
            // come from the game's own reader.
            QSettings raw(temp.FilePath(), QSettings::IniFormat);
            QCOMPARE(raw.status(), QSettings::FormatError);
        }
        GameRecords records = LoadFromUserSettings();
        QVERIFY(SaveToUserSettings(records));

        QSettings clean(temp.FilePath(), QSettings::IniFormat);
        QCOMPARE(clean.status(), QSettings::NoError);
        QStringList groups = clean.childGroups();
        QCOMPARE(groups, QStringList{"Vozerore2"});
        const QMap<QString, QString> values = temp.Values();
        QCOMPARE(KeysOf(values, "Vozerore2/key"), QStringList{"1Pkey0"});
        // The clean file holds the 53 standard values plus the one keyboard key that survived, and
        // the Junk group is gone.
        QCOMPARE(values.size(), 11 + 2 * 15 + 12 + 1);
        QCOMPARE(records.keys.keyItem[0], 31);
        QCOMPARE(values.value("Vozerore2/key/1Pkey0"), QStringLiteral("31"));
        QCOMPARE(records.options.Players, 1);
        QCOMPARE(values.value("Vozerore2/Players"), QStringLiteral("1"));
    }

    void binaryGarbageLoadsDefaults()
    {
        TempSettings temp;
        QByteArray junk;
        // A fixed 4096-byte pattern, so each run loads the same bytes.
        for (int i = 0; i < 4096; ++i)
            junk.append(static_cast<char>((i * 7919 + 13) % 256));
        temp.WriteBytes(junk);
        GameRecords records = LoadFromUserSettings();
        // Nothing is read from the garbage: EraseMode is the default 0 and the third score the
        // default 8000.
        QCOMPARE(records.options.EraseMode, 0);
        QCOMPARE(records.match.highScores[0][2].Score, 8000);
        QVERIFY(SaveToUserSettings(records));
        QSettings clean(temp.FilePath(), QSettings::IniFormat);
        QCOMPARE(clean.status(), QSettings::NoError);
        QCOMPARE(clean.childGroups(), QStringList{"Vozerore2"});
    }

    // A folder the file cannot be written into: start-up and exit still complete.
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("settings file is a folder") << "file";
        QTest::newRow("settings folder is a file") << "folder";
    }

    void unwritableFolder()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        QString folder = dir.path();
        if (obstacle == "file") {
            // A folder takes the settings file's own name, so the file cannot be created.
            QVERIFY(QDir(folder).mkdir("VU Vevovaru.conf"));
        } else {
            // An empty regular file named "plain" stands where the settings folder's parent should
            // be, so "plain/config" cannot be made.
            QFile blocker(dir.filePath("plain"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = dir.filePath("plain/config");
        }
        // The default-located settings now live in `folder`, so LoadFromUserSettings and
        // SaveToUserSettings use the blocked path.
        TempSettings::UseFolder(folder);
        GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.Players, 2);
        records.options.Players = 1;
        QVERIFY2(!SaveToUserSettings(records), "the failed write is noticed");
        // Reading again still gives 2, showing the failed save wrote nothing that a load could
        // see.
        QCOMPARE(LoadFromUserSettings().options.Players, 2);
    }

    // Anything but a regular file reads as empty, at once: nothing waits for a pipe's
    // writer or reads a device without end. Such a file is never replaced by a save.
    void notARegularFileReadsAsEmptyAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a device without end") << "zero";
        QTest::newRow("folder") << "folder";
    }

    void notARegularFileReadsAsEmptyAtOnce()
    {
        QFETCH(QString, kind);
        TempSettings temp;
        const QByteArray path = QFile::encodeName(temp.FilePath());
        // Three non-regular files are set up at the settings path: a FIFO, a symlink to /dev/zero,
        // or a folder.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == "zero")
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        else
            QVERIFY(QDir(temp.Folder()).mkdir("VU Vevovaru.conf"));
        GameRecords records;
        // Players starts at 0 so that reading 2 afterwards proves the load ran and applied the
        // defaults.
        records.options.Players = 0;
        QVERIFY2(LoadsPromptly(temp.FilePath(), records), "the load must not wait");
        QCOMPARE(records.options.Players, 2);
        if (kind == "zero")
            return;  // a save is refused by the same test as for the pipe
        const std::optional<SaveFailure> failure = SaveTo(temp.FilePath(), records);
        QVERIFY(failure);
        QCOMPARE(failure->reason, std::string("ファイルの場所にフォルダーか特殊なファイルがあります。"));
        // lstat does not follow links, so the check sees the path itself: it must still be the
        // pipe or folder, not a file a save put there.
        struct stat info {};
        QCOMPARE(::lstat(path.constData(), &info), 0);
        QVERIFY(kind == "pipe" ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    }

    // A real file holds a few kilobytes: up to 1 MiB is read, a larger one is damaged
    // (nothing of it is read) and the next save writes a clean file.
    void oversizedFileIsDamaged_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("players");
        // A file of exactly kMaxSettingsFileSize bytes is read (Players 1, keyItem[0] 31); one
        // byte more reads nothing and gives the defaults 2 and 40.
        QTest::newRow("largest read") << qint64(kMaxSettingsFileSize) << 1;
        QTest::newRow("one byte more") << qint64(kMaxSettingsFileSize + 1) << 2;
    }

    void oversizedFileIsDamaged()
    {
        QFETCH(qint64, size);
        QFETCH(int, players);
        TempSettings temp;
        // In the file, key\1Pkey0 under [Vozerore2] is the key Vozerore2/key/1Pkey0, which loads
        // into keyItem[0].
        QByteArray bytes("[Vozerore2]\nPlayers=1\nkey\\1Pkey0=31\n[Filler]\n");
        // Filler lines of at least 44 bytes are added while more than 100 bytes remain, which
        // leaves between about 50 and 100 bytes for the last line.
        for (int n = 0; bytes.size() + 100 < size; ++n)
            bytes += "k" + QByteArray::number(n) + "=" + QByteArray(40, 'x') + "\n";
        // Six bytes go to "last=" and the newline. If 70 bytes remained, the line gets 64 'x's and
        // ends at exactly `size`.
        bytes += "last=" + QByteArray(size - bytes.size() - 6, 'x') + "\n";  // to the exact size
        QCOMPARE(bytes.size(), size);
        temp.WriteBytes(bytes);
        GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.Players, players);
        QCOMPARE(records.keys.keyItem[0], players == 1 ? 31 : 40);
        QVERIFY(SaveToUserSettings(records));
        // The Filler group is written back only when the file was read, so it is absent after the
        // oversized case.
        QCOMPARE(temp.Values().contains("Filler/k0"), players == 1);
    }

    // The file the game writes is, byte for byte, the one QSettings wrote for the same
    // values, tricky names included; and QSettings reads every value back.
    void theFileIsWrittenAsBefore()
    {
        TempSettings temp;
        GameRecords records;
        records.options.EraseMode = 7;
        // The names include a leading space, an '@' at the start, a trailing backslash, control
        // characters, and a tab and newline inside one value.
        records.match.highScores[0][0].Name = " a, b = \"c\" ;#[x]";
        records.match.highScores[0][1].Name = "";
        records.match.highScores[0][2].Name = "@ペンギン\\";
        records.match.highScores[1][0].Name = std::string("\x01\t1\n", 4);
        QVERIFY(SaveToUserSettings(records));

        // MemoryIniFile receives the same values from SaveSettings. Backslashes in its keys become
        // '/' so that QSettings takes them as group separators.
        MemoryIniFile values;
        SaveSettings(values, records);
        const QString before = temp.Folder() + "/before.conf";
        {
            QSettings older(before, QSettings::IniFormat);
            for (const auto& [key, text] : values.values)
                older.setValue(QString::fromStdString(key).replace('\\', '/'), QString::fromStdString(text));
        }
        QCOMPARE(temp.Bytes(), ReadBytes(before));
        QCOMPARE(temp.Values().value("Vozerore2/HighScore1/Name1"), QString::fromStdString(records.match.highScores[0][0].Name));
        QCOMPARE(temp.Values().value("Vozerore2/HighScore2/Name1"), QString::fromStdString(records.match.highScores[1][0].Name));
    }

    // Values the game does not know are written back as they were.
    void handEditedValuesTheGameDoesNotKnowAreKept()
    {
        TempSettings temp;
        // Spaces around '=', a list in another group and a @Rect value are hand-edited forms.
        // After a save QSettings must still read all of them, and [Other] must stay first.
        temp.WriteBytes("[Other]\nx=1, 2\n\n[Vozerore2]\nPlayers = 1\nStrange=@Rect(1 2 3 4)\n");
        GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.Players, 1);
        records.options.Players = 2;
        QVERIFY(SaveToUserSettings(records));
        QSettings file(temp.FilePath(), QSettings::IniFormat);
        QCOMPARE(file.value("Other/x").toStringList(), QStringList({"1", "2"}));
        QCOMPARE(file.value("Vozerore2/Strange").toRect(), QRect(1, 2, 3, 4));
        QCOMPARE(file.value("Vozerore2/Players").toString(), QStringLiteral("2"));
        QVERIFY(temp.Bytes().startsWith("[Other]\n"));
    }

    // The store reads the file once for loading and saving, but a file changed in
    // between (another copy of the game saved its keys) is read again: the save
    // changes only what it writes.
    void aSaveKeepsWhatAnotherCopyWroteMeanwhile()
    {
        TempSettings temp;
        temp.WriteBytes("[Vozerore2]\nPlayers=1\n");
        // One store serves both the load and the save, with EndOperation ending each. The second
        // WriteBytes changes the file between them, and the save must not drop the key it added.
        UserSettingsStore store;
        GameRecords records;
        LoadSettings(store, records);
        QVERIFY(!store.EndOperation());
        temp.WriteBytes("[Vozerore2]\nPlayers=1\nkey\\1Pkey0=31\n");
        SaveSettings(store, records);
        QVERIFY(!store.EndOperation());
        QCOMPARE(temp.Values().value("Vozerore2/key/1Pkey0"), QStringLiteral("31"));
        QCOMPARE(temp.Values().value("Vozerore2/Players"), QStringLiteral("1"));
    }

    // A failed save says which file and why, in words, and leaves the old file whole.
    void failedSavesSayWhereAndWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder is a file") << "folder is a file" << "フォルダー「%1/plain/config」を作れません。";
        QTest::newRow("broken link") << "broken link" << "リンク先のフォルダーがありません（壊れたシンボリックリンクです）。";
        // The system's own words follow (in the user's language).
        QTest::newRow("write cut short") << "write cut short" << "書き込めませんでした（";
        QTest::newRow("read-only file") << "read-only file" << "ファイルが書き込み禁止になっています。";
        QTest::newRow("read-only folder") << "read-only folder" << "フォルダーに書き込む許可がありません。";
    }

    void failedSavesSayWhereAndWhy()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        // File permissions do not stop the superuser, so the read-only rows would not fail for
        // them.
        if (obstacle.startsWith("read-only") && ::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir dir;
        QString path = dir.filePath("VU Vevovaru.conf");
        const QByteArray old("[Vozerore2]\nPlayers=1\n");
        if (obstacle == "folder is a file") {
            WriteBytes(dir.filePath("plain"), "x");
            path = dir.filePath("plain/config/VU Vevovaru.conf");
        } else if (obstacle == "broken link") {
            QVERIFY(QFile::link(dir.filePath("missing/VU Vevovaru.conf"), path));
        } else {
            WriteBytes(path, old);
        }
        if (obstacle == "read-only file")
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        if (obstacle == "read-only folder")
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        GameRecords records;
        // A 2000-character name makes the file far larger than the 100-byte limit used in the
        // "write cut short" row.
        records.match.highScores[0][0].Name = std::string(2000, 'x');
        std::optional<SaveFailure> failure;
        {
            // Only the "write cut short" row lowers the limit, and it is restored as soon as
            // SaveTo returns, before any check.
            const FileSizeLimit limit(obstacle == "write cut short" ? 100 : RLIM_INFINITY);
            failure = SaveTo(path, records);
        }
        // Write permission is given back to the folder before any assertion, so a failing check
        // cannot leave QTemporaryDir unable to remove it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(failure);
        QCOMPARE(QString::fromStdString(failure->file), path);
        const QString said = QString::fromStdString(failure->reason);
        // A reason ending in "（" is only a prefix. The system's message must follow it, be
        // non-empty and close with "）。", so the length must exceed the prefix by more than 2.
        if (reason.endsWith("（"))
            QVERIFY2(said.startsWith(reason) && said.endsWith("）。") && said.size() > reason.size() + 2, qPrintable(said));
        else
            QCOMPARE(said, reason.contains("%1") ? reason.arg(dir.path()) : reason);
        // In the folder-is-a-file and broken-link rows no file exists at the path, so only
        // existing files are compared with the old bytes.
        if (QFile::exists(path))
            QCOMPARE(ReadBytes(path), old);
        // Any file named after a .conf file with a further suffix counts as a leftover temporary
        // file.
        QVERIFY2(QDir(dir.path()).entryList({"*.conf.*"}, QDir::Files | QDir::Hidden).isEmpty(),
                 "no temporary file is left behind");
    }

    // Only a save writes: a run that ends without one leaves the file as it was.
    void readingLeavesTheFileUntouched()
    {
        TempSettings temp;
        temp.WriteBytes("[Vozerore2]\nPlayers=1\nStrange=@Rect(1 2 3 4)\n");
        const QByteArray before = temp.Bytes();
        {
            // The records are changed but never saved, and the scope ends the QtSettingsFile, so
            // neither the changes nor its destruction may alter the file.
            GameRecords records;
            QtSettingsFile settings;
            LoadSettings(settings, records);
            records.options.Players = 2;
            records.match.highScores[0][0].Score = 99999;
        }
        QCOMPARE(temp.Bytes(), before);
    }

    // The file is replaced as a whole: a save leaves no temporary file behind, and the
    // previous file stays readable until the new one takes its place.
    void saveReplacesTheWholeFile()
    {
        TempSettings temp;
        GameRecords records;
        QVERIFY(SaveToUserSettings(records));
        // The second save writes a much larger file over the first, so a leftover temporary file
        // would remain in the folder.
        records.match.highScores[1][0].Name = std::string(5000, 'x');
        QVERIFY(SaveToUserSettings(records));
        QStringList left = QDir(temp.Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // The lock file may stay beside the settings file and is not counted.
        left.removeAll("VU Vevovaru.conf.lock");
        QCOMPARE(left, QStringList{"VU Vevovaru.conf"});
        QCOMPARE(LoadFromUserSettings().match.highScores[1][0].Name.size(), std::size_t{5000});
    }

    void sectionsMapToGroups()
    {
        // IniKey turns a backslash in the section into a '/' group separator and joins the key
        // with '/'.
        QCOMPARE(IniKey("Vozerore2\\HighScore1", "Name3"), std::string("Vozerore2/HighScore1/Name3"));
        QCOMPARE(IniKey("Vozerore2", "Players"), std::string("Vozerore2/Players"));
    }
};

// QTEST_MAIN supplies main(). The .moc include gives the Q_OBJECT class declared in this .cpp its
// meta-object code.
QTEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
