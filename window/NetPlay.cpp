#include "window/NetPlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string_view>

#include <QCoreApplication>
#include <QHostAddress>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

#include "opponent/Strength.h"
#include "routes/HostRoutes.h"
#include "rules/TickInput.h"
#include "shell/DeviceInput.h"
#include "shell/MainForm.h"
#include "window/NetWatch.h"
#include "window/ReplayKeeper.h"

namespace {

QString Text(const char* text) { return QCoreApplication::translate("NetPlay", text); }

// The route a connection took, in the player's words (standard error names it by its
// English name, as the manual page does).
QString RouteWords(const std::string& route)
{
    static constexpr std::array<std::pair<std::string_view, const char*>, 5> kWords{{
        {"local", QT_TRANSLATE_NOOP("NetPlay", "同じネットワーク")},
        {"direct", QT_TRANSLATE_NOOP("NetPlay", "直接")},
        {"mapped", QT_TRANSLATE_NOOP("NetPlay", "ルーターのポート経由")},
        {"punched", QT_TRANSLATE_NOOP("NetPlay", "ロビーの紹介で直接")},
        {"relayed", QT_TRANSLATE_NOOP("NetPlay", "ロビーの中継")},
    }};
    for (const auto& [name, words] : kWords)
        if (route == name)
            return Text(words);
    return QString::fromStdString(route);
}

constexpr int kPumpEveryMs = 4;
constexpr net::Milliseconds kNextMatchAfterMs = 2000;
constexpr int kLingerMs = 1000;

net::TransportOptions OptionsFor(const NetRequest& request)
{
    net::TransportOptions options;
    options.game = net::ThisGameVersion();
    options.code = request.code;
    options.watchCode = request.host ? request.watchCode : std::string();
    return options;
}

QString RefusalText(net::RefuseReason reason)
{
    switch (reason) {
    case net::RefuseReason::WrongCode: return Text(QT_TRANSLATE_NOOP("NetPlay", "対戦コードがちがいます。"));
    case net::RefuseReason::WrongVersion: return Text(QT_TRANSLATE_NOOP("NetPlay", "ゲームのバージョンがちがいます。同じバージョンどうしで対戦してください。"));
    case net::RefuseReason::Busy: return Text(QT_TRANSLATE_NOOP("NetPlay", "ホストはほかの人と対戦中です。"));
    case net::RefuseReason::TooManyTries: return Text(QT_TRANSLATE_NOOP("NetPlay", "対戦コードのまちがいが続いたので、しばらく参加できません。"));
    }
    return {};
}

// Said after the end of a match only when its replay was kept (the English text
// begins with the space between two sentences).
QString ReplayKeptText(bool kept) { return kept ? Text(QT_TRANSLATE_NOOP("NetPlay", "リプレイは保存しました。")) : QString(); }

QString RulesText(const net::MatchSettings& settings)
{
    return Text(QT_TRANSLATE_NOOP("NetPlay", "ルール: %1%2 攻撃 %3/%4 おもり %5/%6 速さ %7/%8"))
        .arg(settings.eraseMode == 0 ? Text(QT_TRANSLATE_NOOP("NetPlay", "オリジナル")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ぽよぽよ")))
        .arg(settings.isSousai ? Text(QT_TRANSLATE_NOOP("NetPlay", " 相殺あり")) : QString())
        .arg(settings.attack1P)
        .arg(settings.attack2P)
        .arg(settings.itemInterval1P)
        .arg(settings.itemInterval2P)
        .arg(settings.fallSpeed1P)
        .arg(settings.fallSpeed2P);
}

}  // namespace

bool ReadHostAndPort(const QString& text, std::string& host, std::uint16_t& port, QString& error)
{
    const QString trimmed = text.trimmed();
    QString name = trimmed;
    port = kDefaultNetPort;
    if (const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        name = trimmed.left(colon);
        bool isNumber = false;
        const uint value = trimmed.mid(colon + 1).toUInt(&isNumber);
        if (!isNumber || value < 1 || value > 65535) {
            error = Text(QT_TRANSLATE_NOOP("NetPlay", "ポートは 1 から 65535 までの数で指定してください: %1")).arg(trimmed.mid(colon + 1).left(16));
            return false;
        }
        port = static_cast<std::uint16_t>(value);
    }
    // ENet carries IPv4 only: an IPv6 address ("[::1]:24716", "fe80::1") is told as
    // such rather than as a wrong host name.
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.count(QLatin1Char(':')) > 1) {
        error = Text(QT_TRANSLATE_NOOP("NetPlay", "IPv6 のアドレスには対応していません。IPv4 のアドレスかホスト名を指定してください: %1")).arg(trimmed.left(48));
        return false;
    }
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9.-]{1,253}$"));
    if (!hostName.match(name).hasMatch()) {
        error = Text(QT_TRANSLATE_NOOP("NetPlay", "ホストの名前かアドレスが正しくありません: %1")).arg(name.left(32));
        return false;
    }
    host = name.toStdString();
    return true;
}

