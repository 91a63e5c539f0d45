/*
 * Turns a choice of two computer strengths into a replay that is watched in the window. Choose
 * asks the dialog, and both Play and PlayDemo go through PlayFor. PlayFor fills a
 * ComputerMatchRequest from the game's current options and two-player speeds, then hands it to
 * PlayThrough. PlayThrough runs PlayComputerMatch on a worker thread; if the match takes longer
 * than 50 ms, it spins a local event loop that polls the result while InputWhilePreparing swallows
 * the player's input. The playing_ flag refuses a second match until the first is through,
 * including one asked for from inside that nested loop.
 */
#include "window/ComputerWatch.h"

#include <atomic>
#include <chrono>
#include <future>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "dialogs/DialogLook.h"
#include "shell/MainForm.h"
#include "window/ReplayKeeper.h"
#include "window/ReplayWatch.h"

namespace {

// Holds back the player's input while a match is prepared; Esc (or, `anyInput`, any key
// or click) asks for the preparing to stop.
class InputWhilePreparing final : public QObject {
public:
    InputWhilePreparing(std::atomic<bool>& cancelled, bool anyInput) : cancelled_(cancelled), anyInput_(anyInput)
    {
        // Installed on the application, so it sees the events of every widget before they do; the
        // destructor removes it again, so input is held only while this object lives.
        qApp->installEventFilter(this);
    }
    ~InputWhilePreparing() override { qApp->removeEventFilter(this); }
    InputWhilePreparing(const InputWhilePreparing&) = delete;
    InputWhilePreparing& operator=(const InputWhilePreparing&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const bool escape = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            if (escape || anyInput_)
                cancelled_ = true;
            // True swallows the key whether or not it stops the preparing, so no keystroke reaches
            // the game meanwhile.
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (anyInput_)
                cancelled_ = true;
            return true;
        // Releases, moves, wheel turns and shortcuts are swallowed too, so no half of a key press
        // or shortcut gets through; other events, such as painting and timers, pass on and the
        // window goes on drawing.
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // Refers to the flag in PlayThrough's frame, so this filter must not outlive that frame.
    std::atomic<bool>& cancelled_;
    bool anyInput_;
};

}  // namespace

ComputerWatch::ComputerWatch(Reach reach) : reach_(reach) {}

void ComputerWatch::Choose()
{
    // Refused while a match is being prepared, or when the entry is disabled.
    if (playing_ || !reach_.entry.isEnabled())
        return;
    // last_ opens the dialog with the previous choice; only a confirmed choice replaces it.
    const std::optional<ComputerMatchChoice> choice = TfrmComputerMatch::Choose(&reach_.window, last_);
    reach_.window.activateWindow();
    if (!choice)
        return;
    last_ = *choice;
    Play(*choice);
}

bool ComputerWatch::Play(const ComputerMatchChoice& choice) { return PlayFor(choice, Purpose::Watch); }

bool ComputerWatch::PlayDemo(int leftStrength, int rightStrength)
{
    // A demo is always watched at speed 1.
    return PlayFor(ComputerMatchChoice{leftStrength, rightStrength, 1}, Purpose::Demo);
}

bool ComputerWatch::PlayFor(const ComputerMatchChoice& choice, Purpose purpose)
{
    if (playing_)
        return false;
    ComputerMatchRequest request;
    request.options = reach_.form.Records().options;
    request.speeds = {reach_.form.Game().board1P.pair.twoPlayerSpeed, reach_.form.Game().board2P.pair.twoPlayerSpeed};
    request.strengths = {choice.left, choice.right};
    request.tickLimit = tickLimit;
    std::optional<MatchRecorder::Replay> played = PlayThrough(request, purpose);
    // The preparing was stopped, or the window closed meanwhile (the program is ending).
    if (!played || !reach_.window.isVisible())
        return false;
    MatchRecorder::Replay replay = std::move(*played);
    // The text is copied before the replay is moved into the keeper, because it is still needed to
    // start watching.
    const std::string text = replay.text;
    // Kept like any match, before it is watched: leaving early keeps it too. A demo
    // nobody chose is not.
    if (!text.empty() && purpose == Purpose::Watch)
        reach_.keeper.Keep(std::move(replay));
    const char* titleText = purpose == Purpose::Watch ? QT_TRANSLATE_NOOP("ComputerWatch", "観戦 (%1 対 %2)")
                                                      : QT_TRANSLATE_NOOP("ComputerWatch", "デモ (%1 対 %2)");
    const QString title = QCoreApplication::translate("ComputerWatch", titleText)
                              .arg(ComputerStrengthName(request.strengths[0]), ComputerStrengthName(request.strengths[1]));
    // A replay handed over by another start of the game meanwhile is being watched: it
    // stays, and this match is in the list.
    if (reach_.watch.Watching())
        return false;
    QString error;
    // This fails if the text is empty or if Start refuses it; both cases fall through to the
    // message below.
    if (!text.empty() && reach_.watch.Start(text, title, error, title)) {
        reach_.watch.SetSpeed(choice.speed);
        return true;
    }
    // A demo fails without a word; the caller only learns that it is not shown.
    if (purpose == Purpose::Demo)
        return false;
    // Start may have left its own reason in error; otherwise a general one is shown.
    if (error.isEmpty())
        error = QCoreApplication::translate("ComputerWatch", "観戦の対戦を作れませんでした。");
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle), error, QMessageBox::Ok,
                    &reach_.window);
    box.setObjectName(QStringLiteral("computerMatchRefused"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    reach_.window.activateWindow();
    return false;
}

std::optional<MatchRecorder::Replay> ComputerWatch::PlayThrough(ComputerMatchRequest request, Purpose purpose)
{
    // Set before the worker starts and cleared only after the wait, so Playing() is true through
    // all the event processing of the nested loop.
    playing_ = true;
    std::atomic<bool> cancelled{false};
    request.cancelled = &cancelled;
    const MatchRecorder::Describe describe = [] { return ReplayKeeper::Describe(0); };
    std::future<MatchRecorder::Replay> played = std::async(
        std::launch::async, [&request, &describe] { return PlayComputerMatch(request, describe); });
    constexpr auto kQuick = std::chrono::milliseconds(50);
    // A match done within 50 ms shows no wait cursor or caption at all.
    if (played.wait_for(kQuick) != std::future_status::ready) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString caption = reach_.window.windowTitle();
        const QString preparing =
            QString::fromUtf8(kApplicationTitle) +
            QCoreApplication::translate("ComputerWatch", purpose == Purpose::Watch
                                                             ? QT_TRANSLATE_NOOP("ComputerWatch", " - 観戦 (準備中… Esc で中止)")
                                                             : QT_TRANSLATE_NOOP("ComputerWatch", " - デモ (準備中…)"));
        reach_.window.setWindowTitle(preparing);
        QEventLoop waiting;
        QTimer poll;
        // The future gives no signal, so the loop checks it every 20 ms and quits once the worker
        // is done.
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &waiting, [&played, &waiting] {
            if (played.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                waiting.quit();
        });
        poll.start();
        // The player's input waits meanwhile, but Esc (for a demo, any key or click) stops
        // the preparing.
        InputWhilePreparing input(cancelled, purpose == Purpose::Demo);
        waiting.exec();
        QApplication::restoreOverrideCursor();
        // Unless something else has given the window a caption meanwhile.
        if (reach_.window.windowTitle() == preparing)
            reach_.window.setWindowTitle(caption);
    }
    playing_ = false;
    // Reached even when cancelled: the worker is always waited for, and its replay is thrown away
    // below.
    MatchRecorder::Replay replay = played.get();
    if (cancelled)
        return std::nullopt;
    return replay;
}
