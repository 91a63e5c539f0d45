#include "net/WatchFeed.h"

#include <algorithm>

namespace net {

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

void WatchFeed::Follow(const std::vector<Transport::WatcherId>& watchers)
{
    std::erase_if(followers_, [&watchers](const Follower& follower) {
        return std::find(watchers.begin(), watchers.end(), follower.id) == watchers.end();
    });
    for (const Transport::WatcherId id : watchers)
        if (std::none_of(followers_.begin(), followers_.end(), [id](const Follower& f) { return f.id == id; }))
            {
            Follower follower;
            follower.id = id;
            followers_.push_back(follower);
        }
}

void WatchFeed::Update(Transport& transport, const std::optional<FedMatch>& match, Milliseconds now)
{
    Follow(transport.Watchers());
    if (!match || match->number == 0 || followers_.empty())
        return;
    std::erase_if(followers_, [&](Follower& follower) { return !Feed(transport, follower, *match, now); });
    transport.Flush();
}

bool WatchFeed::Feed(Transport& transport, Follower& follower, const FedMatch& match, Milliseconds now)
{
    if (follower.number != match.number) {
        transport.SendToWatcher(follower.id, WatchMatch{match.number, match.settings, match.winsBefore});
        const Transport::WatcherId id = follower.id;
        follower = Follower();
        follower.id = id;
        follower.number = match.number;
        follower.lastSentAt = now;
    }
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
    const bool over = match.replayEnds.has_value();
    while (follower.sent < match.confirmed && backlog < config_.backlogCap) {
        const std::uint32_t count =
            std::min<std::uint32_t>(match.confirmed - follower.sent, kMaxWatchedTicksPerPacket);
        if (count < kMaxWatchedTicksPerPacket && !over && now - follower.lastSentAt < config_.sendEveryMs)
            break;  // a batch of live slots a moment later
        Watched watched{follower.sent, {}};
        for (std::uint32_t tick = follower.sent; tick < follower.sent + count; ++tick)
            watched.inputs.push_back(match.inputAt(tick).requested);
        transport.SendToWatcher(follower.id, watched);
        follower.sent += count;
        follower.lastSentAt = now;
        ++backlog;
    }
    if (over && follower.sent >= match.confirmed && !follower.endSent) {
        transport.SendToWatcher(follower.id, WatchEnd{*match.replayEnds});
        follower.endSent = true;
    }
    return true;
}

}  // namespace net