bool CheckMatchCode(const QString& code, QString& error)
{
    // Dashes may group the letters as the code is shown (XXXX-XXXX); they do not count.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]+(-[A-Za-z0-9]+)*$"));
    const qsizetype letters = code.size() - code.count(QLatin1Char('-'));
    if (valid.match(code).hasMatch() && letters <= 32)
        return true;
    error = Text(QT_TRANSLATE_NOOP("NetPlay", "対戦コードは 1 から 32 文字の英数字で指定してください。"));
    return false;
}

std::string RandomMatchCode()
{
    // 32 letters and digits without look-alikes (no I, O, 0, 1): 40 bits in 8 of them.
    static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static_assert(sizeof kLetters - 1 == 32);
    std::random_device device;
    std::string code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += '-';
        code += kLetters[device() % (sizeof kLetters - 1)];
    }
    return code;
}

QString LobbyFailureText(const net::GuestRoute& found, const std::string& lobby, bool watching)
{
    using Failure = net::rendezvous::GuestRendezvous::Failure;
    using Reason = net::rendezvous::RefuseReason;
    if (!found.error.empty())
        return (watching ? Text(QT_TRANSLATE_NOOP("NetPlay", "観戦を始められません: %1"))
                         : Text(QT_TRANSLATE_NOOP("NetPlay", "ネット対戦を始められません: %1")))
            .arg(QString::fromStdString(found.error));
    switch (found.failure) {
    case Failure::None:
        return {};
    case Failure::NoLobby:
        return Text(QT_TRANSLATE_NOOP("NetPlay", "ロビー %1 から返事がありません。")).arg(QString::fromStdString(lobby));
    case Failure::NotFound:
        return watching ? Text(QT_TRANSLATE_NOOP("NetPlay", "ロビーにこの観戦コードのホストがいません。"))
                        : Text(QT_TRANSLATE_NOOP("NetPlay", "ロビーにこの対戦コードのホストがいません。"));
    case Failure::Refused:
        if (found.refused == Reason::HostBusy)
            return watching ? Text(QT_TRANSLATE_NOOP("NetPlay", "ロビーの中継がふさがっています。少し待ってからやり直してください。"))
                            : RefusalText(net::RefuseReason::Busy);
        return Text(QT_TRANSLATE_NOOP("NetPlay", "ロビーが混み合っています。少し待ってからやり直してください。"));
    case Failure::NoRelay:
        return Text(QT_TRANSLATE_NOOP("NetPlay", "ホストまでの道を開けませんでした。ロビーの中継も応答しません。"));
    }
    return {};
}

QStringList ThisMachinesAddresses()
{
    QStringList addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            addresses << address.toString();
    if (addresses.isEmpty())
        addresses << QStringLiteral("127.0.0.1");
    return addresses;
}

NetPlay::NetPlay(Reach reach) : QObject(&reach.window), reach_(std::move(reach))
{
    timer_ = new QTimer(this);
    timer_->setInterval(kPumpEveryMs);
    connect(timer_, &QTimer::timeout, this, [this] { Pump(); });
    clock_.start();
}

NetPlay::~NetPlay() = default;

bool NetPlay::Begin(const NetRequest& request)
{
    if (Active())
        return false;
    request_ = request;
    guestRoute_.clear();
    route_.clear();
    if (request_.host && request_.code.empty())
        request_.code = RandomMatchCode();
    while (request_.host && (request_.watchCode.empty() || net::NormalMatchCode(request_.watchCode) == net::NormalMatchCode(request_.code)))
        request_.watchCode = RandomMatchCode();
    if (!request_.host && request_.byCode)
        return BeginFinding();
    return Connect(OptionsFor(request_));
}

