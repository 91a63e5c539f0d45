#include "window/MainWindowCommands.h"

#include <functional>
#include <optional>
#include <utility>

#include <QWidget>

#include "shell/GameRecords.h"
#include "formats/IniFile.h"
#include "shell/MainForm.h"
#include "dialogs/HelpWindow.h"
#include "qt/QtSettingsFile.h"
#include "dialogs/TfrmAbout.h"
#include "dialogs/TfrmHandicap.h"
#include "dialogs/TfrmHighScore.h"
#include "dialogs/TfrmKeyCustom.h"

namespace {

// The window's own store, lent to the controls dialog for one read or one write. When
// the loan ends, a store that opens the settings file per operation ends the operation,
// so the keys chosen at OK are written at once.
class LentSettings final : public IniFile {
public:
    explicit LentSettings(IniFile& store) : store_(store) {}
    ~LentSettings() override { store_.EndOperation(); }
    LentSettings(const LentSettings&) = delete;
    LentSettings& operator=(const LentSettings&) = delete;

    bool ReadText(std::string_view section, std::string_view name, std::string& text) override
    {
        return store_.ReadText(section, name, text);
    }
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override
    {
        store_.WriteText(section, name, text);
    }
    std::optional<SaveFailure> EndOperation() override { return store_.EndOperation(); }

private:
    IniFile& store_;
};

}  // namespace

std::unique_ptr<IniFile> CreateSettingsStore() { return std::make_unique<UserSettingsStore>(); }

MainWindowCommands::MainWindowCommands(Reach reach) : reach_(std::move(reach)) {}

TfrmHandicap* MainWindowCommands::Handicap() const { return handicap_.data(); }

void MainWindowCommands::LanguageChanged()
{
    delete handicap_.data();
}

// The help window has no owner: it goes with the commands.
MainWindowCommands::~MainWindowCommands() { CloseHelp(); }

void MainWindowCommands::RunDialog(const std::function<void()>& command)
{
    reach_.form().WithTimersHeld(command);
    GiveKeyboardBack();
}

// As after a question box: the main window has the keyboard again when a dialog has
// closed, also where no window manager gives it back.
void MainWindowCommands::GiveKeyboardBack() { reach_.window.activateWindow(); }

void MainWindowCommands::ShowHighScores()
{
    RunDialog([this] {
        GameRecords& records = reach_.records;
        TfrmHighScore dialog(records.match.highScores, records.options, &reach_.window);
        dialog.exec();
    });
}

void MainWindowCommands::ExitGame() { reach_.window.close(); }

void MainWindowCommands::EditRules()
{
    RunDialog([this] {
        if (!handicap_)
            handicap_ = new TfrmHandicap(&reach_.window);
        GameManager& game = reach_.form().Game();
        handicap_->Edit(reach_.records.options, game.board1P.pair.twoPlayerSpeed, game.board2P.pair.twoPlayerSpeed);
    });
}

void MainWindowCommands::EditKeys()
{
    RunDialog([this] {
        IniFile& store = reach_.settings();
        TfrmKeyCustom dialog(reach_.records.keys, reach_.joysticks, &reach_.window,
                             [&store] { return std::make_unique<LentSettings>(store); });
        dialog.exec();
    });
}

// The help is a window of its own: a running match goes on while it is open.
void MainWindowCommands::ShowHelpContents() { ShowHelp(kHelpContents); }

// The timers are given back while the about box still exists; it goes afterwards.
void MainWindowCommands::ShowAbout()
{
    std::optional<TfrmAbout> about;
    reach_.form().WithTimersHeld([this, &about] {
        about.emplace(&reach_.window);
        about->titleLine = ProgramTitleLine();
        about->exec();
    });
    about.reset();
    GiveKeyboardBack();
}

std::string MainWindowCommands::AskHighScoreName(int table, int rank)
{
    GameRecords& records = reach_.records;
    std::string name = ::AskHighScoreName(records.match.highScores, records.options, table, rank, &reach_.window);
    GiveKeyboardBack();
    return name;
}
