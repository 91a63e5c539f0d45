/*
 * Starts the program. RunShowingErrors turns any exception into a message box. RunGame either
 * hands a replay to a running instance or opens the window. TakeNetArguments takes the net options
 * out of the command line and checks them together. TerminationSignals turns termination signals
 * into calls on the Qt thread through a non-blocking pipe that the signal handler writes and a
 * QSocketNotifier reads.
 */
#include "window/ProgramEntry.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "core/MainForm.h"
#include "dialogs/DialogLook.h"
#include "net/Rendezvous.h"
#include "window/SingleInstance.h"
#include "window/TfrmMain.h"

int RunShowingErrors(const std::function<int()>& body)
{
    // Set up first, so that the error box below is framed the same way as every other message box.
    FrameMessageBoxesAsFixedDialogs();
    QString message;
    try {
        return body();
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QCoreApplication::translate("ProgramEntry", "予期しないエラーが起きたため、ゲームを終了します。");
    }
    QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), message);
    return EXIT_FAILURE;
}

int RunGame(const QString& replay, const QString& instanceSocket, const std::optional<NetRequest>& net)
{
    // A net start neither hands over to nor listens for another instance, so each net start gets a
    // window of its own.
    bool listen = !instanceSocket.isEmpty() && !net;
    if (listen) {
        // Taken: the running instance took the start and this process exits with 0. NoAnswer: this
        // one runs but does not listen. NoneThere: this one becomes the instance that listens.
        switch (SingleInstance::Send(instanceSocket, replay)) {
        case SingleInstance::HandOver::Taken: return 0;
        case SingleInstance::HandOver::NoAnswer: listen = false; break;
        case SingleInstance::HandOver::NoneThere: break;
        }
    }
    // Made before the window, so it is destroyed after it. Its handlers stay in place until the
    // window is gone.
    const TerminationSignals termination([](int) { QCoreApplication::exit(0); });
    TfrmMain window;
    SingleInstance instance([&window](const QString& path) { window.AnotherStart(path); });
    if (listen)
        instance.Listen(instanceSocket);
    window.show();
    window.activateWindow();
    if (!replay.isEmpty())
        QTimer::singleShot(0, &window, [&window, replay] { window.WatchReplayFile(replay); });
    if (net)
        QTimer::singleShot(0, &window, [&window, net] { window.Net().Begin(*net); });
    // A signal may already have come while the window was made (inside a message box).
    return termination.Received() ? 0 : QApplication::exec();
}

