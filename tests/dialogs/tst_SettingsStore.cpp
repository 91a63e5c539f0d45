// The settings file of the game, written and read through QSettings.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include "DialogTestSupport.h"
#include "qt/QtSettingsFile.h"
#include "core/Settings.h"
#include "core/GameContext.h"

namespace {

// Starts from a default-built GameRecords, which LoadSettings then overwrites with whatever the
// file holds; the settings object is destroyed on return without Close being called.
GameRecords LoadFromUserSettings()
{
    GameRecords records;
    QtSettingsFile settings;
    LoadSettings(settings, records);
    return records;
}

// The result of Close is what reports success, and unwritableFolder expects it to be false when
// the file cannot be written.
bool SaveToUserSettings(const GameRecords& records)
{
    QtSettingsFile settings;
    SaveSettings(settings, records);
    return settings.Close();
}

// Keeps only keys whose part before the last slash equals group exactly, and returns their last
// part sorted. "Vozerore2/HighScore1/Name3" counts for "Vozerore2/HighScore1" as "Name3", but not
// for "Vozerore2", which collects only direct keys such as "Players".
QStringList KeysOf(const QMap<QString, QString>& values, const QString& group)
{
    QStringList keys;
    for (const QString& key : values.keys())
        if (key.section(QLatin1Char('/'), 0, -2) == group)
            keys << key.section(QLatin1Char('/'), -1);
    keys.sort();
    return keys;
}

// Takes the list by value, so braced lists can be sorted inline and compared with the output of
// KeysOf.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunWritesOptionsTablesAndJoystick()
    {
        TempSettings temp;
        GameRecords records = LoadFromUserSettings();
        // Default values seen before any file exists: two players, 6000 in the fifth row of the
        // second table, and the name "Penguin" at the top of the first.
        QCOMPARE(records.options.Players, 2);
        QCOMPARE(records.highScores[1][4].Score, 6000);
        QCOMPARE(records.highScores[0][0].Name, std::string("Penguin"));
        QVERIFY2(!temp.Exists(), "reading alone must not create the file");

        QVERIFY(SaveToUserSettings(records));
        const QMap<QString, QString> values = temp.Values();
        QCOMPARE(KeysOf(values, QStringLiteral("Vozerore2")),
                 Sorted({"EraseMode", "Players", "Diff1P", "SelectBGM", "isSousai", "ItemInterval1P",
                         "ItemInterval2P", "ItemIntervalSingle", "Attack1P", "Attack2P", "isTitleValid"}));
        QCOMPARE(values.value("Vozerore2/Players"), QStringLiteral("2"));
        QCOMPARE(values.value("Vozerore2/isTitleValid"), QStringLiteral("1"));
        QCOMPARE(values.value("Vozerore2/isSousai"), QStringLiteral("0"));
        for (const char* table : {"Vozerore2/HighScore1", "Vozerore2/HighScore2"}) {
            QCOMPARE(KeysOf(values, table).size(), 15);
            QCOMPARE(values.value(QString(table) + "/Score2"), QStringLiteral("9000"));
            QCOMPARE(values.value(QString(table) + "/Name5"), QStringLiteral("Penguin"));
            QCOMPARE(values.value(QString(table) + "/Level5"), QStringLiteral("6"));
        }
        QCOMPARE(KeysOf(values, QStringLiteral("Vozerore2/Joy")),
                 Sorted({"1PExButtons", "1PEnabled", "1PLeft", "1PRight", "1PQuick", "1PPause", "2PExButtons",
                         "2PEnabled", "2PLeft", "2PRight", "2PQuick", "2PPause"}));
        QVERIFY2(KeysOf(values, QStringLiteral("Vozerore2/key")).isEmpty(), "keys are written by the controls dialog");
        // 11 option keys, 15 keys for each of the two tables and 12 joystick keys, 53 in all;
        // nothing else may be written.
        QCOMPARE(values.size(), 11 + 2 * 15 + 12);
    }

