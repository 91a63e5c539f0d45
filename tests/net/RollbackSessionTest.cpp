#include <gtest/gtest.h>

#include <string>

#include "tests/net/Duel.h"

using namespace nettest;
using net::Milliseconds;
using net::NetConditions;
using net::SessionStatus;

namespace {

constexpr Milliseconds kTickMs = 150;

// Slots whose bit 2 scores, so a tick with them makes a sound in the toy game.
constexpr std::uint8_t kScore = 4;

net::Input InputFor(std::uint32_t firstTick, std::vector<std::uint8_t> slots, std::uint32_t ack)
{
    net::Input input;
    input.firstTick = firstTick;
    input.senderTick = firstTick + static_cast<std::uint32_t>(slots.size());
    input.keySlots = std::move(slots);
    input.ack = ack;
    return input;
}

// Runs `count` ticks of a lone session with the given local slots, one each time it is due.
void RunLocalTicks(ToySession& session, std::uint32_t count, std::uint8_t slots, Milliseconds& now,
                   std::vector<ToyGame::Events>* shown = nullptr)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        // A side that sees itself ahead stretches its ticks a little: wait for the next.
        for (Milliseconds waited = 0; !session.TickDue(now) && waited < kTickMs; ++waited)
            ++now;
        ASSERT_TRUE(session.TickDue(now)) << "tick " << session.tick();
        ToyGame::Events events;
        session.RunTick(slots, now, events);
        if (shown)
            shown->push_back(events);
        now += kTickMs;
    }
}

}  // namespace

// The remote player's real slots come late and differ from the guess: the session goes
// back, the present state becomes what the real slots give, the presenter is asked to
// redraw once, and the sounds of the ticks simulated again are not handed out again.
TEST(RollbackSession, LateSlotsRewriteThePastWithoutReplayingItsSounds)
{
    Milliseconds now = 0;
    ToySession host(ToyGame{}, {}, {.side = 0, .tickMs = kTickMs}, now);
    std::vector<ToyGame::Events> shown;
    RunLocalTicks(host, 5, 2, now, &shown);  // the guest is guessed idle
    EXPECT_FALSE(host.TakeRedraw());

    // The guest scored on ticks 1 to 4.
    ASSERT_TRUE(host.Receive(InputFor(0, {0, kScore, kScore, kScore, kScore}, 5), now));

    EXPECT_TRUE(host.TakeRedraw());
    EXPECT_FALSE(host.TakeRedraw());
    EXPECT_EQ(host.counters().rollbacks, 1u);
    EXPECT_EQ(host.counters().deepestRollback, 4u);
    std::vector<TickInput> inputs(5, TickInput{2});
    for (int tick = 1; tick < 5; ++tick)
        inputs[tick].requested |= kScore << 6;
    EXPECT_EQ(host.state(), ReplayToy(inputs));
    EXPECT_EQ(host.ConfirmedInputs(), inputs);
    for (const ToyGame::Events& events : shown)
        EXPECT_TRUE(events.scored.empty());  // no guest sound was shown, none is shown late
}

// A wrong guess about slots the game does not read (as in the ending of a match, or
// after it is decided) goes back and comes to the same present: nothing is drawn again,
// so the picture on the screen stays.
TEST(RollbackSession, AWrongGuessThatChangesNothingIsNotDrawnAgain)
{
    constexpr std::uint8_t kUnread = 8;  // the toy game reads only the three low slots
    Milliseconds now = 0;
    ToySession host(ToyGame{}, {}, {.side = 0, .tickMs = kTickMs}, now);
    RunLocalTicks(host, 5, 2, now);
    const ToyGame::State guessed = host.state();
    ASSERT_TRUE(host.Receive(InputFor(0, {0, kUnread, kUnread, kUnread, kUnread}, 5), now));
    EXPECT_EQ(host.counters().rollbacks, 1u);
    EXPECT_EQ(host.state(), guessed);
    EXPECT_FALSE(host.TakeRedraw());

    // A later wrong guess that does change the present is drawn again.
    RunLocalTicks(host, 2, 2, now);
    ASSERT_TRUE(host.Receive(InputFor(5, {kScore, kScore}, 7), now));
    EXPECT_EQ(host.counters().rollbacks, 2u);
    EXPECT_TRUE(host.TakeRedraw());
}

// A right guess costs nothing: no rollback, no redraw.
TEST(RollbackSession, RightGuessNeedsNoRollback)
{
    Milliseconds now = 0;
    ToySession guest(ToyGame{}, {}, {.side = 1, .tickMs = kTickMs}, now);
    ASSERT_TRUE(guest.Receive(InputFor(0, {1}, 0), now));
    RunLocalTicks(guest, 4, 0, now);
    ASSERT_TRUE(guest.Receive(InputFor(0, {1, 1, 1, 1}, 4), now));
    EXPECT_EQ(guest.counters().rollbacks, 0u);
    EXPECT_FALSE(guest.TakeRedraw());
    EXPECT_EQ(guest.confirmedTicks(), 4u);
    EXPECT_EQ(guest.ConfirmedInputs(), std::vector<TickInput>(4, TickInput{1}));
}

