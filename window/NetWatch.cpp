#include "window/NetWatch.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "window/ReplayKeeper.h"
#include "window/TfrmMain.h"

namespace {

QString Text(const char* text) { return QCoreApplication::translate("NetWatch", text); }

constexpr int kPumpEveryMs = 4;

}  // namespace

QString WatchersLine(const std::string& watchCode, std::size_t watchers)
{
    if (watchCode.empty())
        return {};
    const QString code = Text(QT_TRANSLATE_NOOP("NetWatch", "観戦コード %1")).arg(QString::fromStdString(watchCode));
    if (watchers == 0)
        return code;
    return code + Text(QT_TRANSLATE_NOOP("NetWatch", " — %1 人が観戦中")).arg(watchers);
}

NetWatch::NetWatch(TfrmMain& window) : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("netWatch"));
    timer_ = new QTimer(this);
    timer_->setInterval(kPumpEveryMs);
    connect(timer_, &QTimer::timeout, this, [this] { Pump(); });
    clock_.start();
}

NetWatch::~NetWatch() = default;

NetWatch& NetWatch::Of(TfrmMain& window)
{
    if (auto* found = window.findChild<NetWatch*>(QStringLiteral("netWatch"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new NetWatch(window);
}

bool NetWatch::Begin(const NetRequest& request)
{
    if (session_)
        return false;
    request_ = request;
    net::TransportOptions options;
    options.game = net::ThisGameVersion();
    options.code = request.code;
    options.watching = true;
    std::string error;
    std::unique_ptr<net::Transport> transport = net::Transport::Join(request.address, request.port, options, error);
    if (!transport) {
        Stop(Text(QT_TRANSLATE_NOOP("NetWatch", "観戦を始められません: %1")).arg(QString::fromStdString(error)));
        return false;
    }
    session_ = std::make_unique<net::WatchSession>(std::move(transport));
    keptMatch_ = 0;
    lastMessage_.clear();
    Hold(true);
    window_.installEventFilter(this);
    timer_->start();
    return true;
}

void NetWatch::Pump()
{
    if (!session_)
        return;
    MainForm& form = window_.Form();
    const std::uint32_t before = session_->matchNumber();
    session_->Update(
        Now(), [&form](const MatchEvents& events, const net::MatchState& state) { form.PresentFrom(events, state.match); },
        [&form](const net::MatchState& state) { form.RedrawFrom(state.match); });
    if (session_->matchNumber() != before)
        window_.ArrangeControls(2);
    KeepReplays();
    if (session_->status() != net::WatchStatus::Connecting && session_->status() != net::WatchStatus::Watching)
        Stop(StatusMessage());
}

QString NetWatch::StatusMessage() const
{
    switch (session_->status()) {
    case net::WatchStatus::Connecting:
    case net::WatchStatus::Watching: return {};
    case net::WatchStatus::Refused:
        return session_->refuseReason() == net::RefuseReason::Busy
                   ? Text(QT_TRANSLATE_NOOP("NetWatch", "観戦できる人数がいっぱいです。"))
                   : Text(QT_TRANSLATE_NOOP("NetWatch", "観戦を断られました。観戦コードとゲームのバージョンを確かめてください。"));
    case net::WatchStatus::NoAnswer:
        return Text(QT_TRANSLATE_NOOP("NetWatch", "%1:%2 から応答がありません。アドレスとポート、ホストが待っているかを確かめてください。"))
            .arg(QString::fromStdString(request_.address))
            .arg(request_.port);
    case net::WatchStatus::Lost: return Text(QT_TRANSLATE_NOOP("NetWatch", "ホストとの接続が切れました。観戦を終わります。"));
    case net::WatchStatus::BadHost: return Text(QT_TRANSLATE_NOOP("NetWatch", "ホストから正しくないデータが届いたので、観戦を終わります。"));
    }
    return {};
}

// Each match is kept once: as soon as it is over, or when the watching stops.
void NetWatch::KeepReplays()
{
    for (net::NetReplay& replay : session_->TakeFinishedReplays(ReplayKeeper::Describe(0)))
        window_.Replays().Keep(MatchRecorder::Replay{replay.header, replay.text});
    if (session_->MatchOver())
        KeepCurrent();
}

void NetWatch::KeepCurrent()
{
    if (!session_ || session_->matchNumber() == 0 || keptMatch_ == session_->matchNumber())
        return;
    if (std::optional<net::NetReplay> replay = session_->Replay(ReplayKeeper::Describe(0))) {
        keptMatch_ = session_->matchNumber();
        window_.Replays().Keep(MatchRecorder::Replay{replay->header, replay->text});
    }
}

void NetWatch::Leave()
{
    if (!session_)
        return;
    session_->transport().Disconnect();
    Stop(QString());
}

void NetWatch::Stop(const QString& message)
{
    timer_->stop();
    window_.removeEventFilter(this);
    if (session_) {
        KeepReplays();
        KeepCurrent();
        session_.reset();
        Hold(false);
    }
    if (message.isEmpty())
        return;
    lastMessage_ = message;
    auto* box = new QMessageBox(QMessageBox::Warning, Text(QT_TRANSLATE_NOOP("NetWatch", "観戦")), message, QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("netMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool NetWatch::eventFilter(QObject* watched, QEvent* event)
{
    // The window closing keeps what was watched while the window still has its keeper.
    if (watched == &window_ && session_ && event->type() == QEvent::Close)
        Leave();
    if (watched == &window_ && session_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_F2) {
            Leave();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// While watching, the window's own game is idle and nothing starts another; the
// caption says what is watched. Afterwards the window is as it was.
void NetWatch::Hold(bool held)
{
    if (held) {
        window_.Form().AbandonMatch();
        window_.SetWatchingNetMatch(true);
        window_.ArrangeControls(2);
        window_.setWindowTitle(QString::fromUtf8(kApplicationTitle) + Text(QT_TRANSLATE_NOOP("NetWatch", " - 観戦")));
    } else {
        window_.ArrangeControls(window_.Records().options.Players == 1 ? 1 : 2);
        window_.SetWatchingNetMatch(false);
    }
}
