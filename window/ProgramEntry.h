#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "window/NetPlay.h"

class QSocketNotifier;


// Runs the program's body. An error that escapes it is shown in a message box titled
// with the application title, and the run then fails (EXIT_FAILURE); otherwise the
// body's own status is returned.
int RunShowingErrors(const std::function<int()>& body);

// The game's run: shows the main window and runs the event loop until the window is
// closed, or until a termination signal (TerminationSignals below) ends every event
// loop, those of open dialogs and message boxes too; the window then goes as on 終了
// (music closed, settings saved). With a replay file the window starts watching it
// once shown. Returns the exit status, 0.
//
// With a single-instance socket (SingleInstance::SocketPath) a game already running
// there is handed the replay (or told to come forward) and this run ends at once with
// 0; otherwise this game listens there for the starts that follow.
//
// With a net request the window hosts or joins a net match once shown (and no single-
// instance socket is used: two games on one machine may play each other).
int RunGame(const QString& replay = QString(), const QString& instanceSocket = QString(),
            const std::optional<NetRequest>& net = std::nullopt);

// Takes the net-match options out of the command line (the program's name first):
// --host [PORT], --join HOST[:PORT], --code CODE, --net-cpu LEVEL, --tick-ms MS. Nothing
// when none is given; `error` says what is wrong with a bad one (and nothing is taken).
std::optional<NetRequest> TakeNetArguments(QStringList& arguments, QString& error);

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