// The lobby's answer may take a few seconds: it is awaited in a thread of its own while
// the window goes on, and the connection starts once it is there (Pump).
bool NetPlay::BeginFinding()
{
    if (!net::rendezvous::IsEndpointText(request_.lobby)) {
        Tell(Text(QT_TRANSLATE_NOOP("NetPlay", "ロビー %1 から返事がありません。")).arg(QString::fromStdString(request_.lobby)));
        return false;
    }
    finding_ = std::make_unique<net::HostSearch>(request_.lobby, request_.code);
    lastMessage_.clear();
    HoldWindow(true);
    timer_->start();
    ShowStatus();
    return true;
}

bool NetPlay::Connect(net::TransportOptions options)
{
    std::string error;
    std::unique_ptr<net::Transport> transport =
        request_.host ? net::Transport::Host("", request_.port, options, error)
                      : net::Transport::Join(request_.address, request_.port, options, error);
    if (!transport) {
        Tell(Text(QT_TRANSLATE_NOOP("NetPlay", "ネット対戦を始められません: %1")).arg(QString::fromStdString(error)));
        return false;
    }
    // A lobby given by name is looked up here, as a host to join is.
    const auto lobby = request_.host && !request_.lobby.empty()
                           ? net::rendezvous::ResolveEndpoint(request_.lobby, net::rendezvous::kDefaultLobbyPort)
                           : std::nullopt;
    if (request_.host && !request_.lobby.empty() && !lobby)
        Tell(Text(QT_TRANSLATE_NOOP("NetPlay", "ロビー %1 から返事がありません。")).arg(QString::fromStdString(request_.lobby)));
    if (request_.host && (request_.routes || lobby)) {
        net::HostRoutesOptions routes;
        routes.name = QSysInfo::machineHostName().toStdString();
        routes.code = request_.code;
        routes.watchCode = request_.watchCode;
        routes.maxWatchers = options.maxWatchers;
        routes.lobby = lobby;
        routes.announce = routes.mapPort = request_.routes;
        routes_ = std::make_unique<net::HostRoutes>(*transport, routes);
    }
    wins_ = {};
    const net::Wins* wins = &wins_;
    peer_ = std::make_unique<Peer>(std::move(transport), request_.host, [wins](const net::MatchSettings& settings) {
        return net::MakeMatch(settings, *wins);
    });
    matchesSeen_ = 0;
    keptMatch_ = 0;
    startSent_ = false;
    endHandled_ = true;
    joined_ = false;
    notice_.clear();
    lastMessage_.clear();
    HoldWindow(true);
    timer_->start();
    ShowStatus();
    return true;
}

bool NetPlay::Playing() const
{
    const auto* session = peer_ ? peer_->session() : nullptr;
    return session && !endHandled_ && session->status() == net::SessionStatus::Running;
}

std::uint16_t NetPlay::Port() const { return peer_ ? peer_->transport().port() : 0; }

bool NetPlay::CanStartNow() const
{
    if (!peer_ || !request_.host || !joined_ || startSent_)
        return false;
    const auto* session = peer_->session();
    if (!session)
        return true;
    // The next match only when this one is over on both machines, and both have gone on
    // a few ticks past its end: a machine learns of the end at most the session's window
    // of ticks late (a guess that turned out wrong), and the result shows there as long.
    const net::MatchState& end = session->confirmedState();
    const std::uint32_t resultShown = end.ticksPlayed + net::SessionConfig{}.window + 1;
    return end.ended && session->peerHolds() >= end.ticksPlayed && session->confirmedTicks() >= resultShown;
}

std::optional<NetPhase> NetPlay::Phase() const
{
    if (!peer_)  // a guest asking the lobby where the host is waits as a host does
        return finding_ ? std::optional<NetPhase>(NetPhase::Waiting) : std::nullopt;
    if (!joined_)
        return NetPhase::Waiting;
    if (Playing())
        return peer_->session()->pausing() ? NetPhase::Paused : NetPhase::Playing;
    return CanStartNow() ? NetPhase::CanStart : NetPhase::BetweenMatches;
}

void NetPlay::StartPressed()
{
    if (!CanStartNow())
        return;
    const GameRecords& records = reach_.records;
    const GameManager& game = reach_.form.Game();
    std::random_device device;
    const net::MatchSettings settings = net::SettingsFrom(
        records.options, game.board1P.pair.twoPlayerSpeed, game.board2P.pair.twoPlayerSpeed, request_.tickMs,
        static_cast<std::uint32_t>(device()));
    startSent_ = peer_->StartMatch(settings, Now());
    ShowStatus();
}

