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
#include "window/SingleInstance.h"
#include "window/TfrmMain.h"

int RunShowingErrors(const std::function<int()>& body)
{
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

int RunGame(const QString& replay, const QString& instanceSocket)
{
    bool listen = !instanceSocket.isEmpty();
    if (listen) {
        switch (SingleInstance::Send(instanceSocket, replay)) {
        case SingleInstance::HandOver::Taken: return 0;
        case SingleInstance::HandOver::NoAnswer: listen = false; break;
        case SingleInstance::HandOver::NoneThere: break;
        }
    }
    const TerminationSignals termination([](int) { QCoreApplication::exit(0); });
    TfrmMain window;
    SingleInstance instance([&window](const QString& path) { window.AnotherStart(path); });
    if (listen)
        instance.Listen(instanceSocket);
    window.show();
    window.activateWindow();
    if (!replay.isEmpty())
        QTimer::singleShot(0, &window, [&window, replay] { window.WatchReplayFile(replay); });
    // A signal may already have come while the window was made (inside a message box).
    return termination.Received() ? 0 : QApplication::exec();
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
    const int savedErrno = errno;
    const int pipe = signalPipe.load();
    if (pipe >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(pipe, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::Pipe::Pipe()
{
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
    if (!signalPipe.compare_exchange_strong(none, pipe_.WriteEnd()))
        throw std::logic_error("termination signals are already being watched");

    struct sigaction action {};
    action.sa_handler = PassSignalOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0)
            continue;
        if ((previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN)
            continue;
        caught_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (caught_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    signalPipe.store(-1);
}

void TerminationSignals::ReadPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipe_.ReadEnd(), numbers, sizeof numbers);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            received_ = true;
            onSignal_(numbers[i]);
        }
    }
}