// Without the peer's slots a side runs at most the window ahead, then waits; the slots
// arriving let it go on at once.
TEST(RollbackSession, WaitsAtTheEdgeOfTheWindow)
{
    Milliseconds now = 0;
    ToySession host(ToyGame{}, {}, {.side = 0, .tickMs = kTickMs, .window = 8}, now);
    RunLocalTicks(host, 8, 0, now);
    EXPECT_FALSE(host.TickDue(now));
    EXPECT_FALSE(host.TickDue(now + 10 * kTickMs));
    EXPECT_TRUE(host.waiting());
    ASSERT_TRUE(host.Receive(InputFor(0, {0, 0, 0}, 8), now));
    EXPECT_TRUE(host.TickDue(now));
    EXPECT_FALSE(host.waiting());
}

// Both sides end equal, equal to the match played offline from the kept input, whatever
// the network does to the input packets.
TEST(RollbackSession, BothSidesAgreeOverEveryNetwork)
{
    struct Row {
        const char* name;
        NetConditions conditions;
    };
    const Row rows[] = {
        {"clean", {}},
        {"60 ms", {.delayMs = 60}},
        {"150 ms, 30 ms jitter", {.delayMs = 150, .jitterMs = 30}},
        {"10 % loss", {.delayMs = 30, .drop = 0.10}},
        {"duplication", {.delayMs = 30, .jitterMs = 10, .duplicate = 0.2}},
        {"reordering", {.delayMs = 30, .jitterMs = 10, .reorder = 0.2}},
        {"everything at once", {.delayMs = 150, .jitterMs = 30, .drop = 0.1, .duplicate = 0.1, .reorder = 0.1}},
    };
    for (const Row& row : rows)
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            NetConditions conditions = row.conditions;
            conditions.seed = seed;
            Duel duel(conditions, kTickMs, 300);
            duel.Run();
            ASSERT_EQ(duel.host().session.status(), SessionStatus::Running);
            ASSERT_EQ(duel.guest().session.status(), SessionStatus::Running);
            ASSERT_EQ(duel.host().session.confirmedTicks(), 300u);
            ASSERT_EQ(duel.guest().session.confirmedTicks(), 300u);

            const std::vector<TickInput> kept = duel.host().session.ConfirmedInputs();
            EXPECT_EQ(duel.guest().session.ConfirmedInputs(), kept);
            EXPECT_EQ(duel.host().session.state(), duel.guest().session.state());
            EXPECT_EQ(duel.host().session.state(), ReplayToy(kept));
            for (std::uint32_t tick = 0; tick < 300; ++tick) {
                const TickInput& input = kept[tick];
                ASSERT_EQ(input.requested & 0x3F, ToyPlayerSlots(duel.host().seed, tick)) << "tick " << tick;
                ASSERT_EQ(input.requested >> 6, ToyPlayerSlots(duel.guest().seed, tick)) << "tick " << tick;
            }
            EXPECT_EQ(duel.host().refused + duel.guest().refused, 0u);
        }
}

// A side that started later is caught up: the one ahead stretches its ticks until the
// two are level, and then runs at the full pace again.
TEST(RollbackSession, TheSideAheadSlowsUntilLevel)
{
    Duel duel({.delayMs = 40}, kTickMs, 100000);
    duel.HoldBack(1, 4 * kTickMs);
    duel.RunFor(200 * kTickMs);
    EXPECT_GT(duel.host().session.counters().slowedTicks, 0u);
    const std::int64_t gap = std::int64_t{duel.host().session.tick()} - duel.guest().session.tick();
    EXPECT_LE(std::abs(gap), 1);

    const std::uint64_t slowedBefore = duel.host().session.counters().slowedTicks;
    duel.RunFor(100 * kTickMs);
    EXPECT_LE(duel.host().session.counters().slowedTicks - slowedBefore, 5u);
    EXPECT_LE(duel.guest().session.counters().slowedTicks, 5u);
}

// A falsified hash stops both sides, naming the tick of the confirmed state that differs.
TEST(RollbackSession, DifferentHashesStopBothSidesAtTheirTick)
{
    for (int corrupted = 0; corrupted < 2; ++corrupted) {
        Duel duel({.delayMs = 60, .jitterMs = 20, .seed = 3}, kTickMs, 300);
        (corrupted == 0 ? duel.host() : duel.guest()).session.CorruptHashForTest(60);
        duel.Run();
        for (DuelSide* side : {&duel.host(), &duel.guest()}) {
            EXPECT_EQ(side->session.status(), SessionStatus::Desynced);
            EXPECT_EQ(side->session.desyncTick(), 60u);
            EXPECT_LT(side->session.tick(), 100u);
        }
    }
}

