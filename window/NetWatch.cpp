/*
 * Lets the main window watch a net match played on other machines. Begin either connects at once
 * or starts a HostSearch at the lobby. A 4 ms timer then drives Pump, which first waits for the
 * lobby's answer, then updates the WatchSession onto the window's boards, keeps replays, and ends
 * on any status other than Connecting or Watching. Stop is the one way out of watching: it halts
 * the timer, drops the event filter, keeps what was watched, gives the window back and shows any
 * message. The watcher is a child of the window, found again by its object name.
 */
#include "window/NetWatch.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "routes/HostRoutes.h"
#include "window/ReplayKeeper.h"
#include "window/TfrmMain.h"

namespace {

QString Text(const char* text) { return QCoreApplication::translate("NetWatch", text); }

constexpr int kPumpEveryMs = 4;

}  // namespace

// An empty code gives an empty line. Zero watchers give the code alone. Any other count appends
// the number of watchers to the code part.
QString WatchersLine(const std::string& watchCode, std::size_t watchers)
{
    if (watchCode.empty())
        return {};
    const QString code = Text(QT_TRANSLATE_NOOP("NetWatch", "観戦コード %1")).arg(QString::fromStdString(watchCode));
    if (watchers == 0)
        return code;
    return code + Text(QT_TRANSLATE_NOOP("NetWatch", " — %1 人が観戦中")).arg(watchers);
}

