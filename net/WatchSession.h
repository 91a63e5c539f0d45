#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formats/ReplayHeader.h"
#include "net/MatchGame.h"
#include "net/RollbackSession.h"
#include "net/Transport.h"

// The watcher's side: a connection to the host made with the watch code, the
// confirmed slots it sends, and the real match played from them on this machine.
//
// The match is shown a fixed delay behind the slots that arrived (about delayMs), so it
// never has to go back: slots come only confirmed, in order, and a late packet only
// shortens the margin. A watcher that arrives (or falls) far behind runs the ticks so
// far at once without showing them, and goes on from there with the live picture.
//
// Everything from the host is checked: a packet that does not decode, one that does
// not fit the stream (a gap, a rewritten tick, slots before a match, a player's
// packet) ends the watching as a fault of the host. The watcher never sends anything.
namespace net {

struct WatchConfig {
    Milliseconds delayMs = 1000;    // how far behind the arriving slots the match is shown
    Milliseconds catchUpMs = 3000;  // further behind than delay + this: run ahead unshown
    // The most ticks of one match a watcher holds (two bytes each): a day of play at the
    // fastest pace. A host sending more is at fault.
    std::uint32_t mostTicks = 24 * 60 * 60 * 100;
};

enum class WatchStatus {
    Connecting,
    Watching,   // joined; a match shown, or waiting for one
    Refused,    // the host said no (refuseReason())
    NoAnswer,   // nobody answered at the address
    Lost,       // the connection ended (the host left or went silent)
    BadHost,    // the host sent something that does not fit
};

class WatchSession {
public:
    WatchSession(std::unique_ptr<Transport> transport, WatchConfig config = {});

    // Handles what arrived and runs the ticks due; `present(events, state)` gets each
    // tick shown, `redraw(state)` the whole picture after a jump (a match begun, a catch-up).
    template <class Present, class Redraw>
    void Update(Milliseconds now, Present&& present, Redraw&& redraw)
    {
        Receive(now);
        if (!match_)
            return;
        if (CatchUp()) {
            redraw(match_->shown);
            nextTickAt_ = now;
        }
        while (TickDue(now)) {
            MatchEvents events;
            match_->game.Tick(match_->shown, match_->inputs[match_->shownTicks], events);
            ++match_->shownTicks;
            present(events, match_->shown);
        }
        if (std::exchange(redraw_, false))
            redraw(match_->shown);
    }

    WatchStatus status() const { return status_; }
    RefuseReason refuseReason() const { return refuseReason_; }
    const Transport& transport() const { return *transport_; }
    Transport& transport() { return *transport_; }

    // The match being shown, when one has begun.
    const MatchState* shown() const { return match_ ? &match_->shown : nullptr; }
    std::uint32_t shownTicks() const { return match_ ? match_->shownTicks : 0; }
    std::uint32_t receivedTicks() const { return match_ ? static_cast<std::uint32_t>(match_->inputs.size()) : 0; }
    std::uint32_t matchNumber() const { return match_ ? match_->number : 0; }
    // Ticks run at once, unshown, to catch up (counted over the whole watching).
    std::uint64_t caughtUpTicks() const { return caughtUpTicks_; }
    // Whether the match is over as the players' replays see it: decided (by the slots
    // received so far), or cut short and told so by the host.
    bool MatchOver() const;

    // The replay of the match as far as it goes, ending where the players' replays do:
    // at the end of a decided match, at the tick the host told for one cut short, and
    // otherwise (the connection lost) at the last checkpoint of the slots received.
    // Nothing before the first checkpoint of a match cut short.
    std::optional<NetReplay> Replay(ReplayHeader header) const;
    // Replays of the matches that ended before the one under way (taken once).
    std::vector<NetReplay> TakeFinishedReplays(ReplayHeader header);

private:
    struct Match {
        std::uint32_t number = 0;
        MatchSettings settings;
        Wins winsBefore{};
        MatchGame game;
        MatchState first;
        MatchState shown;       // the match as shown
        MatchState received;    // after every tick received (run unshown on arrival)
        std::vector<TickInput> inputs;
        std::uint32_t shownTicks = 0;
        std::optional<std::uint32_t> replayEnds;
    };
    void Receive(Milliseconds now);
    bool Take(const Packet& packet);
    bool TakeSlots(const Watched& watched);
    void BeginMatch(const WatchMatch& begin);
    bool CatchUp();
    bool TickDue(Milliseconds now);
    std::uint32_t DelayTicks() const;
    void Fail(WatchStatus status);

    std::unique_ptr<Transport> transport_;
    WatchConfig config_;
    WatchStatus status_ = WatchStatus::Connecting;
    RefuseReason refuseReason_ = RefuseReason::WrongCode;
    std::optional<Match> match_;
    std::vector<Match> finished_;
    Milliseconds nextTickAt_ = 0;
    bool playing_ = false;  // the delay filled once: ticks are paced
    bool redraw_ = false;
    std::uint64_t caughtUpTicks_ = 0;
};

}  // namespace net