// Either player (or both at once) pauses: both sides stop at the same tick, know who
// paused, and after a resume play on to the same end.
TEST(RollbackSession, PauseStopsBothSidesAtTheSameTick)
{
    struct Row {
        const char* name;
        bool hostPauses;
        bool guestPauses;
    };
    for (const Row row : {Row{"host", true, false}, Row{"guest", false, true}, Row{"both", true, true}}) {
        SCOPED_TRACE(row.name);
        Duel duel({.delayMs = 60, .jitterMs = 30, .seed = 9}, kTickMs, 200);
        duel.HoldBack(1, 2 * kTickMs);  // the two sides at different ticks
        duel.RunFor(50 * kTickMs);
        if (row.hostPauses)
            duel.host().session.RequestPause();
        if (row.guestPauses)
            duel.guest().session.RequestPause();
        duel.RunFor(20 * kTickMs);
        ASSERT_TRUE(duel.host().session.paused());
        ASSERT_TRUE(duel.guest().session.paused());
        EXPECT_EQ(duel.host().session.tick(), duel.guest().session.tick());
        if (row.hostPauses != row.guestPauses) {
            const int who = row.hostPauses ? 0 : 1;
            EXPECT_EQ(duel.host().session.pausedBy(), who);
            EXPECT_EQ(duel.guest().session.pausedBy(), who);
        }
        const std::uint32_t pausedAt = duel.host().session.tick();
        duel.RunFor(60 * kTickMs);  // a long pause is no lost connection
        EXPECT_EQ(duel.host().session.tick(), pausedAt);
        EXPECT_EQ(duel.host().session.status(), SessionStatus::Running);

        (row.guestPauses ? duel.guest() : duel.host()).session.RequestResume(duel.now());
        duel.Run();
        EXPECT_EQ(duel.host().session.confirmedTicks(), 200u);
        EXPECT_EQ(duel.host().session.state(), duel.guest().session.state());
    }
}

// Five seconds without a packet and the peer counts as gone, not before.
TEST(RollbackSession, FiveSilentSecondsLoseThePeer)
{
    Duel duel({.delayMs = 20}, kTickMs, 100000);
    duel.RunFor(30 * kTickMs);
    duel.link(0).Cut();
    duel.link(1).Cut();
    // The last packets heard were sent at most a tick and the delay before the cut.
    const Milliseconds cut = duel.now();
    duel.RunFor(5000 - kTickMs - 20 - 10);
    EXPECT_EQ(duel.host().session.status(), SessionStatus::Running);
    EXPECT_EQ(duel.guest().session.status(), SessionStatus::Running);
    duel.RunFor(kTickMs + 20 + 10 + 1);
    EXPECT_EQ(duel.host().session.status(), SessionStatus::Lost);
    EXPECT_EQ(duel.guest().session.status(), SessionStatus::Lost);
    EXPECT_GE(duel.now() - cut, 5000);
}

// Leaving tells the peer, which stops too.
TEST(RollbackSession, LeavingTellsThePeer)
{
    Duel duel({.delayMs = 20}, kTickMs, 100000);
    duel.RunFor(10 * kTickMs);
    duel.guest().session.Leave();
    duel.RunFor(100);
    EXPECT_EQ(duel.host().session.status(), SessionStatus::PeerLeft);
}

// Packets that decode but cannot come from a fair peer at this point of the match are
// refused (and counted by the caller); repeats of what is known are harmless.
TEST(RollbackSession, PacketsThatDoNotFitTheMatchAreRefused)
{
    struct Row {
        const char* name;
        net::Packet packet;
        bool fits;
    };
    auto ahead = InputFor(0, {1, 1}, 0);
    ahead.senderTick = 10 + 8 + 1;  // more than a window past our ticks
    const Row rows[] = {
        {"the slots known again", InputFor(0, {1, 1, 1}, 3), true},
        {"more slots", InputFor(2, {1, 1, 1}, 10), true},
        {"the past rewritten", InputFor(0, {1, 2, 1}, 3), false},
        {"a gap before the slots", InputFor(5, {1}, 3), false},
        {"ticks of ours acknowledged before they ran", InputFor(0, {1, 1, 1}, 11), false},
        {"the sender beyond the window", ahead, false},
        {"a hash between two exchanges", net::Hash{7, 1}, false},
        {"a hash of a tick not yet reached", net::Hash{40, 1}, false},
        {"a hash of tick 0", net::Hash{0, 1}, false},
        {"a pause beyond the window", net::Pause{30, 1}, false},
        {"a hello in the match", net::Hello{}, false},
        {"settings in the match", net::MatchSettings{}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Milliseconds now = 0;
        ToySession host(ToyGame{}, {}, {.side = 0, .tickMs = kTickMs}, now);
        ASSERT_TRUE(host.Receive(InputFor(0, {1, 1, 1}, 0), now));
        RunLocalTicks(host, 8, 0, now);
        ASSERT_TRUE(host.Receive(InputFor(0, {1, 1, 1, 1}, 2), now));
        RunLocalTicks(host, 2, 0, now);
        const ToyGame::State before = host.state();
        EXPECT_EQ(host.Receive(row.packet, now), row.fits);
        if (!row.fits) {
            EXPECT_EQ(host.state(), before);
        }
        EXPECT_EQ(host.status(), SessionStatus::Running);
    }
}
