#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QPoint>

#include "formats/IniFile.h"
#include "shell/MainForm.h"
#include "shell/GameRecords.h"
#include "dialogs/GameLanguage.h"
#include "qt/QtBoardCanvas.h"
#include "window/ClientZoom.h"
#include "window/WindowMode.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QFrame;
class QScreen;
class QLabel;
class QMenu;
class QTimer;
class QtKeyboardState;
class QtLabels;
class OpponentSeat;
class NetPlay;
class ComputerWatch;
class IdleDemo;
class FullScreen;
class ReplayKeeper;
class ReplayWatch;
class MainWindowCommands;
class MainWindowSound;

// The entries of the main window's menu bar, named as the game names them.
struct MainMenu {
    QMenu* mnuGame = nullptr;
    QAction* mnuStart = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuHighScore = nullptr;
    QAction* mnuReplay = nullptr;
    QAction* mnuWatchComputer = nullptr;
    QAction* mnuNetMatch = nullptr;
    QAction* mnuDisconnect = nullptr;
    QAction* mnuOnePlayer = nullptr;  // data 1 (the number of players)
    QAction* mnuTwoPlayers = nullptr;  // data 2
    QAction* mnuExit = nullptr;
    QMenu* mnuOption = nullptr;
    QAction* mnuHandicap = nullptr;
    QAction* mnuKeycustom = nullptr;
    QMenu* mnuOpponent = nullptr;
    QAction* mnuOpponent0 = nullptr;  // data 0 (a person) … 4 (the computer's strength)
    QAction* mnuOpponent1 = nullptr;
    QAction* mnuOpponent2 = nullptr;
    QAction* mnuOpponent3 = nullptr;
    QAction* mnuOpponent4 = nullptr;
    QMenu* mnuMusic = nullptr;
    QAction* mnuSelBGM0 = nullptr;  // data 0 … 2 (the music chosen)
    QAction* mnuSelBGM1 = nullptr;
    QAction* mnuSelBGM2 = nullptr;
    QAction* mnuWave = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuLanguageJa = nullptr;
    QAction* mnuLanguageEn = nullptr;
    QMenu* mnuZoom = nullptr;
    QAction* mnuZoom1 = nullptr;  // data 1 … 3 (the zoom factor)
    QAction* mnuZoom2 = nullptr;
    QAction* mnuZoom3 = nullptr;
    QAction* mnuFullScreen = nullptr;
    QAction* mnuIdleDemo = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuCallHelp = nullptr;
    QAction* mnuAbout = nullptr;
};

// Installs the font names the game's texts ask for ("ＭＳ Ｐゴシック", "ＭＳ ゴシック",
// "Arial") as the fonts of this system that look like them.
void InstallFontSubstitutions();

// The pictures the main window's image views show: the canvas the game draws the
// boards and previews into, and the brick background. The window derives from this
// ahead of QMainWindow, so the pictures are made before the views and destroyed only
// after Qt has deleted the views with the window.
class MainWindowPictures {
protected:
    QtBoardCanvas canvas_;
    QImage imgClient_;
};

// The game's main window: the two boards and their previews, the counters, the menu
// bar and the game timers. Its creation starts the game (MainForm::FormCreate) and
// leaves it idle; closing it saves the settings (MainForm::FormDestroy), once.
//
// The menu commands outside play live in MainWindowCommands (dialogs, help, exit, the
// settings store) and the music and sound in MainWindowSound (wave output, joysticks,
// music, tmrMidi); this window only owns and wires them.
class TfrmMain final : private MainWindowPictures, public QMainWindow, public MainWindowView {
    Q_DECLARE_TR_FUNCTIONS(TfrmMain)

public:
    // The settings come from CreateSettingsStore() unless given.
    explicit TfrmMain(std::unique_ptr<IniFile> settings = nullptr);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // The run-wide records: options, key bindings, high scores.
    GameRecords& Records() { return records_; }
    MainForm& Form() { return *form_; }
    IniFile& Settings() { return *settings_; }
    QtBoardCanvas& Canvas() { return canvas_; }
    QtKeyboardState& Keyboard() { return *keyboard_; }
    MainWindowCommands& Commands() { return *commands_; }
    MainWindowSound& Sound() { return *sound_; }
    const MainMenu& Menu() const { return menu_; }

    // The zoom factor the client area is shown at.
    int Zoom() const { return zoom_.Factor(); }
    // "表示倍率(&Z)": a factor that fits on the screen becomes the chosen one, kept in
    // the settings.
    void ChooseZoom(int factor);
    // "全画面(&F)" (Alt+Enter): the window on the whole screen, or back; kept in the
    // settings. Esc also goes back while no match runs.
    void ChooseFullScreen();
    bool IsFullScreen() const;
    // "言語 / Language(&L)": the game speaks the language from now on (menus, the
    // window, the help at once; the dialogs when they open next), kept in the settings.
    void ChooseLanguage(GameLanguage language);

