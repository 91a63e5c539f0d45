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

    // What a second start asked for: the absolute path of a replay, or empty for
    // "come forward".
    using Request = std::function<void(const QString& replay)>;

    explicit SingleInstance(Request onRequest, QObject* parent = nullptr);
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

    Request onRequest_;
    std::unique_ptr<QLocalServer> server_;
};

// The message a second start sends: the path in UTF-8 and a NUL. Empty when the path
// does not fit in SingleInstance::kMessageLimit.
QByteArray SingleInstanceMessage(const QString& replay);
// The path in a message received, when the message is one: a NUL-terminated, valid UTF-8
// text of at most kMessageLimit bytes without control characters that is empty or an
// absolute path.
std::optional<QString> SingleInstanceRequest(const QByteArray& message);
