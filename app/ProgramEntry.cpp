#include "app/ProgramEntry.h"
#include "window/NetWatch.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "shell/MainForm.h"
#include "formats/ReplayHeader.h"
#include "dialogs/DialogLook.h"
#include "dialogs/GameLanguage.h"
#include "window/MainWindowCommands.h"
#include "app/SingleInstance.h"
#include "window/TfrmMain.h"

void SpeakTheStoredLanguage()
{
    const std::unique_ptr<IniFile> settings = CreateSettingsStore();
    UseLanguage(LoadLanguage(*settings).value_or(GameLanguage::Japanese));
}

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

namespace {

// What a start does when it may hand over to a game already running at `socket`: the
// exit status when this start ends here; nothing when it goes on as the game (with
// `listen` false when something there holds the socket without answering).
std::optional<int> HandOverToRunningGame(const GameStart& start, const QString& socket, bool& listen)
{
    if (const std::optional<PathProblem> problem = ReplayProblem(start)) {
        // A file that cannot be handed over: told, and never a second game.
        const QString shown = ShownFileName(start.replay);
        if (SingleInstance::SendRefusal(socket, *problem, shown) == SingleInstance::HandOver::NoneThere)
            return std::nullopt;
        std::fprintf(stderr, "%s\n", HandOverRefusalText(*problem, shown).toLocal8Bit().constData());
        return 2;
    }
    switch (SingleInstance::Send(socket, start.replay)) {
    case SingleInstance::HandOver::Taken: return 0;
    case SingleInstance::HandOver::NoAnswer: listen = false; break;
    case SingleInstance::HandOver::NoneThere: break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PathProblem> ReplayProblem(const GameStart& start)
{
    if (start.replay.isEmpty())
        return std::nullopt;
    return SingleInstance::ProblemOf(start.replay, start.replayGivenAsUtf8);
}

QString ShownFileName(const QString& replay)
{
    return QString::fromStdString(Excerpt(QFileInfo(replay).fileName().toStdString()));
}

QString HandOverRefusalText(PathProblem problem, const QString& shownName)
{
    static constexpr std::array<std::pair<PathProblem, const char*>, 3> kReasons{{
        {PathProblem::TooLong, QT_TRANSLATE_NOOP("ProgramEntry", "ファイルのパスが長すぎて、動いているゲームに渡せません（%1 バイトまで）。")},
        {PathProblem::ControlCharacter,
         QT_TRANSLATE_NOOP("ProgramEntry", "ファイルのパスに制御文字があるので、動いているゲームに渡せません。")},
        {PathProblem::NotUtf8, QT_TRANSLATE_NOOP("ProgramEntry", "ファイルのパスが UTF-8 ではないので、ゲームでは開けません。")},
    }};
    QString reason;
    for (const auto& [known, text] : kReasons)
        if (known == problem)
            reason = QCoreApplication::translate("ProgramEntry", text);
    if (problem == PathProblem::TooLong)
        reason = reason.arg(SingleInstance::kMessageLimit - 1);
    return QCoreApplication::translate("ProgramEntry", "リプレイ「%1」を開けません。\n%2").arg(shownName, reason);
}

int RunGame(const GameStart& start, const QString& instanceSocket)
{
    bool listen = !instanceSocket.isEmpty() && !start.net;
    if (listen)
        if (const std::optional<int> status = HandOverToRunningGame(start, instanceSocket, listen))
            return *status;
    // A signal ends every event loop, those of open dialogs and boxes too, and the window
    // then goes without asking anything.
    QPointer<TfrmMain> ending;
    const TerminationSignals termination([&ending](int) {
        if (ending)
            ending->EndingBySignal();
        QCoreApplication::exit(0);
    });
    TfrmMain window;
    ending = &window;
    if (termination.Received())
        window.EndingBySignal();
    SingleInstance instance([&window](const QString& path) { window.AnotherStart(path); },
                            [&window](PathProblem problem, const QString& shownName) {
                                window.AnotherStartRefused(HandOverRefusalText(problem, shownName));
                            });
    if (listen)
        instance.Listen(instanceSocket);
    window.show();
    window.activateWindow();
    if (!start.replay.isEmpty()) {
        // A name that was not UTF-8 names no file the game can reach: said as to another start.
        const bool reachable = ReplayProblem(start) != PathProblem::NotUtf8;
        const QString replay = start.replay;
        QTimer::singleShot(0, &window, [&window, replay, reachable] {
            if (reachable)
                window.WatchReplayFile(replay);
            else
                window.AnotherStartRefused(HandOverRefusalText(PathProblem::NotUtf8, ShownFileName(replay)));
        });
    }
    if (start.net)
        QTimer::singleShot(0, &window, [&window, net = *start.net] {
            if (net.watch)
                NetWatch::Of(window).Begin(net);
            else
                window.Net().Begin(net);
        });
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