    // "スタート(&S)": starts a match (after asking during one); the opponent chosen
    // takes its seat as the match starts.
    void ChooseStart();
    // "対戦相手(&V)": a person (0) or the computer at a strength 1 … 4 plays the right
    // board from the next start on, kept in the settings. A choice that differs from
    // the opponent the wins were counted against starts the count again: at once, or,
    // while a match is being played, once it is over or left.
    void ChooseOpponent(int level);
    OpponentSeat& Opponent() { return *opponent_; }
    // "&1Player", "&2Players": the game's player-count command; a confirmed change leaves
    // the computer's seat.
    void ChoosePlayers(int players);

    // "リプレイ(&R)...": the list of saved matches; the one chosen is watched.
    void ChooseReplay();
    // Watches a replay file in this window; a file that cannot be watched is told in a
    // message and changes nothing. True when watching started.
    bool WatchReplayFile(const QString& path);
    // Another start of the game handed over a replay file (empty: none): the window
    // comes to the front and watches it, or says why it cannot now.
    void AnotherStart(const QString& replay);
    // Another start was given a replay file it could not hand over: the window comes to
    // the front and says why (`why`, in the player's words).
    void AnotherStartRefused(const QString& why);
    // The game ends because of a termination signal: what the end has to tell (a save
    // that failed) goes to standard error, with no message box to wait on.
    void EndingBySignal() { endingBySignal_ = true; }
    ReplayKeeper& Replays() { return *keeper_; }
    // "ネット対戦(&N)...": host or join a match with another machine.
    void ChooseNetMatch();
    NetPlay& Net() { return *net_; }
    ReplayWatch& Watch() { return *watch_; }
    // "観戦(&W)...": the computer plays both boards, watched like a replay.
    ComputerWatch& ComputerMatch() { return *computerWatch_; }
    // "待機中にデモ(&D)": the computer plays itself in a window left alone for a minute.
    void ChooseIdleDemo();
    IdleDemo& Demo() { return *idleDemo_; }
    // tmrMain: the computer, when seated, chooses its keys, then the game ticks.
    void tmrMainTimer();

    // A net match borrows the boards and labels; taking them back shows the window's
    // own game as it was.
    void LendBoardsToNetMatch();
    void TakeBackBoardsFromNetMatch();

    // Watching another machine's net match borrows the whole window, as a replay does;
    // the watcher names it in the caption.
    void SetWatchingNetMatch(bool watching);

    // What the window is doing: its own game, a replay or a net match.
    WindowMode Mode() const;
    // The menus, the game timers and the caption as the mode has them; called whenever
    // a part of the mode changed.
    void ApplyMode();

    // Check and radio marks. A mark moves only when a handler sets it: choosing an
    // entry never marks it by itself. Marking a radio entry unmarks the others of
    // its group.
    bool Marked(const QAction* entry) const;
    void SetMark(QAction* entry, bool marked);

    // MainWindowView
    bool TimerEnabled(Timer timer) const override;
    bool MenuEnabled(MenuItem item) const override;
    bool MenuChecked(MenuItem item) const override;
    void ShowMode(PlayMode mode, bool held) override;
    void SetMenuChecked(MenuItem item, bool checked) override;
    void ArrangeControls(int players) override;
    void CenterWindow() override;
    bool Confirm(const std::string& question) override;
    void SetWindowVisible(bool visible) override;
    std::string AskHighScoreName(int table, int rank) override;
    void PrepareClientArea() override;
    void StartMusic() override;
    void StopMusic() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void BuildTimers();
    // The line below the boards that tells a net match's state.
    void BuildStatusLine();
    // The status line and the caption tell the net match's state.
    void ShowNetStatus();
    QAction* AddEntry(QMenu* menu, const char* name, const char* caption, std::function<void()> handler);
    QAction* AddMarkedEntry(QMenu* menu, const char* name, const char* caption, bool marked,
                            std::function<void()> handler);
    void ApplyMarks();
    QMenu* AddMenu(QWidget* parent, const char* name, const char* caption);
    // The menus' texts in the language spoken now.
    void Retranslate();
    // The words of the boards' read-outs in the language spoken now.
    static LabelWording BoardWording();
    QAction* MenuAction(MenuItem item) const;
    QTimer* TimerOf(Timer timer) const;
    // Stops the timers and runs FormDestroy, the first time only.
    void Shutdown();
    // A replay borrows the boards, labels and sound: the live game's timers and the
    // menus stop, and its pictures are kept aside; taking them back restores all.
    void HandOverToReplay();
    void TakeBackFromReplay();
    // For another start: the window to the front, and a message it answers with OK
    // (the match stands still meanwhile).
    void ComeForward();
    void TellAnotherStart(const QString& text, const char* boxName);
    // "リプレイ(&R)..." follows the pause entry: enabled while no match runs.
    void UpdateReplayEntry();
    // The labels show the window's own game again.
    void ShowOwnLabels();
    // The caption of the window's own game, with the computer named while it plays the
    // right board.
    QString CaptionWithOpponent(bool paused) const;
    // Both boards' wins back to 0 when the opponent chosen is not the one they were
    // counted against and no match is being recorded (a replay holds the wins it
    // started from).
    void StartWinsAgainIfOpponentChanged();

