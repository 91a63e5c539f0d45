#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "shell/MatchRecorder.h"
#include "net/MatchGame.h"
#include "net/NetPeer.h"
#include "net/WatchFeed.h"
#include "opponent/ComputerPlayer.h"
#include "window/WindowMode.h"

#include "routes/HostRoutes.h"

class QLabel;

struct GameRecords;
class JoystickDriver;
class KeyboardState;
class MainForm;
class QTimer;
class QWidget;

// The port a net match uses unless another is given.
constexpr std::uint16_t kDefaultNetPort = 24716;

// What the person asked for: to host a net match or to join one.
struct NetRequest {
    bool host = true;
    std::string address;                 // join: a name or an IPv4 address
    std::uint16_t port = kDefaultNetPort;
    std::string code;                    // host: empty for a random one
    int computerLevel = 0;               // the local board played by the computer (1 … 4), 0 by the person
    std::uint16_t tickMs = net::MatchSettings{}.tickMs;  // host: the pace of the match
    std::string lobby;                   // a lobby's "ADDRESS[:PORT]" (IPv4), empty for none
    bool byCode = false;                 // join: the host found through the lobby by the code alone
    bool routes = false;                 // host: answer the local network's query and map the port
    bool tellRoute = false;              // the route taken is written on standard error
    bool watch = false;                  // watch the host's match (code: the watch code)
    std::string watchCode;               // host: the code watchers present (empty: a random one)
};

// Reads "HOST[:PORT]" of a join; false with the reason (Japanese) when it is not one.
bool ReadHostAndPort(const QString& text, std::string& host, std::uint16_t& port, QString& error);

// A match code: 1 … 32 letters and digits, in groups joined by dashes if wished (case
// and dashes do not matter to the match). False with the reason when it is not one.
bool CheckMatchCode(const QString& code, QString& error);

// A random match code of 8 letters and digits that cannot be mistaken for each other,
// shown as XXXX-XXXX.
std::string RandomMatchCode();

// Why the lobby led to no host, in the player's words (`watching`: the code asked for
// was a watch code).
QString LobbyFailureText(const net::GuestRoute& found, const std::string& lobby, bool watching);

// How a guest or a watcher reached the host: the route its search at the lobby found, or
// else (joined by address) local or direct by the host's address.
std::string JoinedRoute(const std::string& found, const net::rendezvous::Endpoint& host);
// The line a start from the command line writes on standard error once connected.
void WriteRouteLine(const std::string& route, const net::rendezvous::Endpoint& peer);

// This machine's IPv4 addresses other than loopback, for the host to tell its friend.
QStringList ThisMachinesAddresses();

// A net match in the main window: the connection and the match (window/NetPeer), driven
// from a timer of a few milliseconds in the window's thread. The host plays the left
// board, the guest the right one, each with their usual keys (both sets) and joystick 1.
// While it lasts, the window's own game is idle and lends its boards; the window's mode
// (WindowMode) closes the entries that would break the match, and the caption and the
// status line below the boards show the connection (Caption, StatusText). Faults are told in
// message boxes and end the net match; every match is kept as a replay of its
// confirmed slots.
class NetPlay final : public QObject {
public:
    // What a net match reaches of the window.
    struct Reach {
        QWidget& window;             // the owner of the status line and the messages
        GameRecords& records;  // the options a match starts with, the keys and joysticks read
        KeyboardState& keyboard;
        JoystickDriver& joysticks;
        MainForm& form;              // shows the net match on the window's boards
        std::function<void(const MatchRecorder::Replay&)> keepReplay;
        // The window's own match is left and its boards lent (true), or taken back.
        std::function<void(bool lent)> lendBoards;
        // Where the net match stands changed: the window shows its mode again.
        std::function<void()> modeChanged;
        // Only the words of the status line changed (the round trip, a notice).
        std::function<void()> statusChanged;
    };

    explicit NetPlay(Reach reach);
    ~NetPlay() override;
    NetPlay(const NetPlay&) = delete;
    NetPlay& operator=(const NetPlay&) = delete;

    // Opens the connection; false (and told) when it cannot be opened.
    bool Begin(const NetRequest& request);
    // Connected, waiting for a peer, or asking the lobby where the host is.
    bool Active() const { return peer_ != nullptr || finding_ != nullptr; }
    // A match is being played (not yet decided).
    bool Playing() const;
    bool IsHost() const { return request_.host; }
    // Where the net match stands; none while there is no connection.
    std::optional<NetPhase> Phase() const;
    // The window's caption during a net match: the title and the state of the connection.
    QString Caption() const;
    // F2: the host starts the next match once a guest is there and the last match is over.
    void StartPressed();
    // F9: pauses both machines, or goes on.
    void PausePressed();
    // ゲーム → 切断, or the window closing: the peer is told, the window plays offline.
    void Leave();

    const std::string& Code() const { return request_.code; }
    const std::string& WatchCode() const { return request_.watchCode; }
    std::uint16_t Port() const;
    QString StatusText() const;
    const net::Wins& Wins() const { return wins_; }
    // The text of the last fault told (for tests), empty while none.
    const QString& LastMessage() const { return lastMessage_; }

    using Peer = net::NetPeer<net::MatchGame>;
    Peer* PeerForTest() { return peer_.get(); }
    // For tests: this machine falls silent (nothing is sent or handled any more), as a
    // machine that hangs or loses its cable.
    void FallSilentForTest();

private:
    void Pump();
    std::uint8_t LocalSlots();
    void HandleNotices();
    bool BeginFinding();
    bool TakeFoundHost();
    bool Connect(net::TransportOptions options);
    void TellRoute();
    void MatchBegun();
    void HandleEnd(const net::RollbackSession<net::MatchGame>& session);
    // Keeps the match's replay; whether one is kept (now or when the match ended).
    bool KeepReplay(const net::RollbackSession<net::MatchGame>& session);
    void Stop(const QString& message);
    void Tell(const QString& message);
    // Tells the window when the phase or the status line changed.
    void ShowStatus();
    void HoldWindow(bool held);
    // The host may start the next match now.
    bool CanStartNow() const;
    net::Milliseconds Now() const { return clock_.elapsed(); }

    Reach reach_;
    NetRequest request_;
    std::unique_ptr<Peer> peer_;
    std::unique_ptr<Peer> lingering_;  // the last connection, for a moment after it ended
    std::unique_ptr<net::HostRoutes> routes_;  // host: on the connection's socket, so it goes first
    std::string guestRoute_;                   // guest: how the host was reached
    std::string route_;                        // how the peer was reached, once joined
    // Guest by code: the lobby's answer, awaited in a thread of its own.
    std::unique_ptr<net::HostSearch> finding_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    std::optional<opponent::ComputerPlayer> computer_;
    std::uint32_t matchesSeen_ = 0;
    std::uint32_t keptMatch_ = 0;  // the match whose replay was kept last
    bool endHandled_ = true;
    bool joined_ = false;
    bool startSent_ = false;  // host: the start is on its way, the match not begun yet
    net::Milliseconds endedAt_ = 0;
    net::Wins wins_{};
    net::Wins winsAtStart_{};
    QString notice_;  // a line for the label (a refused guest, the rules)
    QString lastMessage_;
    // What the window was last told, so that it is told again only on a change.
    std::optional<NetPhase> shownPhase_;
    QString shownStatus_;
    net::WatchFeed watchFeed_;  // host: the watchers' slots
};
