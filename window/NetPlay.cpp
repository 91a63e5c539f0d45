#include "window/NetPlay.h"

#include <algorithm>
#include <random>

#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTimer>

#include "shell/DeviceInput.h"
#include "opponent/Strength.h"
#include "window/NetWatch.h"
#include "window/ReplayKeeper.h"
#include "window/TfrmMain.h"
#include "window/TfrmMainSound.h"
#include "qt/QtKeyboardState.h"

namespace {

QString Text(const char* text) { return QCoreApplication::translate("NetPlay", text); }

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

NetPlay::NetPlay(TfrmMain& window) : QObject(&window), window_(window)
{
    timer_ = new QTimer(this);
    timer_->setInterval(kPumpEveryMs);
    connect(timer_, &QTimer::timeout, this, [this] { Pump(); });
    status_ = new QLabel(window.centralWidget() ? window.centralWidget() : &window);
    status_->setObjectName(QStringLiteral("lblNetStatus"));
    status_->setGeometry(160, 2, 310, 34);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 160); }"));
    status_->hide();
    clock_.start();
}

NetPlay::~NetPlay() = default;

bool NetPlay::Begin(const NetRequest& request)
{
    if (peer_)
        return false;
    request_ = request;
    if (request_.host && request_.code.empty())
        request_.code = RandomMatchCode();
    while (request_.host && (request_.watchCode.empty() || net::NormalMatchCode(request_.watchCode) == net::NormalMatchCode(request_.code)))
        request_.watchCode = RandomMatchCode();
    std::string error;
    std::unique_ptr<net::Transport> transport =
        request_.host ? net::Transport::Host("", request_.port, OptionsFor(request_), error)
                      : net::Transport::Join(request_.address, request_.port, OptionsFor(request_), error);
    if (!transport) {
        Tell(Text(QT_TRANSLATE_NOOP("NetPlay", "ネット対戦を始められません: %1")).arg(QString::fromStdString(error)));
        return false;
    }
    wins_ = {};
    const net::Wins* wins = &wins_;
    peer_ = std::make_unique<Peer>(std::move(transport), request_.host, [wins](const net::MatchSettings& settings) {
        return net::MakeMatch(settings, *wins);
    });
    matchesSeen_ = 0;
    keptMatch_ = 0;
    toldRefusals_.clear();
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

void NetPlay::StartPressed()
{
    if (!peer_ || !request_.host || !joined_ || startSent_)
        return;
    if (const auto* session = peer_->session()) {
        // The next match only when this one is over on both machines.
        const net::MatchState& end = session->confirmedState();
        if (!end.ended || session->peerHolds() < end.ticksPlayed)
            return;
    }
    const GameRecords& records = window_.Records();
    const GameManager& game = window_.Form().Game();
    std::random_device device;
    const net::MatchSettings settings = net::SettingsFrom(
        records.options, game.board1P.pair.speed2P, game.board2P.pair.speed2P, request_.tickMs,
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
    GameRecords& records = window_.Records();
    const TickInput read = ReadDevices(InputNeeds{true, TickInput::kAllSlots}, window_.Keyboard(),
                                       window_.Sound().Joysticks(), records.keys);
    const std::uint16_t keys = read.requested;
    return static_cast<std::uint8_t>((keys | keys >> kActionsPerPlayer) & net::kPlayerSlotBits);
}

void NetPlay::Pump()
{
    if (!peer_)
        return;
    peer_->Update(
        Now(), [this](std::uint32_t) { return LocalSlots(); },
        [this](const MatchEvents& events) {
            if (const auto* session = peer_->session())
                window_.Form().PresentFrom(events, session->state().match);
        });
    if (peer_->matchesBegun() != matchesSeen_) {
        matchesSeen_ = peer_->matchesBegun();
        MatchBegun();
    }
    if (const auto* session = peer_->session(); session && request_.host && peer_->settings())
        watchFeed_.Update(peer_->transport(), net::FedFrom(*session, matchesSeen_, *peer_->settings(), winsAtStart_), Now());
    if (auto* session = peer_->session()) {
        if (session->TakeRedraw())
            window_.Form().RedrawFrom(session->state().match);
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
            notice_ = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "F2 で対戦を始めます。")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ホストの開始を待っています。"));
            break;
        case Kind::Refused: Stop(Text(QT_TRANSLATE_NOOP("NetPlay", "参加を断られました: %1")).arg(RefusalText(notice.reason))); return;
        case Kind::RefusedGuest:
            notice_ = Text(QT_TRANSLATE_NOOP("NetPlay", "参加を断りました: %1")).arg(RefusalText(notice.reason));
            // Told once a reason, however often someone knocks.
            if (toldRefusals_.insert(notice.reason).second)
                Tell(notice_);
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

void NetPlay::MatchBegun()
{
    startSent_ = false;
    endHandled_ = false;
    winsAtStart_ = wins_;
    const int side = request_.host ? 0 : 1;
    if (request_.computerLevel > 0)
        computer_.emplace(side, opponent::Strength::ForLevel(request_.computerLevel));
    notice_ = peer_->settings() ? RulesText(*peer_->settings()) : QString();
    window_.ArrangeControls(2);
    window_.Form().RedrawFrom(peer_->session()->state().match);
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
    const net::NetReplay replay =
        net::MatchReplay(*peer_->settings(), cutShort ? session.CheckpointInputs() : session.ConfirmedInputs(),
                         cutShort ? session.CheckpointState() : session.confirmedState(), ReplayKeeper::Describe(0),
                         winsAtStart_);
    window_.Replays().Keep(MatchRecorder::Replay{replay.header, replay.text});
    return true;
}

void NetPlay::Stop(const QString& message)
{
    timer_->stop();
    // The connection goes a moment later: what was sent last (a goodbye, the hash and
    // slots that let the peer find a difference itself) reaches the peer before the
    // disconnection, which would make its side drop what it has not handled yet.
    lingering_ = std::move(peer_);
    QTimer::singleShot(kLingerMs, this, [this] { lingering_.reset(); });
    computer_.reset();
    status_->hide();
    HoldWindow(false);
    if (!message.isEmpty())
        Tell(message);
}

void NetPlay::Tell(const QString& message)
{
    lastMessage_ = message;
    auto* box = new QMessageBox(QMessageBox::Warning, Text(QT_TRANSLATE_NOOP("NetPlay", "ネット対戦")), message, QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("netMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString NetPlay::StatusText() const
{
    if (!peer_)
        return {};
    QString line;
    if (!joined_)
        line = request_.host ? Text(QT_TRANSLATE_NOOP("NetPlay", "接続待ち (ポート %1, 対戦コード %2)"))
                                   .arg(Port())
                                   .arg(QString::fromStdString(request_.code))
                             : Text(QT_TRANSLATE_NOOP("NetPlay", "接続中…"));
    else
        line = Text(QT_TRANSLATE_NOOP("NetPlay", "接続中 %1 ms")).arg(peer_->transport().roundTripMs());
    if (const auto* session = peer_->session(); session && session->pausing())
        line += Text(QT_TRANSLATE_NOOP("NetPlay", " — %1が一時停止しました")).arg(session->pausedBy() == 0 ? Text(QT_TRANSLATE_NOOP("NetPlay", "ホスト")) : Text(QT_TRANSLATE_NOOP("NetPlay", "ゲスト")));
    if (!notice_.isEmpty())
        line += QLatin1Char('\n') + notice_;
    if (request_.host)
        line += QLatin1Char('\n') + WatchersLine(request_.watchCode, peer_->transport().watcherCount());
    return line;
}

void NetPlay::ShowStatus()
{
    const QString text = StatusText();
    if (status_->text() != text) {
        status_->setText(text);
        status_->resize(status_->width(), std::max(34, status_->heightForWidth(status_->width())));
    }
    status_->setVisible(!text.isEmpty());
    status_->raise();
    const QString caption =
        QString::fromUtf8(kApplicationTitle) + Text(QT_TRANSLATE_NOOP("NetPlay", " - ネット対戦 ")) + text.section(QLatin1Char('\n'), 0, 0);
    if (window_.windowTitle() != caption)
        window_.setWindowTitle(caption);
}

// While a net match lasts, the window's own game is idle and what would break the
// match is closed; afterwards the window is as it was for offline play.
void NetPlay::HoldWindow(bool held)
{
    const MainMenu& menu = window_.Menu();
    if (held) {
        window_.Form().AbandonMatch();
        window_.SetTimerEnabled(Timer::Main, false);
        window_.SetTimerEnabled(Timer::Joystick, false);
    }
    for (QAction* entry : {menu.N1Player, menu.N2Player, menu.mnuHandicap, menu.mnuReplay, menu.mnuNetMatch})
        if (entry)
            entry->setEnabled(!held);
    if (menu.mnuOpponent)
        menu.mnuOpponent->setEnabled(!held);
    if (menu.mnuDisconnect)
        menu.mnuDisconnect->setEnabled(held);
    menu.mnuPause->setEnabled(held || window_.MenuEnabled(MenuItem::Pause));
    if (held) {
        menu.mnuPause->setEnabled(true);
        menu.mnuStart->setEnabled(true);
    } else {
        window_.Form().SetMenuEnabled(MenuItem::Pause, false);
        window_.ArrangeControls(window_.Records().options.Players == 1 ? 1 : 2);
        window_.SetCaption(window_.Form().Caption());
    }
}