namespace {

// A whole number from `lowest` to `highest`; false when the word is not one.
bool ReadNumber(const QString& word, int lowest, int highest, int& value)
{
    bool isNumber = false;
    const int read = word.toInt(&isNumber, 10);
    // toInt accepts a leading plus, so it is refused here: "5" passes, "+5" does not.
    if (!isNumber || read < lowest || read > highest || word.startsWith(QLatin1Char('+')))
        return false;
    value = read;
    return true;
}

// --lobby ADDRESS[:PORT] and --join-code CODE: 1 when `word` was one of them (its value
// taken), -1 when its value is wrong (the reason in `error`), 0 for another word.
int TakeRouteArgument(const QString& word, const QString* value, NetRequest& request, QString& error)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ProgramEntry", text); };
    if (word == QStringLiteral("--lobby")) {
        // The value is checked as an endpoint with the lobby's default port, but kept as the text
        // given.
        if (!value || !net::rendezvous::ParseEndpoint(value->toStdString(), net::rendezvous::kDefaultLobbyPort)) {
            error = tr("--lobby には ADDRESS[:PORT] (IPv4 アドレス) を続けてください: %1").arg(value ? value->left(32) : QString());
            return -1;
        }
        request.lobby = value->toStdString();
        return 1;
    }
    if (word == QStringLiteral("--join-code")) {
        // CheckMatchCode fills in the reason itself. Only a missing value needs its own text here.
        if (!value || !CheckMatchCode(*value, error)) {
            if (!value)
                error = tr("--join-code には対戦コードを続けてください。");
            return -1;
        }
        request.byCode = true;
        request.code = value->toStdString();
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<NetRequest> TakeNetArguments(QStringList& arguments, QString& error)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ProgramEntry", text); };
    NetRequest request;
    bool host = false, join = false, code = false, tickMs = false, any = false;
    QStringList rest;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& word = arguments[at];
        const bool hasValue = at + 1 < arguments.size();
        const QString value = hasValue ? arguments[at + 1] : QString();
        int number = 0;
        // The first word (the program's name) and every word not starting with "--" are kept for
        // the caller.
        if (at == 0 || !word.startsWith(QStringLiteral("--"))) {
            rest << word;
        } else if (word == QStringLiteral("--host")) {
            any = host = true;
            // The port is optional: a number right after it is the port.
            if (hasValue && !value.startsWith(QLatin1Char('-')) && value.front().isDigit()) {
                if (!ReadNumber(value, 1, 65535, number)) {
                    error = tr("--host: ポートは 1 から 65535 までの数です: %1").arg(value.left(16));
                    return std::nullopt;
                }
                request.port = static_cast<std::uint16_t>(number);
                // Skips the value that was just taken.
                ++at;
            }
        } else if (word == QStringLiteral("--join")) {
            any = join = true;
            if (!hasValue || !ReadHostAndPort(value, request.address, request.port, error)) {
                if (!hasValue)
                    error = tr("--join には HOST[:PORT] を続けてください。");
                return std::nullopt;
            }
            ++at;
        } else if (word == QStringLiteral("--code")) {
            any = code = true;
            if (!hasValue || !CheckMatchCode(value, error)) {
                if (!hasValue)
                    error = tr("--code には対戦コードを続けてください。");
                return std::nullopt;
            }
            request.code = value.toStdString();
            ++at;
        } else if (word == QStringLiteral("--net-cpu")) {
            any = true;
            if (!hasValue || !ReadNumber(value, 1, 4, number)) {
                error = tr("--net-cpu: 強さは 1 から 4 までの数です: %1").arg(value.left(16));
                return std::nullopt;
            }
            request.computerLevel = number;
            ++at;
        } else if (word == QStringLiteral("--tick-ms")) {
            any = tickMs = true;
            if (!hasValue || !ReadNumber(value, net::kMinTickMs, net::kMaxTickMs, number)) {
                error = tr("--tick-ms: %1 から %2 までのミリ秒で指定してください: %3")
                            .arg(net::kMinTickMs)
                            .arg(net::kMaxTickMs)
                            .arg(value.left(16));
                return std::nullopt;
            }
            request.tickMs = static_cast<std::uint16_t>(number);
            ++at;
        } else if (const int taken = TakeRouteArgument(word, hasValue ? &value : nullptr, request, error)) {
            if (taken < 0)
                return std::nullopt;
            any = true;
            ++at;
        } else {
            rest << word;
        }
    }
    // No net option at all: nullopt with error left empty.
    if (!any)
        return std::nullopt;
    if (request.byCode && (join || request.lobby.empty())) {
        error = join ? tr("--join と --join-code は一緒に使えません。") : tr("--join-code には --lobby でロビーを指定してください。");
        return std::nullopt;
    }
    // --join-code counts as both a join and a code for the checks below, so "--join-code X --lobby
    // L" alone passes them.
    join = join || request.byCode;
    code = code || request.byCode;
    // Equal flags mean both were given or neither was.
    if (host == join) {
        error = host ? tr("--host と --join は一緒に使えません。") : tr("--host か --join を指定してください。");
        return std::nullopt;
    }
    if (join && !code) {
        error = tr("--join には --code で対戦コードを指定してください。");
        return std::nullopt;
    }
    if (join && tickMs) {
        error = tr("--tick-ms はホストだけが指定できます (ゲストはホストに合わせます)。");
        return std::nullopt;
    }
    // Only the host answers the local network and maps the port. A start from the command line
    // always writes its route line.
    request.host = host;
    request.routes = host;
    request.tellRoute = true;
    // The arguments are replaced only on success, leaving them untouched on every error.
    arguments = rest;
    return request;
}

namespace {

// The pipe's write end for the signal handler (-1: no handler installed). A signal
// handler reaches nothing but static storage, so this one value lives there.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only use lock-free atomics");

// Runs on whatever thread the signal hits, between any two instructions: it only
// writes the signal's number into the pipe (write is async-signal-safe) and leaves
// errno as it found it.
void PassSignalOn(int signal)
{
    // The write may change errno, and the interrupted code may be reading it.
    const int savedErrno = errno;
    const int pipe = signalPipe.load();
    if (pipe >= 0) {
        // One byte per signal. The number's low byte is what ReadPipe hands on.
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(pipe, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::Pipe::Pipe()
{
    // O_CLOEXEC keeps the ends out of child processes. O_NONBLOCK means the handler's write never
    // blocks on a full pipe, and it ends ReadPipe's loop once the pipe is empty.
    if (::pipe2(ends_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
}

TerminationSignals::Pipe::~Pipe()
{
    ::close(ends_[0]);
    ::close(ends_[1]);
}

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)),
      notifier_(std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read))
{
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReadPipe(); });
    int none = -1;
    // Only one instance may hold the pipe at a time. A second one throws.
    if (!signalPipe.compare_exchange_strong(none, pipe_.WriteEnd()))
        throw std::logic_error("termination signals are already being watched");

    struct sigaction action {};
    action.sa_handler = PassSignalOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // The current action is saved first, to be restored by the destructor.
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0)
            continue;
        // A signal that was already ignored stays ignored, and caught_ stays false so nothing is
        // restored for it.
        if ((previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN)
            continue;
        caught_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    // Only the actions that were replaced are restored.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (caught_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    // From here on, a late signal finds -1 and the handler writes nothing.
    signalPipe.store(-1);
}

void TerminationSignals::ReadPipe()
{
    // Reads in batches of 16 until the pipe is empty. EINTR is retried, while end of file or
    // EAGAIN ends the loop.
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipe_.ReadEnd(), numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            // Set before the callback, so Received is true even for a signal that arrived before
            // the event loop ran.
            received_ = true;
            onSignal_(numbers[i]);
        }
    }
}
