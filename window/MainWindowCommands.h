#pragma once

// The main window's commands outside play: the high-score table, exit, the game
// settings, the controls, help and the about box, the high-score name entry at the
// end of a one-player game, and the settings store.
//
// How this part meets the window (TfrmMain, which this part never needs to change):
// - TfrmMain creates one MainWindowCommands right after its widgets and menu exist and
//   before the game does, and destroys it after the game, while its widgets still
//   exist. It gives this part only what the commands reach (Reach below), never
//   itself. Objects of this part (help viewers, message boxes) are members of this
//   class; widgets take the window as their parent, which alone owns those that
//   outlive a command (the rules settings dialog, made once).
// - The constructor may use reach.window and reach.records, not reach.form or
//   reach.settings: the game (MainForm) and the store are made after this part.
//   Handlers may use everything.
// - TfrmMain calls the menu handlers below from their entries and AskHighScoreName
//   from the game. A dialog command runs inside the game's WithTimersHeld(...), so
//   that the match stands still while the dialog is open.
// - CreateSettingsStore() is called once by TfrmMain, before the game loads the
//   settings; the window keeps the store and gives it to FormCreate and FormDestroy
//   (reach.settings() reaches it afterwards, for the controls dialog's OK).

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

struct GameRecords;
class IniFile;
class JoystickDriver;
class MainForm;
class QWidget;
class TfrmHandicap;

// The store the settings are loaded from at start and saved to at exit.
std::unique_ptr<IniFile> CreateSettingsStore();

class MainWindowCommands {
public:
    // What the commands reach of the window.
    struct Reach {
        QWidget& window;       // the parent of the dialogs; closed by "終了(&X)"
        GameRecords& records;  // options, key bindings, high scores
        JoystickDriver& joysticks;
        std::function<MainForm&()> form;     // the game, once it exists
        std::function<IniFile&()> settings;  // the settings store, once it exists
    };

    explicit MainWindowCommands(Reach reach);
    ~MainWindowCommands();
    MainWindowCommands(const MainWindowCommands&) = delete;
    MainWindowCommands& operator=(const MainWindowCommands&) = delete;

    void ShowHighScores();  // "ハイスコア(&H)..."
    void ExitGame();       // "終了(&X)", Ctrl+X
    void EditRules();   // "設定(&H)...", F4
    void EditKeys();  // "操作設定(&K)..."
    void ShowHelpContents();   // "ヘルプ目次(&C)", F1
    void ShowAbout();      // "バージョン情報(&A)..."

    // The name for rank 1 … 5 of a high-score table (0 or 1), typed at the end of a
    // one-player game (UTF-8).
    std::string AskHighScoreName(int table, int rank);

    // The rules settings dialog, made at its first showing and kept until exit (null
    // before).
    TfrmHandicap* Handicap() const;
    // The game speaks another language: the kept rules settings dialog goes, to be made
    // anew in the new words at its next showing.
    void LanguageChanged();

private:
    // Runs a dialog command with the game timers held, then gives the keyboard back.
    void RunDialog(const std::function<void()>& command);
    void GiveKeyboardBack();

    Reach reach_;
    // Owned by the window, as its other widgets; this only keeps track of it.
    QPointer<TfrmHandicap> handicap_;
};
