#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One game per user and session: a second start hands its replay file (or, without a
// file, just a "come forward") to the game already running, through a local socket in
// the user's runtime folder, and ends.
//
// The socket lives in $XDG_RUNTIME_DIR, which only its user may enter (mode 0700), so
// another user cannot reach it; the running game also checks that the peer runs as its
// own user. Where there is no such folder every start is a game of its own.
class SingleInstance final : public QObject {
public:
    // The longest message taken: a path in UTF-8 and its terminating NUL.
    static constexpr int kMessageLimit = 4096;
    // How long a second start waits for the running game to answer.
    static constexpr int kAnswerMilliseconds = 3000;

    // The socket's path, "$XDG_RUNTIME_DIR/vozerore2-<uid>"; empty when the variable is
    // unset or names no folder of this user's that only they may enter.
    static QString SocketPath();

    enum class HandOver {
        Taken,      // a running game took the message
        NoneThere,  // nobody listens: this start is the game
        NoAnswer,   // something listens but does not answer: a game of its own, not listening
    };
    // Hands a replay file (made absolute; empty: come forward) to the game listening at
    // `socketPath`, waiting at most `answerMilliseconds` for it to answer.
    static HandOver Send(const QString& socketPath, const QString& replay,
                         int answerMilliseconds = kAnswerMilliseconds);

    // Why a replay file cannot be handed over: its absolute path is longer than a
    // message takes, holds a control character, or its name as given on the command line
    // was not UTF-8 (the text then holds replacement characters, and names no file).
    enum class PathProblem { TooLong, ControlCharacter, NotUtf8 };
    static std::optional<PathProblem> ProblemOf(const QString& replay, bool givenAsUtf8 = true);
    // Tells the game listening at `socketPath` that a start was given a replay file it
    // cannot hand over, and why; `shownName` is the file's name as a message may show it
    // (short, without control characters).
    static HandOver SendRefusal(const QString& socketPath, PathProblem problem, const QString& shownName,
                                int answerMilliseconds = kAnswerMilliseconds);

    // What a second start asked for: the absolute path of a replay, or empty for
    // "come forward".
    using Request = std::function<void(const QString& replay)>;
    // A second start was given a replay file that it could not hand over.
    using Refusal = std::function<void(PathProblem problem, const QString& shownName)>;

    explicit SingleInstance(Request onRequest, Refusal onRefusal = {}, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Listens at `socketPath`; a socket left behind by a game that is gone is replaced.
    // False when it cannot (the game then runs on its own).
    bool Listen(const QString& socketPath);
    bool Listening() const;

private:
    void Accept();
    void Read(QLocalSocket* peer);
    static HandOver SendMessage(const QString& socketPath, const QByteArray& message, int answerMilliseconds);

    Request onRequest_;
    Refusal onRefusal_;
    std::unique_ptr<QLocalServer> server_;
};

// The message a second start sends: the path in UTF-8 and a NUL. Empty when the path
// does not fit in SingleInstance::kMessageLimit.
QByteArray SingleInstanceMessage(const QString& replay);
// The path in a message received, when the message is one: a NUL-terminated, valid UTF-8
// text of at most kMessageLimit bytes without control characters that is empty or an
// absolute path.
std::optional<QString> SingleInstanceRequest(const QByteArray& message);

// The message of a start that cannot hand its file over: '!', a letter for the problem,
// the name to show and a NUL (a path, being absolute, never starts with '!').
QByteArray SingleInstanceRefusalMessage(SingleInstance::PathProblem problem, const QString& shownName);
struct SingleInstanceRefusal {
    SingleInstance::PathProblem problem;
    QString shownName;
};
// The refusal in a message received, when the message is one (checked as a path is).
std::optional<SingleInstanceRefusal> SingleInstanceRefusalOf(const QByteArray& message);