    void storedValuesAreRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Players 1") << "Vozerore2/Players" << "1" << "Players" << "1";
        // A value that is not a number is ignored, and the default of 2 stays in place.
        QTest::newRow("Players x") << "Vozerore2/Players" << "x" << "Players" << "2";
        // A stored empty name loads as empty and is not replaced by a default.
        QTest::newRow("empty Name3") << "Vozerore2/HighScore1/Name3" << "" << "table0 name3" << "";
        QTest::newRow("Score2 in table 2") << "Vozerore2/HighScore2/Score2" << "123456" << "table1 score2"
                                           << "123456";
        // The file's tables and rows count from 1 and the arrays from 0: "HighScore2/Score2" is
        // highScores[1][1], and highScores[0][1] keeps its default of 9000.
        QTest::newRow("Score2 not in table 1") << "Vozerore2/HighScore2/Score2" << "123456" << "table0 score2"
                                               << "9000";
        QTest::newRow("Japanese name") << "Vozerore2/HighScore2/Name1" << "ペンギン" << "table1 name1"
                                       << "ペンギン";
        // The key "2Pkey4" is expected to land in keyItem[10].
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
        // Turns each record field into text so that one data row can name the field it checks; a
        // name that is not in this map would compare as an empty string.
        const QMap<QString, QString> fields{
            {"Players", QString::number(records.options.Players)},
            {"table0 name3", QString::fromStdString(records.highScores[0][2].Name)},
            {"table1 name1", QString::fromStdString(records.highScores[1][0].Name)},
            {"table1 score2", QString::number(records.highScores[1][1].Score)},
            {"table0 score2", QString::number(records.highScores[0][1].Score)},
            {"keyItem10", QString::number(records.keys.keyItem[10])},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void booleansSurviveLoadAndSave()
    {
        TempSettings temp;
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
        // The name uses characters that carry meaning in INI syntax (comma, equals sign, quotes,
        // semicolon, hash, brackets); after a save and a load it must come back unchanged.
        records.highScores[0][0].Name = "a, b = \"c\" ;#[x]";
        records.highScores[0][1].Name = "";
        records.highScores[1][2].Name = "<b>ペン</b>";
        QVERIFY(SaveToUserSettings(records));
        const GameRecords loaded = LoadFromUserSettings();
        QCOMPARE(loaded.highScores[0][0].Name, records.highScores[0][0].Name);
        QCOMPARE(loaded.highScores[0][1].Name, std::string());
        QCOMPARE(loaded.highScores[1][2].Name, records.highScores[1][2].Name);
    }

    // In QSettings' INI syntax these lines read as a string list or as typed @-values, not as
    // plain text; Players must then count as missing, while EraseMode in the same group is still
    // read.
    void valuesOfAnotherTypeCountAsMissing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("list") << QByteArray("Players=1, 1\n");
        QTest::newRow("variant") << QByteArray("Players=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n");
        QTest::newRow("rectangle") << QByteArray("Players=@Rect(1 1 2 2)\n");
        QTest::newRow("bytes") << QByteArray("Players=@ByteArray(1)\n");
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
        // The readable Players and key lines come first, followed by lines with no equals sign, an
        // empty key, a foreign group, unclosed brackets, raw bytes and an unterminated quote.
        temp.WriteBytes(QByteArray("[Vozerore2]\nPlayers=1\n[Vozerore2\\key]\n1Pkey0=31\n"
                                   "\x01\x02garbage without equals\n=\n[Junk]\nx=1\n[[[") +
                        QByteArray("\xff\xfe\x00\x13", 4) + QByteArray("junk=\"unterminated\n"));
        {
            QSettings raw(temp.FilePath(), QSettings::IniFormat);
            // Confirms that QSettings itself rejects the file; the scope closes this reader before
            // the game loads.
            QCOMPARE(raw.status(), QSettings::FormatError);
        }
        GameRecords records = LoadFromUserSettings();
        QVERIFY(SaveToUserSettings(records));

        QSettings clean(temp.FilePath(), QSettings::IniFormat);
        QCOMPARE(clean.status(), QSettings::NoError);
        QStringList groups = clean.childGroups();
        // After the save only the game's group remains, so [Junk] and the rest of the damage are
        // gone.
        QCOMPARE(groups, QStringList{"Vozerore2"});
        const QMap<QString, QString> values = temp.Values();
        QCOMPARE(KeysOf(values, "Vozerore2/key"), QStringList{"1Pkey0"});
        // The 53 default keys plus the one key entry that could still be read.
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
        // The pattern is computed, not random, so a failure repeats on every run.
        for (int i = 0; i < 4096; ++i)
            junk.append(static_cast<char>((i * 7919 + 13) % 256));
        temp.WriteBytes(junk);
        GameRecords records = LoadFromUserSettings();
        // Nothing could be read, so every value is the default, such as 8000 in the third row of
        // the first table.
        QCOMPARE(records.options.EraseMode, 0);
        QCOMPARE(records.highScores[0][2].Score, 8000);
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
        // A folder that has the settings file's own name stops the file from being created.
        if (obstacle == "file") {
            QVERIFY(QDir(folder).mkdir("VU Vevovaru.conf"));
        } else {
            // Opening for writing creates an empty file named "plain", so the folder
            // "plain/config" can never be created.
            QFile blocker(dir.filePath("plain"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = dir.filePath("plain/config");
        }
        TempSettings::UseFolder(folder);
        // Loading from a place that cannot be read still gives the defaults, Players 2; the failed
        // save must then leave a later load at 2 as well.
        GameRecords records = LoadFromUserSettings();
        QCOMPARE(records.options.Players, 2);
        records.options.Players = 1;
        QVERIFY2(!SaveToUserSettings(records), "the failed write is noticed");
        QCOMPARE(LoadFromUserSettings().options.Players, 2);
    }

    // Only a save writes: a run that ends without one leaves the file as it was.
    void readingLeavesTheFileUntouched()
    {
        TempSettings temp;
        // Holds an unknown key with a typed value, which a load-and-save cycle would not keep.
        temp.WriteBytes("[Vozerore2]\nPlayers=1\nStrange=@Rect(1 2 3 4)\n");
        const QByteArray before = temp.Bytes();
        {
            GameRecords records;
            QtSettingsFile settings;
            LoadSettings(settings, records);
            records.options.Players = 2;
            records.highScores[0][0].Score = 99999;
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
        // A 5000-character name makes the second file much larger than the first, so a partial or
        // leftover write would be easier to notice.
        records.highScores[1][0].Name = std::string(5000, 'x');
        QVERIFY(SaveToUserSettings(records));
        // Hidden files are listed too, so a temporary file left next to the settings file would
        // show up; the lock file that QSettings uses is then set aside.
        QStringList left = QDir(temp.Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll("VU Vevovaru.conf.lock");
        QCOMPARE(left, QStringList{"VU Vevovaru.conf"});
        QCOMPARE(LoadFromUserSettings().highScores[1][0].Name.size(), std::size_t{5000});
    }

    void sectionsMapToGroups()
    {
        // Backslashes in the section name become slashes, and the key is added after a final
        // slash.
        QCOMPARE(SettingsKey("Vozerore2\\HighScore1", "Name3"), QStringLiteral("Vozerore2/HighScore1/Name3"));
        QCOMPARE(SettingsKey("Vozerore2", "Players"), QStringLiteral("Vozerore2/Players"));
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "tst_SettingsStore.moc"
