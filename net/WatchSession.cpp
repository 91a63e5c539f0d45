#include "net/WatchSession.h"

#include <algorithm>

namespace net {

WatchSession::WatchSession(std::unique_ptr<Transport> transport, WatchConfig config)
    : transport_(std::move(transport)), config_(config)
{
}

void WatchSession::Fail(WatchStatus status)
{
    if (status_ == WatchStatus::Connecting || status_ == WatchStatus::Watching)
        status_ = status;
    if (status == WatchStatus::BadHost)
        transport_->Disconnect();
}

void WatchSession::Receive(Milliseconds)
{
    using Kind = TransportEvent::Kind;
    for (const TransportEvent& event : transport_->Service()) {
        switch (event.kind) {
        case Kind::Joined: status_ = WatchStatus::Watching; break;
        case Kind::Refused:
            refuseReason_ = event.reason;
            Fail(WatchStatus::Refused);
            break;
        case Kind::NoAnswer: Fail(WatchStatus::NoAnswer); break;
        case Kind::Disconnected: Fail(WatchStatus::Lost); break;
        case Kind::TooManyBadPackets: Fail(WatchStatus::BadHost); break;
        case Kind::Received:
            if (status_ == WatchStatus::Watching && !Take(event.packet))
                Fail(WatchStatus::BadHost);
            break;
        case Kind::RefusedGuest: break;
        }
    }
}

bool WatchSession::Take(const Packet& packet)
{
    if (const auto* begin = std::get_if<WatchMatch>(&packet)) {
        if (match_ && begin->number <= match_->number)
            return false;
        BeginMatch(*begin);
        return true;
    }
    if (const auto* watched = std::get_if<Watched>(&packet))
        return TakeSlots(*watched);
    if (const auto* end = std::get_if<WatchEnd>(&packet)) {
        if (!match_ || match_->replayEnds || end->ticks > match_->inputs.size())
            return false;
        match_->replayEnds = end->ticks;
        return true;
    }
    return false;  // a player's messages have no place in watching
}

bool WatchSession::TakeSlots(const Watched& watched)
{
    // The host sends each tick once, in order, over the reliable channel: a gap or a
    // tick sent again is a host that does not keep to the stream.
    if (!match_ || match_->replayEnds || watched.firstTick != match_->inputs.size() ||
        match_->inputs.size() + watched.inputs.size() > config_.mostTicks)
        return false;
    for (const std::uint16_t slots : watched.inputs) {
        match_->inputs.push_back(TickInput{slots});
        MatchEvents muted = MatchGame::MutedEvents();
        match_->game.Tick(match_->received, match_->inputs.back(), muted);
    }
    return true;
}

void WatchSession::BeginMatch(const WatchMatch& begin)
{
    if (match_)
        finished_.push_back(std::move(*match_));
    auto [game, state] = MakeMatch(begin.settings, begin.wins);
    match_.emplace(Match{begin.number, begin.settings, begin.wins, std::move(game), state, state, state, {}, 0, {}});
    playing_ = false;
    redraw_ = true;
}

std::uint32_t WatchSession::DelayTicks() const
{
    const Milliseconds tickMs = std::max<Milliseconds>(1, match_->settings.tickMs);
    return static_cast<std::uint32_t>((config_.delayMs + tickMs - 1) / tickMs);
}

// Far behind the slots received (arrived late, or the machine stalled): the ticks up
// to the delay's margin are run at once, unshown.
bool WatchSession::CatchUp()
{
    const std::uint32_t received = static_cast<std::uint32_t>(match_->inputs.size());
    const Milliseconds tickMs = std::max<Milliseconds>(1, match_->settings.tickMs);
    const auto slack = static_cast<std::uint32_t>(config_.catchUpMs / tickMs);
    if (received - match_->shownTicks <= DelayTicks() + slack)
        return false;
    const std::uint32_t target = received - DelayTicks();
    for (; match_->shownTicks < target; ++match_->shownTicks) {
        MatchEvents muted = MatchGame::MutedEvents();
        match_->game.Tick(match_->shown, match_->inputs[match_->shownTicks], muted);
        ++caughtUpTicks_;
    }
    playing_ = true;
    return true;
}

// A tick is shown at the match's pace once the delay's worth of slots has come; when
// the slots run dry (the players paused, or the line is slow) it waits, and when more
// than twice the delay piles up it goes a little faster.
bool WatchSession::TickDue(Milliseconds now)
{
    const std::uint32_t received = static_cast<std::uint32_t>(match_->inputs.size());
    const std::uint32_t ahead = received - match_->shownTicks;
    if (ahead == 0)
        return false;
    if (!playing_) {
        if (ahead < DelayTicks() && !MatchOver())
            return false;
        playing_ = true;
        nextTickAt_ = now;
    }
    if (now < nextTickAt_)
        return false;
    const Milliseconds tickMs = std::max<Milliseconds>(1, match_->settings.tickMs);
    if (now - nextTickAt_ > tickMs)
        nextTickAt_ = now;  // no rush to make up for a stall
    nextTickAt_ += ahead > 2 * DelayTicks() ? tickMs * 3 / 4 : tickMs;
    return true;
}

bool WatchSession::MatchOver() const
{
    return match_ && (match_->replayEnds || match_->received.ended);
}

namespace {

std::uint32_t CheckpointOf(const MatchSettings& settings, std::uint32_t ticks)
{
    SessionConfig config;
    config.tickMs = settings.tickMs;
    return ticks - ticks % CheckpointEvery(config);
}

}  // namespace

std::optional<NetReplay> WatchSession::Replay(ReplayHeader header) const
{
    if (!match_ || match_->inputs.empty())
        return std::nullopt;
    const Match& match = *match_;
    if (match.received.ended && !match.replayEnds)
        return MatchReplay(match.settings, match.inputs, match.received, header, match.winsBefore);
    const std::uint32_t ticks =
        match.replayEnds.value_or(CheckpointOf(match.settings, static_cast<std::uint32_t>(match.inputs.size())));
    if (ticks == 0)
        return std::nullopt;
    const std::vector<TickInput> inputs(match.inputs.begin(), match.inputs.begin() + ticks);
    MatchState state = match.first;
    for (const TickInput& input : inputs)
        SimulateAgain(match.game, state, input);
    return MatchReplay(match.settings, inputs, state, header, match.winsBefore);
}

std::vector<NetReplay> WatchSession::TakeFinishedReplays(ReplayHeader header)
{
    std::vector<NetReplay> replays;
    std::optional<Match> current = std::move(match_);
    for (Match& match : finished_) {
        match_ = std::move(match);
        if (std::optional<NetReplay> replay = Replay(header))
            replays.push_back(std::move(*replay));
    }
    finished_.clear();
    match_ = std::move(current);
    return replays;
}

}  // namespace net