void NetPlay::PausePressed()
{
    auto* session = peer_ ? peer_->session() : nullptr;
    if (!session || !Playing())
        return;
    if (session->pausing())
        session->RequestResume(Now());
    else
        session->RequestPause();
}

void NetPlay::Leave()
{
    if (finding_) {
        finding_.reset();
        Stop(QString());
        return;
    }
    if (!peer_)
        return;
    if (auto* session = peer_->session()) {
        KeepReplay(*session);
        session->Leave();
        for (const net::Packet& packet : session->TakeOutgoing())
            peer_->transport().Send(packet);
    }
    peer_->transport().Disconnect();
    Stop(QString());
}

void NetPlay::FallSilentForTest() { timer_->stop(); }

std::uint8_t NetPlay::LocalSlots()
{
    const auto* session = peer_->session();
    if (computer_ && session)
        return computer_->KeysFor(session->state().match, net::MatchOptions(*peer_->settings()));
    // Both key sets and the joysticks drive this machine's board, as in a one-player game.
    const TickInput read = ReadDevices(InputNeeds{true, TickInput::kAllSlots}, reach_.keyboard, reach_.joysticks,
                                       reach_.records.keys);
    const std::uint16_t keys = read.requested;
    return static_cast<std::uint8_t>((keys | keys >> kActionsPerPlayer) & net::kPlayerSlotBits);
}

void NetPlay::Pump()
{
    if (finding_ && !TakeFoundHost())
        return;
    if (!peer_)
        return;
    if (routes_)
        routes_->Service(Now(), !joined_);
    peer_->Update(
        Now(), [this](std::uint32_t) { return LocalSlots(); },
        [this](const MatchEvents& events) {
            if (const auto* session = peer_->session())
                reach_.form.PresentFrom(events, session->state().match);
        });
    if (peer_->matchesBegun() != matchesSeen_) {
        matchesSeen_ = peer_->matchesBegun();
        MatchBegun();
    }
    if (const auto* session = peer_->session(); session && request_.host && peer_->settings())
        watchFeed_.Update(peer_->transport(), net::FedFrom(*session, matchesSeen_, *peer_->settings(), winsAtStart_), Now());
    if (auto* session = peer_->session()) {
        if (session->TakeRedraw())
            reach_.form.RedrawFrom(session->state().match);
        switch (session->status()) {
        case net::SessionStatus::Running: break;
        case net::SessionStatus::Desynced:
            Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "二人のゲームが %1 ティック目で食い違いました。対戦を中止します。"))
                     .arg(session->desyncTick().value_or(0)) + ReplayKeptText(KeepReplay(*session)));
            return;
        case net::SessionStatus::Lost:
            Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "接続が切れました。対戦は勝敗なしで終わりです。")) + ReplayKeptText(KeepReplay(*session)));
            return;
        case net::SessionStatus::PeerLeft:
            Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "相手が切断しました。")) + ReplayKeptText(KeepReplay(*session)));
            return;
        }
        HandleEnd(*session);
    }
    // After the match's own end (a desync is told as one, not as the disconnection that
    // follows it on the other machine).
    HandleNotices();
    if (!peer_)
        return;
    // A host whose board the computer plays starts each match by itself, the first at
    // once, the next ones after a moment for the result to be seen.
    const bool resultSeen = !peer_->session() || Now() - endedAt_ >= kNextMatchAfterMs;
    if (request_.host && request_.computerLevel > 0 && joined_ && resultSeen)
        StartPressed();
    ShowStatus();
}