// The window is the parent, so the watcher is deleted with it. The clock starts here, so Now
// counts milliseconds from construction and is the time handed to the session.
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
    // The object name set in the constructor is how an existing watcher is found. Because of this,
    // each window gets at most one watcher.
    if (auto* found = window.findChild<NetWatch*>(QStringLiteral("netWatch"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new NetWatch(window);
}

bool NetWatch::Begin(const NetRequest& request)
{
    // A second Begin while one is running is refused without a message.
    if (Active())
        return false;
    request_ = request;
    // These are cleared per watch, so nothing from an earlier watch (a kept match number, a route,
    // a told message) carries over.
    keptMatch_ = 0;
    lastMessage_.clear();
    foundRoute_.clear();
    routeTold_ = false;
    if (request_.byCode)
        return BeginFinding();
    // A direct join has no port opened by the lobby, so 0 is passed as the local port.
    return Connect(0);
}

// The lobby's answer may take a few seconds (longer when several watchers arrive at
// once): it is awaited in a thread of its own, and the connection starts once it is
// there (Pump).
bool NetWatch::BeginFinding()
{
    // A lobby that is not endpoint text is reported through the same text as a lobby failure of
    // kind NoLobby.
    if (!net::rendezvous::IsEndpointText(request_.lobby)) {
        net::GuestRoute none;
        none.failure = net::rendezvous::GuestRendezvous::Failure::NoLobby;
        Stop(LobbyFailureText(none, request_.lobby, true));
        return false;
    }
    // The window is held and the filter installed before the answer comes, so Esc or F2 can
    // already abandon the search. The timer lets Pump poll for the answer.
    finding_ = std::make_unique<net::HostSearch>(request_.lobby, request_.code);
    Hold(true);
    window_.setWindowTitle(QString::fromUtf8(kApplicationTitle) + Text(QT_TRANSLATE_NOOP("NetWatch", " - 観戦")) +
                           Text(QT_TRANSLATE_NOOP("NetWatch", " — ロビーで観戦コードのホストを探しています…")));
    window_.installEventFilter(this);
    timer_->start();
    return true;
}

// The lobby's answer, once there: the connection then goes where it says, from the
// port the way was opened from. False while it is awaited or when it found nothing.
bool NetWatch::TakeFoundHost()
{
    // Take is empty while the answer is still awaited. finding_ stays, so the next Pump asks
    // again.
    const std::optional<net::GuestRoute> found = finding_->Take();
    if (!found)
        return false;
    // The search is dropped before connecting, so that after this point Active reflects the
    // session alone.
    finding_.reset();
    if (!found->found) {
        Stop(LobbyFailureText(*found, request_.lobby, true));
        return false;
    }
    const std::string target = net::rendezvous::ToString(found->connectTo);
    request_.address = target.substr(0, target.find(':'));
    request_.port = found->connectTo.port;
    foundRoute_ = net::rendezvous::RouteName(found->route);
    return Connect(found->localPort);
}

bool NetWatch::Connect(std::uint16_t localPort)
{
    net::TransportOptions options;
    options.game = net::ThisGameVersion();
    options.code = request_.code;
    options.watching = true;
    options.localPort = localPort;
    std::string error;
    std::unique_ptr<net::Transport> transport = net::Transport::Join(request_.address, request_.port, options, error);
    if (!transport) {
        Stop(Text(QT_TRANSLATE_NOOP("NetWatch", "観戦を始められません: %1")).arg(QString::fromStdString(error)));
        return false;
    }
    // The session takes ownership of the transport. Stop is the only place that resets it.
    session_ = std::make_unique<net::WatchSession>(std::move(transport));
    Hold(true);
    window_.installEventFilter(this);
    timer_->start();
    return true;
}

// One line on standard error for a start from the command line, as a player's: how
// the host was reached and its address as this machine sees it.
void NetWatch::TellRoute()
{
    // The flag is set even when nothing is written, so the route is checked only once per watch.
    routeTold_ = true;
    const net::rendezvous::Endpoint peer = net::ConnectedPeer(session_->transport());
    if (request_.tellRoute)
        WriteRouteLine(JoinedRoute(foundRoute_, peer), peer);
}

void NetWatch::Pump()
{
    // While the search is pending, or after it failed (Stop has already run), Pump does nothing
    // more.
    if (finding_ && !TakeFoundHost())
        return;
    if (!session_)
        return;
    MainForm& form = window_.Form();
    // The match number is read before the update. A change means a new match began, so the two
    // boards are laid out again.
    const std::uint32_t before = session_->matchNumber();
    // The session calls back either with a tick's events and state, or with a state alone. Both
    // draw on the window's form.
    session_->Update(
        Now(), [&form](const MatchEvents& events, const net::MatchState& state) { form.PresentFrom(events, state.match); },
        [&form](const net::MatchState& state) { form.RedrawFrom(state.match); });
    if (session_->matchNumber() != before)
        window_.ArrangeControls(2);
    if (!routeTold_ && session_->status() == net::WatchStatus::Watching)
        TellRoute();
    // Replays are kept before the status check, so a match that ended in this very update is kept
    // even when the session then ends.
    KeepReplays();
    // Every other status ends the watch, with the message StatusMessage gives for it.
    if (session_->status() != net::WatchStatus::Connecting && session_->status() != net::WatchStatus::Watching)
        Stop(StatusMessage());
}

QString NetWatch::StatusMessage() const
{
    switch (session_->status()) {
    case net::WatchStatus::Connecting:
    case net::WatchStatus::Watching: return {};
    case net::WatchStatus::Refused:
        // A refusal for being busy gets its own text. Any other refusal reason gets the general
        // one.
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
    // Finished replays are taken out of the session, so each one is handed over once.
    for (net::NetReplay& replay : session_->TakeFinishedReplays(ReplayKeeper::Describe(0)))
        window_.Replays().Keep(MatchRecorder::Replay{replay.header, replay.text});
    // The current match is kept as soon as it is over. keptMatch_ stops later pumps from keeping
    // it again.
    if (session_->MatchOver())
        KeepCurrent();
}

void NetWatch::KeepCurrent()
{
    // Match number 0 means no match has begun. Equal to keptMatch_ means this match was already
    // kept.
    if (!session_ || session_->matchNumber() == 0 || keptMatch_ == session_->matchNumber())
        return;
    if (std::optional<net::NetReplay> replay = session_->Replay(ReplayKeeper::Describe(0))) {
        // keptMatch_ is set only when the session gave a replay, so a later call tries again.
        keptMatch_ = session_->matchNumber();
        window_.Replays().Keep(MatchRecorder::Replay{replay->header, replay->text});
    }
}

void NetWatch::Leave()
{
    // During the search, dropping finding_ abandons the wait. The empty message lets Stop give the
    // window back silently.
    if (finding_) {
        finding_.reset();
        Stop(QString());
        return;
    }
    if (!session_)
        return;
    // The host is told before the session is dropped in Stop.
    session_->transport().Disconnect();
    Stop(QString());
}

void NetWatch::Stop(const QString& message)
{
    // The timer stops first so that no Pump runs meanwhile. Replays are kept before the session is
    // reset, since they are read from it.
    timer_->stop();
    window_.removeEventFilter(this);
    if (session_) {
        KeepReplays();
        KeepCurrent();
        session_.reset();
    }
    // Only a held window is given back. This covers a Stop that comes before anything was held.
    if (held_)
        Hold(false);
    if (message.isEmpty())
        return;
    lastMessage_ = message;
    // The box is non-modal and deletes itself when closed. Plain text keeps the message from being
    // read as markup.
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
    if (watched == &window_ && Active() && event->type() == QEvent::Close)
        Leave();
    // Esc and F2 are consumed (true), so the window does not act on them as well. All other keys
    // pass through.
    if (watched == &window_ && Active() && event->type() == QEvent::KeyPress) {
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
    // Holding abandons the window's own match and shows two boards. Releasing shows one board when
    // the options have one player, otherwise two.
    held_ = held;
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
