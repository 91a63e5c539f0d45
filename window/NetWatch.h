#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "net/WatchSession.h"
#include "routes/HostRoutes.h"
#include "window/NetPlay.h"

class QTimer;
class TfrmMain;

// Watching a net match from a third machine ("vozerore2 --watch HOST[:PORT] --code
// CODE", the code being the watch code the host shows, or "vozerore2 --watch-code CODE
// --lobby LOBBY", the host found through the lobby by that code alone, as a guest finds
// it by the match code): the confirmed slots the host
// sends are played through the real match on this window's boards, with the game's
// drawing and sounds, about a second behind the players. A watcher arriving late runs
// the ticks so far unshown and joins the live picture. The caption says 観戦; Esc or F2
// leaves. Each match watched is kept as a replay ending where the players' do. While
// watching, the window's own game is idle and the entries that would start one closed.
class NetWatch final : public QObject {
public:
    explicit NetWatch(TfrmMain& window);
    ~NetWatch() override;
    NetWatch(const NetWatch&) = delete;
    NetWatch& operator=(const NetWatch&) = delete;

    // The window's watcher (made on first use).
    static NetWatch& Of(TfrmMain& window);

    // Connects to the host, or first asks the lobby where the host of the watch code is
    // (`byCode`, in a thread of its own while the window goes on); false (and told) when
    // the connection cannot be opened.
    bool Begin(const NetRequest& request);
    // Watching, connecting, or asking the lobby.
    bool Active() const { return session_ != nullptr || finding_ != nullptr; }
    // Esc, F2, or the window closing: stops watching, keeping what was watched.
    void Leave();

    // The text of the last fault told (for tests), empty while none.
    const QString& LastMessage() const { return lastMessage_; }
    const net::WatchSession* SessionForTest() const { return session_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pump();
    bool BeginFinding();
    bool TakeFoundHost();
    bool Connect(std::uint16_t localPort);
    void TellRoute();
    void KeepReplays();
    void KeepCurrent();
    void Stop(const QString& message);
    void Hold(bool held);
    QString StatusMessage() const;
    net::Milliseconds Now() const { return clock_.elapsed(); }

    TfrmMain& window_;
    NetRequest request_;
    std::unique_ptr<net::WatchSession> session_;
    // By the watch code: the lobby's answer, awaited in a thread of its own.
    std::unique_ptr<net::HostSearch> finding_;
    std::string foundRoute_;  // how the host was reached through the lobby
    bool routeTold_ = false;
    bool held_ = false;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    std::uint32_t keptMatch_ = 0;  // the match whose replay was kept last
    QString lastMessage_;
};

// For the players' window: the line telling the watch code and how many watch
// (empty when nobody may watch).
QString WatchersLine(const std::string& watchCode, std::size_t watchers);