void NetPlay::HandleNotices()
{
    using Kind = net::TransportEvent::Kind;
    for (const net::TransportEvent& notice : peer_->TakeNotices()) {
        switch (notice.kind) {
        case Kind::Joined:
            joined_ = true;
            TellRoute();
            notice_ = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "F2 で対戦を始めます。")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ホストの開始を待っています。"));
            break;
        case Kind::Refused: Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "参加を断られました: %1")).arg(RefusalText(notice.reason))); return;
        case Kind::RefusedGuest:
            // Told on the status line, however often someone knocks: the host goes on
            // waiting for its friend without a box to close.
            notice_ = Text(QT_TRANSLATE_NOOP("NetPlay", "参加を断りました: %1")).arg(RefusalText(notice.reason));
            break;
        case Kind::Disconnected:
            // Without a match begun there is no match to end.
            if (auto* session = peer_->session())
                Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "接続が切れました。対戦は勝敗なしで終わりです。")) + ReplayKeptText(KeepReplay(*session)));
            else
                Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "相手との接続が切れました。")));
            return;
        case Kind::NoAnswer:
            Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "%1:%2 から応答がありません。アドレスとポート、ホストが待っているかを確かめてください。"))
                     .arg(QString::fromStdString(request_.address))
                     .arg(request_.port));
            return;
        case Kind::TooManyBadPackets:
            if (auto* session = peer_->session())
                KeepReplay(*session);
            Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "相手から壊れたデータが続いたので切断しました。")));
            return;
        case Kind::Received: break;
        }
    }
}

// The lobby's answer, once there: the connection then goes where it says, from the
// port the way was opened from. False while it is awaited or when it found nothing.
bool NetPlay::TakeFoundHost()
{
    const std::optional<net::GuestRoute> found = finding_->Take();
    if (!found) {
        ShowStatus();
        return false;
    }
    finding_.reset();
    if (!found->found) {
        Stop(LobbyFailureText(*found, request_.lobby, false));
        return false;
    }
    const std::string target = net::rendezvous::ToString(found->connectTo);
    request_.address = target.substr(0, target.find(':'));
    request_.port = found->connectTo.port;
    guestRoute_ = net::rendezvous::RouteName(found->route);
    net::TransportOptions options = OptionsFor(request_);
    options.localPort = found->localPort;
    if (!Connect(options)) {
        Stop(QString());
        return false;
    }
    return true;
}

std::string JoinedRoute(const std::string& found, const net::rendezvous::Endpoint& host)
{
    if (!found.empty())
        return found;
    return net::IsPrivateAddress(host.address) ? "local" : "direct";
}

void WriteRouteLine(const std::string& route, const net::rendezvous::Endpoint& peer)
{
    std::fprintf(stderr, "vozerore2: route %s, peer %s\n", route.c_str(), net::rendezvous::ToString(peer).c_str());
}

// One line on standard error for a start from the command line: how the peer was
// reached and its address as this machine sees it.
void NetPlay::TellRoute()
{
    const net::rendezvous::Endpoint peer = net::ConnectedPeer(peer_->transport());
    route_ = routes_ ? net::rendezvous::RouteName(routes_->RouteOf(peer)) : JoinedRoute(guestRoute_, peer);
    if (request_.tellRoute)
        WriteRouteLine(route_, peer);
}

void NetPlay::MatchBegun()
{
    startSent_ = false;
    endHandled_ = false;
    winsAtStart_ = wins_;
    const int side = request_.host ? 0 : 1;
    if (request_.computerLevel > 0)
        computer_.emplace(side, opponent::Strength::ForLevel(request_.computerLevel));
    const QString board = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "あなたは左の盤です。"))
                                        : Text(QT_TRANSLATE_NOOP("NetPlay", "あなたは右の盤です。"));
    notice_ = peer_->settings() ? board + QLatin1Char(' ') + RulesText(*peer_->settings()) : board;
    reach_.form.View().ArrangeControls(2);
    reach_.form.RedrawFrom(peer_->session()->state().match);
}

void NetPlay::HandleEnd(const net::RollbackSession<net::MatchGame>& session)
{
    if (endHandled_ || !session.confirmedState().ended)
        return;
    endHandled_ = true;
    endedAt_ = Now();
    const GameManager& end = session.confirmedState().match;
    wins_ = {end.board1P.wins, end.board2P.wins};
    KeepReplay(session);
    notice_ = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "F2 で次の対戦を始めます。")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ホストの開始を待っています。"));
}

