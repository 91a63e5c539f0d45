// A save that does not reach the settings file is told to the player, once, with the
// file and the reason; the exit still happens and the controls dialog still closes.
#include <QComboBox>
#include <QTest>

#include "WindowTestSupport.h"
#include "dialogs/TfrmKeyCustom.h"
#include "shell/Joystick.h"

namespace {

constexpr const char* kFile = "/home/player/.config/VU Vevovaru.conf";
constexpr const char* kReason = "ディスクの空きが足りません。";

// Settings kept in memory, without music, whose writes fail (or not) when the
// operation ends.
class SettingsThatFail final : public IniFile {
public:
    explicit SettingsThatFail(bool fail) : fail_(fail) { store_.WriteInteger(kSection, "SelectBGM", 0); }
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override
    {
        return store_.ReadText(section, name, text);
    }
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override
    {
        written_ = true;
        store_.WriteText(section, name, text);
    }
    // Reports a failure only if `fail_` is set and at least one write came since the last call.
    // Clearing `written_` means an operation with no writes never fails: with fail=true, WriteText
    // then EndOperation gives a SaveFailure, and a second EndOperation right after gives nullopt.
    std::optional<SaveFailure> EndOperation() override
    {
        const bool failed = fail_ && written_;
        written_ = false;
        if (!failed)
            return std::nullopt;
        return SaveFailure{kFile, kReason};
    }

private:
    bool fail_;
    bool written_ = false;
    MemoryIniFile store_;
};

}  // namespace

class SaveFailureTest : public QObject {
    Q_OBJECT

private slots:
    void exitTellsOfAFailedSaveOnceAndStillCloses_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("bySignal");  // ended by a logout or kill: told on standard error
        QTest::newRow("save fails") << true << false;
        QTest::newRow("save succeeds") << false << false;
        QTest::newRow("save fails, ended by a signal") << true << true;
    }

    // The window lives in its own block, so its close and destruction both happen before the
    // answers are counted.
    void exitTellsOfAFailedSaveOnceAndStillCloses()
    {
        QFETCH(bool, fail);
        QFETCH(bool, bySignal);
        MessageBoxAnswerer answer(QMessageBox::Ok);
        {
            // The window takes ownership of the settings, so nothing here keeps a pointer to check
            // them later.
            TfrmMain window(std::make_unique<SettingsThatFail>(fail));
            QVERIFY(Activate(window));
            if (bySignal)
                window.EndingBySignal();
            window.close();
            QVERIFY(!window.isVisible());
        }
        // The short wait lets any message box that was queued during the close reach the answerer
        // before counting.
        QTest::qWait(30);
        // Only the "save fails" row expects exactly one warning. A clean save expects none, and so
        // does a signal-ended exit, whose report goes to standard error instead.
        QCOMPARE(answer.Count(), fail && !bySignal ? 1 : 0);
        if (!fail || bySignal)
            return;
        QCOMPARE(answer.Last().icon, QMessageBox::Warning);
        QCOMPARE(answer.Last().title, QStringLiteral("Vozerore! 2"));
        QCOMPARE(answer.Last().text, QStringLiteral("設定を保存できませんでした。\n"
                                             "今回変えたオプション、ハイスコア、ジョイスティックの設定は失われます。\n\n"
                                             "保存先: %1\n理由: %2")
                                  .arg(kFile, kReason));
    }

    void controlsDialogTellsOfAFailedSaveAndStillTakesTheKeys()
    {
        KeyBindings keys;
        NoJoysticks joysticks;
        // The factory lambda gives the dialog new settings whose writes always fail, so the save
        // at OK is made to fail.
        TfrmKeyCustom dialog(keys, joysticks, nullptr, [] { return std::make_unique<SettingsThatFail>(true); });
        dialog.keyLists[0]->setCurrentIndex(22);
        MessageBoxAnswerer answer(QMessageBox::Ok);
        dialog.btnOKClick();
        QCOMPARE(answer.Count(), 1);
        QVERIFY2(answer.Last().text.startsWith(QStringLiteral("キー設定を保存できませんでした。\n")), qPrintable(answer.Last().text));
        QVERIFY(answer.Last().text.contains(QString::fromUtf8(kFile)));
        QVERIFY(answer.Last().text.contains(QString::fromUtf8(kReason)));
        // The chosen entry is still applied after the failure: item 22 goes into slot 0, and the
        // test expects it to give key code 'A'.
        QCOMPARE(keys.keyItem[0], 22);
        QCOMPARE(keys.keyCode[0], 'A');
    }
};

QTEST_MAIN(SaveFailureTest)
#include "SaveFailureTest.moc"