    std::array<QAction*, kStrongestOpponent + 1> OpponentEntries() const;
    std::array<QAction*, kLargestZoom> ZoomEntries() const;
    // Shows the client area at the factor, marks its entry and centres the window.
    void ShowAtZoom(int factor);
    // Offers the factors that fit on the window's screen and shows the chosen one, or
    // the default, as far as it fits.
    void FitZoomToScreen();
    // Follows the window to another screen, and the screen's free area when it changes.
    void WatchScreen();
    void WatchScreenArea(QScreen* display);
    // The client area's size: the picture at the zoom, or the screen in full screen.
    void SizeClient();
    void ShowFullScreen(bool on);

    // The widgets the layout moves, shows and hides.
    struct Controls {
        QWidget* client = nullptr;
        ImageView* imgClient = nullptr;
        QFrame* pnlMain = nullptr;
        QFrame* pnlMain2 = nullptr;
        QFrame* pnlNext = nullptr;
        QFrame* pnlNext2 = nullptr;
        std::vector<QWidget*> twoPlayerGroup;
        QLabel* lbl1pLevel = nullptr;
        QLabel* lbl1pScore = nullptr;
        QLabel* lbl1pChain = nullptr;
        QLabel* lbl1pKillnum = nullptr;
        QLabel* lbl1pBonus = nullptr;
    };

    GameRecords records_;
    std::unique_ptr<QtLabels> labels_;
    std::unique_ptr<QtKeyboardState> keyboard_;
    std::unique_ptr<MainWindowSound> sound_;
    std::unique_ptr<OpponentSeat> opponent_;
    std::unique_ptr<MainWindowCommands> commands_;
    std::unique_ptr<IniFile> settings_;
    std::unique_ptr<ReplayKeeper> keeper_;
    std::unique_ptr<MainForm> form_;
    std::unique_ptr<ReplayWatch> watch_;
    std::unique_ptr<ComputerWatch> computerWatch_;
    std::unique_ptr<IdleDemo> idleDemo_;
    // The demo is stored once chosen in this run.
    bool idleDemoChosen_ = false;
    NetPlay* net_ = nullptr;  // a child of the window

    Controls controls_;
    ClientZoom zoom_;
    std::unique_ptr<FullScreen> fullScreen_;
    // Full screen is stored once chosen in this run, like the zoom factor.
    bool fullScreenChosen_ = false;
    // The factor stored or chosen; 0 while there is none and the default applies.
    int zoomSetting_ = 0;
    int clientWidth_ = 0;  // at ×1
    // The opponent is stored once chosen in this run: until then the stored text stays.
    bool opponentChosen_ = false;
    // The opponent the wins on the boards were counted against.
    int winsOpponent_ = 0;
    // Likewise the language.
    bool languageChosen_ = false;
    // The entries and menus with their texts as written in the code.
    std::vector<std::pair<QAction*, const char*>> captions_;
    // A question or dialog is open: the game timers rest.
    bool held_ = false;
    bool watchingNetMatch_ = false;
    // The largest zoom factor that fits on the screen.
    int largestZoom_ = kLargestZoom;
    QMetaObject::Connection screenArea_;
    bool watchingScreen_ = false;
    MainMenu menu_;
    QLabel* netStatus_ = nullptr;
    std::map<QAction*, bool, std::less<>> marks_;
    QTimer* tmrMain_ = nullptr;
    QTimer* tmrJoystick_ = nullptr;
    QTimer* tmrMidi_ = nullptr;
    bool shutDown_ = false;
    bool endingBySignal_ = false;
    // What a replay being watched put aside; set while one is watched.
    struct LiveState {
        QtBoardCanvas::Drawing drawing;
        QPoint place;  // of the window on the screen
    };
    std::optional<LiveState> live_;
    // The window's own drawing while a net match borrows the boards.
    std::optional<QtBoardCanvas::Drawing> netDrawing_;
};