bool NetPlay::KeepReplay(const net::RollbackSession<net::MatchGame>& session)
{
    if (matchesSeen_ != 0 && keptMatch_ == matchesSeen_)
        return true;  // kept when it ended
    // A match that ended before its first confirmed tick has nothing to replay.
    if (!peer_ || !peer_->settings() || session.confirmedTicks() == 0)
        return false;
    // A match cut short (a lost connection, a goodbye) ends at its last checkpoint,
    // where the other side's replay ends too; a decided one, or one whose two sides
    // went apart, at its last confirmed tick.
    const bool cutShort = !session.confirmedState().ended && session.status() != net::SessionStatus::Desynced;
    if (cutShort && session.checkpointTicks() == 0)
        return false;
    keptMatch_ = matchesSeen_;
    // Each machine keeps the match from its own side: the host played the left board.
    ReplayHeader header = ReplayKeeper::Describe(0);
    header.netSide = request_.host ? 1 : 2;
    const net::NetReplay replay =
        net::MatchReplay(*peer_->settings(), cutShort ? session.CheckpointInputs() : session.ConfirmedInputs(),
                         cutShort ? session.CheckpointState() : session.confirmedState(), header,
                         winsAtStart_);
    reach_.keepReplay(MatchRecorder::Replay{replay.header, replay.text});
    return true;
}

void NetPlay::Stop(const QString& message)
{
    timer_->stop();
    // The connection goes a moment later: what was sent last (a goodbye, the hash and
    // slots that let the peer find a difference itself) reaches the peer before the
    // disconnection, which would make its side drop what it has not handled yet.
    routes_.reset();
    lingering_ = std::move(peer_);
    QTimer::singleShot(kLingerMs, this, [this] { lingering_.reset(); });
    computer_.reset();
    HoldWindow(false);
    if (!message.isEmpty())
        Tell(message);
}

void NetPlay::Tell(const QString& message)
{
    lastMessage_ = message;
    auto* box = new QMessageBox(QMessageBox::Warning, Text(QT_TRANSLATE_NOOP("NetPlay", "ネット対戦")), message, QMessageBox::Ok, &reach_.window);
    box->setObjectName(QStringLiteral("netMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString NetPlay::StatusText() const
{
    if (finding_)
        return Text(QT_TRANSLATE_NOOP("NetPlay", "ロビーで対戦コードのホストを探しています…"));
    if (!peer_)
        return {};
    QString line;
    if (!joined_)
        line = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "接続待ち — 相手に伝えること: アドレス %1, ポート %2, 対戦コード %3"))
                                   .arg(ThisMachinesAddresses().join(QStringLiteral(" / ")))
                                   .arg(Port())
                                   .arg(QString::fromStdString(request_.code))
                             : Text(QT_TRANSLATE_NOOP("NetPlay", "接続中…"));
    // What a friend outside joins: the router's outside address, once the port is mapped.
    if (!joined_ && routes_ && routes_->mapped())
        line += Text(QT_TRANSLATE_NOOP("NetPlay", " 外から %1"))
                    .arg(QString::fromStdString(net::rendezvous::ToString(*routes_->mapped())));
    if (joined_)
        line = Text(QT_TRANSLATE_NOOP("NetPlay", "接続中 %1 ms")).arg(peer_->transport().roundTripMs()) +
               (route_.empty() ? QString() : QStringLiteral(" (%1)").arg(RouteWords(route_)));
    if (const auto* session = peer_->session(); session && session->pausing())
        line += Text(QT_TRANSLATE_NOOP("NetPlay", " — %1が一時停止しました")).arg(session->pausedBy() == 0 ? Text(QT_TRANSLATE_NOOP("NetPlay", "ホスト")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ゲスト")));
    if (!notice_.isEmpty())
        line += QLatin1Char('\n') + notice_;
    if (request_.host)
        line += QLatin1Char('\n') + WatchersLine(request_.watchCode, peer_->transport().watcherCount());
    return line;
}

QString NetPlay::Caption() const
{
    return QString::fromUtf8(kApplicationTitle) + Text(QT_TRANSLATE_NOOP("NetPlay", " - ネット対戦 ")) +
           StatusText().section(QLatin1Char('\n'), 0, 0);
}

void NetPlay::ShowStatus()
{
    const QString text = StatusText();
    if (Phase() != shownPhase_) {
        shownPhase_ = Phase();
        shownStatus_ = text;
        reach_.modeChanged();
    } else if (text != shownStatus_) {
        shownStatus_ = text;
        reach_.statusChanged();
    }
}

// While a net match lasts, the window's own game is idle and lends its boards; the
// entries follow the window's mode. Afterwards the window shows its own game again.
void NetPlay::HoldWindow(bool held)
{
    reach_.lendBoards(held);
    shownPhase_ = Phase();
    reach_.modeChanged();
}
