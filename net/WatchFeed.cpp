/*
 * Turns the host's rollback session into a FedMatch and streams its confirmed slots to each
 * watcher the transport lists. Update syncs the followers with the transport, copies newly
 * confirmed ticks into current_ (moving the old match to previous_ when the match number changes),
 * then Feed sends each follower what it is due. Feed finishes previous_ first, announces a new
 * match, and lets SendSlots batch slots under the per-watcher backlog cap. A follower whose queue
 * stays full for stuckMs is dropped and counted.
 */
#include "net/WatchFeed.h"

#include <algorithm>

namespace net {

// inputAt captures the session by reference, so it may only be called while the session lives.
// replayEnds is set only for a desync (confirmed ticks) or a stopped match not ended (last
// checkpoint).
FedMatch FedFrom(const RollbackSession<MatchGame>& session, std::uint32_t number, const MatchSettings& settings,
                 Wins winsBefore)
{
    FedMatch match;
    match.number = number;
    match.settings = settings;
    match.winsBefore = winsBefore;
    match.confirmed = session.confirmedTicks();
    match.inputAt = [&session](std::uint32_t tick) { return session.ConfirmedInputAt(tick); };
    if (session.status() == SessionStatus::Desynced)
        match.replayEnds = session.confirmedTicks();
    else if (session.status() != SessionStatus::Running && !session.confirmedState().ended)
        match.replayEnds = session.checkpointTicks();
    return match;
}

// Drops followers no longer listed and adds new ones with zeroed progress; existing followers keep
// theirs.
void WatchFeed::Follow(const std::vector<Transport::WatcherId>& watchers)
{
    std::erase_if(followers_, [&watchers](const Follower& follower) {
        return std::find(watchers.begin(), watchers.end(), follower.id) == watchers.end();
    });
    for (const Transport::WatcherId id : watchers)
        if (std::none_of(followers_.begin(), followers_.end(), [id](const Follower& f) { return f.id == id; })) {
            Follower follower;
            follower.id = id;
            followers_.push_back(follower);
        }
}

// Reads only ticks from the kept count up to `confirmed`, so each confirmed tick is read once per
// match.
void WatchFeed::Read(const FedMatch& match)
{
    if (match.number != current_.number) {
        previous_ = std::move(current_);
        current_ = Kept{match.number, {}, std::nullopt};
    }
    for (auto tick = static_cast<std::uint32_t>(current_.inputs.size()); tick < match.confirmed; ++tick)
        current_.inputs.push_back(match.inputAt(tick).requested);
    current_.replayEnds = match.replayEnds;
}

void WatchFeed::Update(Transport& transport, const std::optional<FedMatch>& match, Milliseconds now)
{
    Follow(transport.Watchers());
    // Match number 0 means none has begun, so there is nothing to read or send.
    if (!match || match->number == 0)
        return;
    Read(*match);
    if (followers_.empty())
        return;
    std::erase_if(followers_, [&](Follower& follower) { return !Feed(transport, follower, *match, now); });
    transport.Flush();
}

// Returns false only when the backlog reaches the cap, leaving `sent` at the first unsent tick;
// the local backlog keeps one call from passing the cap. Example: sendEveryMs 100, lastSentAt
// 1000, now 1050, a partial batch waits; at 1100 it goes.
bool WatchFeed::SendSlots(Transport& transport, Follower& follower, const Kept& kept, bool over, Milliseconds now,
                          std::size_t& backlog) const
{
    const auto known = static_cast<std::uint32_t>(kept.inputs.size());
    while (follower.sent < known) {
        if (backlog >= config_.backlogCap)
            return false;
        const std::uint32_t count = std::min<std::uint32_t>(known - follower.sent, kMaxWatchedTicksPerPacket);
        if (count < kMaxWatchedTicksPerPacket && !over && now - follower.lastSentAt < config_.sendEveryMs)
            return true;  // a batch of live slots a moment later
        Watched watched{follower.sent, {}};
        watched.inputs.assign(kept.inputs.begin() + follower.sent, kept.inputs.begin() + follower.sent + count);
        transport.SendToWatcher(follower.id, watched);
        follower.sent += count;
        follower.lastSentAt = now;
        ++backlog;
    }
    // The loop exits only after every known slot was sent, so the end always follows the last
    // slot.
    if (kept.replayEnds && !follower.endSent) {
        transport.SendToWatcher(follower.id, WatchEnd{*kept.replayEnds});
        follower.endSent = true;
    }
    return true;
}

// The first full update stamps fullSince; any later non-full update clears it. Example: stuckMs
// 5000, full from 2000 on, the follower is dropped at the first update at 7000 or after.
bool WatchFeed::Feed(Transport& transport, Follower& follower, const FedMatch& match, Milliseconds now)
{
    std::size_t backlog = transport.WatcherBacklog(follower.id);
    if (backlog >= config_.backlogCap) {
        if (!follower.fullSince)
            follower.fullSince = now;
        if (now - *follower.fullSince < config_.stuckMs)
            return true;
        transport.DropWatcher(follower.id);
        ++slowDropped_;
        return false;
    }
    follower.fullSince.reset();
    // The rest of the last match first, for a watcher that was still behind in it.
    if (follower.number != 0 && follower.number == previous_.number &&
        !SendSlots(transport, follower, previous_, true, now, backlog))
        return true;
    // Resetting the follower restarts `sent` at tick 0 and clears endSent for the new match.
    if (follower.number != match.number) {
        transport.SendToWatcher(follower.id, WatchMatch{match.number, match.settings, match.winsBefore});
        const Transport::WatcherId id = follower.id;
        follower = Follower();
        follower.id = id;
        follower.number = match.number;
        follower.lastSentAt = now;
    }
    // A known replay end counts as over, so a final partial batch goes out without waiting for
    // sendEveryMs.
    SendSlots(transport, follower, current_, current_.replayEnds.has_value(), now, backlog);
    return true;
}

}  // namespace net
