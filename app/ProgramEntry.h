#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "window/NetPlay.h"
#include "app/SingleInstance.h"

class QSocketNotifier;


// Speaks the language stored in the settings (Japanese until one is chosen), for what
// the program says before its window is made.
void SpeakTheStoredLanguage();

// Runs the program's body. An error that escapes it is shown in a message box titled
// with the application title, and the run then fails (EXIT_FAILURE); otherwise the
// body's own status is returned.
int RunShowingErrors(const std::function<int()>& body);

// How the game was started: a replay file to watch, a net match to host or join.
struct GameStart {
    QString replay;  // empty: none
    // False when the file's name on the command line was not UTF-8: `replay` then holds
    // replacement characters and names no file the game can open.
    bool replayGivenAsUtf8 = true;
    std::optional<NetRequest> net;
};

// The game's run: shows the main window and runs the event loop until the window is
// closed, or until a termination signal (TerminationSignals below) ends every event
// loop, those of open dialogs and message boxes too; the window then goes as on 終了
// (music closed, settings saved). With a replay file the window starts watching it
// once shown. Returns the exit status, 0.
//
// With a single-instance socket (SingleInstance::SocketPath) a game already running
// there is handed the replay (or told to come forward) and this run ends at once with
// 0; otherwise this game listens there for the starts that follow. A replay file that
// cannot be handed over (ReplayProblem) is never a second game: the running game and
// standard error are told why, and this run ends with 2.
//
// With a net request the window hosts or joins a net match once shown (and no single-
// instance socket is used: two games on one machine may play each other).
int RunGame(const GameStart& start = {}, const QString& instanceSocket = QString());

using PathProblem = SingleInstance::PathProblem;
// What keeps the start's replay file from being handed to a running game; nothing when
// there is none or it can be.
std::optional<PathProblem> ReplayProblem(const GameStart& start);
// A file's name as a message shows it: short, control characters escaped.
QString ShownFileName(const QString& replay);
// Why a replay file cannot be opened, in the player's words.
QString HandOverRefusalText(PathProblem problem, const QString& shownName);

// The requests to end the program that come from outside: SIGTERM (logout, kill),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal goes away). While an object
// of this class lives, these signals no longer kill the process: each is passed on
// to `onSignal`, called from the Qt event loop like any other event. A signal that
// the program was started with ignored (nohup, for one) stays ignored.
//
// The signal handler only writes one byte into a pipe (all it may safely do); a socket
// notifier reads the pipe from the event loop. Needs a QCoreApplication; one object at
// a time.
class TerminationSignals final {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether a signal has been passed on.
    bool Received() const { return received_; }

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

private:
    // A pipe that never blocks, both ends closed with it.
    class Pipe {
    public:
        Pipe();
        ~Pipe();
        Pipe(const Pipe&) = delete;
        Pipe& operator=(const Pipe&) = delete;
        int ReadEnd() const { return ends_[0]; }
        int WriteEnd() const { return ends_[1]; }

    private:
        std::array<int, 2> ends_{-1, -1};
    };

    void ReadPipe();

    std::function<void(int)> onSignal_;
    Pipe pipe_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> caught_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool received_ = false;
};
