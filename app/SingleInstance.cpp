#include "app/SingleInstance.h"

#include <array>
#include <functional>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

namespace {

// The running game's answer: the message was taken.
constexpr char kTaken = 'k';
// At most this many second starts talk to the game at once; more are turned away.
constexpr int kConnectionLimit = 8;
// A second start that has not said its message by then is turned away.
constexpr int kMessageMilliseconds = 2000;

void Drop(QLocalSocket* peer)
{
    peer->abort();
    peer->deleteLater();
}

// Whether the process at the other end runs as this process's user.
bool PeerIsThisUser(const QLocalSocket& peer)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(peer.socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
}

bool SomeoneListens(const QString& socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    return probe.waitForConnected(500);
}

}  // namespace

QString SingleInstance::SocketPath()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !folder.startsWith('/'))
        return {};
    struct stat status {};
    if (::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return QFile::decodeName(folder) + QStringLiteral("/vozerore2-") + QString::number(::getuid());
}

QByteArray SingleInstanceMessage(const QString& replay)
{
    QByteArray message = replay.toUtf8();
    message.append('\0');
    return message.size() <= SingleInstance::kMessageLimit ? message : QByteArray();
}

namespace {

// The text of a message: NUL-terminated, within the bound, valid UTF-8 without control
// characters (NULs and line breaks among them).
std::optional<QString> MessageText(const QByteArray& message)
{
    if (message.isEmpty() || message.size() > SingleInstance::kMessageLimit || !message.endsWith('\0'))
        return std::nullopt;
    const QByteArray text = message.left(message.size() - 1);
    for (const char byte : text)
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
            return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// The letter of each problem in a refusal message.
constexpr std::array<std::pair<SingleInstance::PathProblem, char>, 3> kProblemLetters{{
    {SingleInstance::PathProblem::TooLong, 'L'},
    {SingleInstance::PathProblem::ControlCharacter, 'C'},
    {SingleInstance::PathProblem::NotUtf8, 'U'},
}};
constexpr char kRefusalMark = '!';

}  // namespace

std::optional<QString> SingleInstanceRequest(const QByteArray& message)
{
    const std::optional<QString> path = MessageText(message);
    if (!path || (!path->isEmpty() && !QDir::isAbsolutePath(*path)))
        return std::nullopt;
    return path;
}

QByteArray SingleInstanceRefusalMessage(SingleInstance::PathProblem problem, const QString& shownName)
{
    QByteArray message(1, kRefusalMark);
    for (const auto& [known, letter] : kProblemLetters)
        if (known == problem)
            message.append(letter);
    message.append(shownName.toUtf8());
    message.append('\0');
    return MessageText(message) ? message : QByteArray();
}

std::optional<SingleInstanceRefusal> SingleInstanceRefusalOf(const QByteArray& message)
{
    const std::optional<QString> text = MessageText(message);
    if (!text || text->size() < 2 || text->front() != QLatin1Char(kRefusalMark))
        return std::nullopt;
    for (const auto& [problem, letter] : kProblemLetters)
        if (text->at(1) == QLatin1Char(letter))
            return SingleInstanceRefusal{problem, text->mid(2)};
    return std::nullopt;
}

std::optional<SingleInstance::PathProblem> SingleInstance::ProblemOf(const QString& replay, bool givenAsUtf8)
{
    if (!givenAsUtf8)
        return PathProblem::NotUtf8;
    const QString path = QFileInfo(replay).absoluteFilePath();
    for (const QChar character : path)
        if (character.unicode() < 0x20 || character.unicode() == 0x7f)
            return PathProblem::ControlCharacter;
    if (SingleInstanceMessage(path).isEmpty())
        return PathProblem::TooLong;
    return std::nullopt;
}

SingleInstance::HandOver SingleInstance::Send(const QString& socketPath, const QString& replay, int answerMilliseconds)
{
    return SendMessage(socketPath, SingleInstanceMessage(replay.isEmpty() ? QString() : QFileInfo(replay).absoluteFilePath()),
                       answerMilliseconds);
}

SingleInstance::HandOver SingleInstance::SendRefusal(const QString& socketPath, PathProblem problem,
                                                     const QString& shownName, int answerMilliseconds)
{
    return SendMessage(socketPath, SingleInstanceRefusalMessage(problem, shownName), answerMilliseconds);
}

SingleInstance::HandOver SingleInstance::SendMessage(const QString& socketPath, const QByteArray& message,
                                                     int answerMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(answerMilliseconds)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? HandOver::NoneThere
                   : HandOver::NoAnswer;
    }
    if (message.isEmpty())
        return HandOver::NoAnswer;  // a path longer than any the system takes
    QElapsedTimer waited;
    waited.start();
    socket.write(message);
    while (socket.bytesToWrite() > 0 && waited.elapsed() < answerMilliseconds)
        if (!socket.waitForBytesWritten(static_cast<int>(answerMilliseconds - waited.elapsed())))
            break;
    while (socket.bytesAvailable() < 1 && waited.elapsed() < answerMilliseconds)
        if (!socket.waitForReadyRead(static_cast<int>(answerMilliseconds - waited.elapsed())))
            break;
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken ? HandOver::Taken : HandOver::NoAnswer;
}

SingleInstance::SingleInstance(Request onRequest, Refusal onRefusal, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)), onRefusal_(std::move(onRefusal)), server_(std::make_unique<QLocalServer>())
{
    // Only the user may connect (the folder already allows no one else).
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kConnectionLimit);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listen(const QString& socketPath)
{
    if (socketPath.isEmpty())
        return false;
    // Qt would put its socket in the place of one that is there: a game that listens
    // keeps it; one left behind by a game that ended without removing it is replaced.
    if (QFileInfo(socketPath).exists() || QFileInfo(socketPath).isSymLink()) {
        if (SomeoneListens(socketPath))
            return false;
        QLocalServer::removeServer(socketPath);
    }
    return server_->listen(socketPath);
}

bool SingleInstance::Listening() const { return server_->isListening(); }

void SingleInstance::Accept()
{
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(*peer) || server_->findChildren<QLocalSocket*>().size() > kConnectionLimit) {
            Drop(peer);
            continue;
        }
        // Read no more than a message: the rest stays with the sender.
        peer->setReadBufferSize(kMessageLimit + 1);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { Read(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(kMessageMilliseconds, peer, [peer] { Drop(peer); });
        Read(peer);
    }
}

void SingleInstance::Read(QLocalSocket* peer)
{
    const QByteArray received = peer->peek(kMessageLimit + 1);
    const qsizetype end = received.indexOf('\0');
    if (end < 0) {
        if (received.size() > kMessageLimit)
            Drop(peer);
        return;  // the rest is on its way
    }
    const QByteArray message = received.left(end + 1);
    std::function<void()> handle;
    if (const std::optional<QString> replay = SingleInstanceRequest(message))
        handle = [this, path = *replay] { onRequest_(path); };
    else if (const std::optional<SingleInstanceRefusal> refusal = SingleInstanceRefusalOf(message); refusal && onRefusal_)
        handle = [this, refused = *refusal] { onRefusal_(refused.problem, refused.shownName); };
    if (!handle) {
        Drop(peer);
        return;
    }
    peer->readAll();
    peer->putChar(kTaken);
    peer->disconnectFromServer();
    // Answered first: the game may now show a message for as long as the player likes.
    QTimer::singleShot(0, this, handle);
}
