#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "net/MatchGame.h"
#include "net/RollbackSession.h"
#include "net/Transport.h"

// The host's side of watching: every watcher the transport let in gets the match under
// way (its rules and the wins before it), then the confirmed slots of both players
// from tick 0 on, never a guess, and at a match cut short the tick its replay ends at.
//
// The feed keeps the slots it has read of the match under way and of the one before,
// so a watcher still behind when the next match begins gets the rest of the last one
// first (its replay then ends as the players' do).
//
// Traffic is bounded per watcher: live slots go in batches (every sendEveryMs, or a
// full packet), and at most backlogCap packets wait for a watcher's acknowledgement. A
// watcher arriving late is caught up at the pace it acknowledges; one whose queue stays
// full for stuckMs (it stopped reading, or cannot keep up) is let go. Nothing a
// watcher does holds the match back: the feed only ever reads the host's session.
namespace net {

struct WatchFeedConfig {
    std::size_t backlogCap = 48;      // packets not yet acknowledged by a watcher
    Milliseconds sendEveryMs = 100;   // live slots are batched this long
    Milliseconds stuckMs = 5000;      // a full queue for this long drops the watcher
};

// The host's match as the feed sees it.
struct FedMatch {
    std::uint32_t number = 0;  // matches begun on the connection; 0: none yet
    MatchSettings settings;
    Wins winsBefore{};
    std::uint32_t confirmed = 0;  // confirmed ticks so far
    std::function<TickInput(std::uint32_t)> inputAt;  // both players' slots of a confirmed tick
    std::optional<std::uint32_t> replayEnds;  // a match cut short: the players' replays end after these ticks
};

// The fed match of a host's session: a match cut short ends at its last checkpoint, one
// whose two sides went apart at its last confirmed tick, as the players' replays do.
FedMatch FedFrom(const RollbackSession<MatchGame>& session, std::uint32_t number, const MatchSettings& settings,
                 Wins winsBefore);

class WatchFeed {
public:
    explicit WatchFeed(WatchFeedConfig config = {}) : config_(config) {}

    // After each update of the host's peer: feeds every watcher what is due, and sends it.
    void Update(Transport& transport, const std::optional<FedMatch>& match, Milliseconds now);

    // Watchers let go for a queue that stayed full.
    std::uint64_t slowDropped() const { return slowDropped_; }

private:
    // A match's slots as read so far (12 bits a tick).
    struct Kept {
        std::uint32_t number = 0;
        std::vector<std::uint16_t> inputs;
        std::optional<std::uint32_t> replayEnds;
    };
    struct Follower {
        Transport::WatcherId id = 0;
        std::uint32_t number = 0;  // the match it was told of
        std::uint32_t sent = 0;    // ticks of it sent
        bool endSent = false;
        Milliseconds lastSentAt = 0;
        std::optional<Milliseconds> fullSince;
    };
    void Follow(const std::vector<Transport::WatcherId>& watchers);
    void Read(const FedMatch& match);
    // False when the follower was let go.
    bool Feed(Transport& transport, Follower& follower, const FedMatch& match, Milliseconds now);
    // Sends what is due of `kept`; false when the queue is full.
    bool SendSlots(Transport& transport, Follower& follower, const Kept& kept, bool over, Milliseconds now,
                   std::size_t& backlog) const;

    WatchFeedConfig config_;
    std::vector<Follower> followers_;
    Kept current_;
    Kept previous_;
    std::uint64_t slowDropped_ = 0;
};

}  // namespace net
