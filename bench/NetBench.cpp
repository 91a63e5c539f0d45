// Online play on bad networks: two peers over ENet through the loopback relay play a
// long match of the toy game on the pair's own clock (a match of minutes takes a second
// or two). Reported per second of the match: rollbacks, ticks simulated again, bytes
// each way (UDP payload with ENet's headers, acknowledgements and pings, and the same
// with the IPv4 and UDP headers); the
// deepest rollback and how often a side had to wait for the peer. A second benchmark
// plays a thousand matches over the simulated network in memory and counts desyncs. A
// third plays the game's own match the same way, the computer opponent at both boards
// at the default pace, and measures the re-simulation's real cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "tests/net/ComputerPlan.h"
#include "tests/net/Duel.h"
#include "tests/net/NetPair.h"
#include "tests/net/WatchedPair.h"

namespace {

using net::NetConditions;

constexpr std::uint32_t kMatchTicks = 2000;  // five minutes at the default 150 ms

void BM_NetMatch(benchmark::State& state, NetConditions conditions)
{
    double seconds = 0, rollbacks = 0, resimulated = 0, deepest = 0, waits = 0, slowed = 0;
    double bytesGuestToHost = 0, bytesHostToGuest = 0, datagramsGuestToHost = 0, datagramsHostToGuest = 0;
    double resimulationCpu = 0;
    int failed = 0;
    for (auto _ : state) {
        nettest::NetPair pair(conditions, kMatchTicks);
        if (!pair.ready()) {
            state.SkipWithError(pair.error.c_str());
            return;
        }
        pair.Run(3'600'000);
        for (nettest::NetSide* side : {&pair.host(), &pair.guest()}) {
            if (!side->session() || side->session()->confirmedTicks() < kMatchTicks) {
                ++failed;
                continue;
            }
            const net::SessionCounters& counters = side->session()->counters();
            rollbacks += static_cast<double>(counters.rollbacks) / 2;
            resimulated += static_cast<double>(counters.resimulatedTicks) / 2;
            deepest = std::max(deepest, static_cast<double>(counters.deepestRollback));
            waits += static_cast<double>(counters.waits);
            slowed += static_cast<double>(counters.slowedTicks);
        }
        if (pair.host().session() && pair.guest().session() && !(pair.host().session()->state() == pair.guest().session()->state()))
            ++failed;
        seconds += static_cast<double>(pair.now()) / 1000.0;
        bytesGuestToHost += static_cast<double>(pair.relay().counters().bytes[0]);
        bytesHostToGuest += static_cast<double>(pair.relay().counters().bytes[1]);
        datagramsGuestToHost += static_cast<double>(pair.relay().counters().datagrams[0]);
        datagramsHostToGuest += static_cast<double>(pair.relay().counters().datagrams[1]);
    }
    // The cost of simulating again, as the toy game does it (one side's share).
    {
        ToyGame game;
        ToyGame::State toy;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1'000'000; ++i) {
            ToyGame::Events events;
            game.Tick(toy, TickInput{static_cast<std::uint16_t>(i & 0xFFF)}, events);
        }
        const double perTick = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 1e6;
        benchmark::DoNotOptimize(toy);
        resimulationCpu = resimulated / seconds * perTick;
    }
    state.counters["rollbacks_per_s"] = rollbacks / seconds;
    state.counters["deepest_rollback"] = deepest;
    state.counters["resimulated_ticks_per_s"] = resimulated / seconds;
    state.counters["resim_cpu_share_toy"] = resimulationCpu;
    state.counters["waits"] = waits;
    state.counters["slowed_ticks"] = slowed;
    state.counters["guest_to_host_B_per_s"] = bytesGuestToHost / seconds;
    state.counters["host_to_guest_B_per_s"] = bytesHostToGuest / seconds;
    // With the 28 bytes of IPv4 and UDP headers each datagram carries on a real line.
    state.counters["guest_to_host_wire_B_per_s"] = (bytesGuestToHost + 28 * datagramsGuestToHost) / seconds;
    state.counters["host_to_guest_wire_B_per_s"] = (bytesHostToGuest + 28 * datagramsHostToGuest) / seconds;
    state.counters["failed"] = failed;
}
BENCHMARK_CAPTURE(BM_NetMatch, clean, NetConditions{})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetMatch, 60ms, NetConditions{.delayMs = 60})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetMatch, 150ms_jitter30, NetConditions{.delayMs = 150, .jitterMs = 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetMatch, 150ms_loss10, NetConditions{.delayMs = 150, .drop = 0.10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetMatch, duplication, NetConditions{.delayMs = 30, .jitterMs = 10, .duplicate = 0.25})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NetMatch, reordering, NetConditions{.delayMs = 30, .jitterMs = 10, .reorder = 0.25})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A thousand matches of 300 ticks over the in-memory network, the relay rows in turn,
// each with its own seed: how many end in a desync or with different states (goal: 0).
void BM_ThousandMatches(benchmark::State& state)
{
    const NetConditions rows[] = {
        {},
        {.delayMs = 60},
        {.delayMs = 150, .jitterMs = 30},
        {.delayMs = 150, .drop = 0.10},
        {.delayMs = 30, .jitterMs = 10, .duplicate = 0.25},
        {.delayMs = 30, .jitterMs = 10, .reorder = 0.25},
    };
    double desyncs = 0, different = 0, unfinished = 0, waits = 0;
    for (auto _ : state) {
        for (std::uint64_t match = 0; match < 1000; ++match) {
            NetConditions conditions = rows[match % std::size(rows)];
            conditions.seed = match + 1;
            nettest::Duel duel(conditions, 150, 300);
            duel.Run();
            const auto& host = duel.host().session;
            const auto& guest = duel.guest().session;
            desyncs += host.status() == net::SessionStatus::Desynced || guest.status() == net::SessionStatus::Desynced;
            unfinished += host.confirmedTicks() < 300 || guest.confirmedTicks() < 300;
            different += !(host.state() == guest.state()) || !(host.state() == ReplayToy(host.ConfirmedInputs()));
            waits += static_cast<double>(host.counters().waits + guest.counters().waits);
        }
    }
    state.counters["desyncs"] = desyncs;
    state.counters["different_ends"] = different;
    state.counters["unfinished"] = unfinished;
    state.counters["waits"] = waits;
}
BENCHMARK(BM_ThousandMatches)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game's own match (the strongest computer against the next) at the default 150 ms
// pace, until it is decided or has run kMatchTicks: the same figures per second of the
// match, and the share of one core the ticks simulated again cost, each timed as the
// session runs it (a tick and a snapshot copy).
void BM_RealNetMatch(benchmark::State& state, NetConditions conditions)
{
    double seconds = 0, rollbacks = 0, resimulated = 0, deepest = 0, waits = 0, ticks = 0;
    double bytesGuestToHost = 0, bytesHostToGuest = 0, resimulationCpu = 0;
    int failed = 0;
    for (auto _ : state) {
        GameOptions rules;
        const net::MatchSettings settings = net::SettingsFrom(rules, 2, 2, 150, 20261213);
        nettest::RealPair pair(conditions, kMatchTicks + 64, nettest::RealPair::Options(),
                               nettest::RealPair::Options(), 150, nettest::ComputerPlan(settings, 4, 3, kMatchTicks));
        if (!pair.ready()) {
            state.SkipWithError(pair.error.c_str());
            return;
        }
        pair.Run(3'600'000);
        const nettest::RealSession* host = pair.host().session();
        const nettest::RealSession* guest = pair.guest().session();
        if (!host || !guest || !(host->confirmedState() == guest->confirmedState())) {
            ++failed;
            continue;
        }
        for (const nettest::RealSession* side : {host, guest}) {
            const net::SessionCounters& counters = side->counters();
            rollbacks += static_cast<double>(counters.rollbacks) / 2;
            resimulated += static_cast<double>(counters.resimulatedTicks) / 2;
            deepest = std::max(deepest, static_cast<double>(counters.deepestRollback));
            waits += static_cast<double>(counters.waits);
        }
        ticks += host->confirmedTicks();
        seconds += static_cast<double>(pair.now()) / 1000.0;
        bytesGuestToHost += static_cast<double>(pair.relay().counters().bytes[0]);
        bytesHostToGuest += static_cast<double>(pair.relay().counters().bytes[1]);

        // A tick and its snapshot as a rollback runs them, over the match just played.
        auto [game, match] = net::MakeMatch(settings);
        const std::vector<TickInput> inputs = host->ConfirmedInputs();
        std::vector<net::MatchState> snapshots;
        snapshots.reserve(inputs.size());
        const auto start = std::chrono::steady_clock::now();
        for (const TickInput& input : inputs) {
            MatchEvents discarded;
            game.Tick(match, input, discarded);
            snapshots.push_back(match);
        }
        const double perTick = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                               static_cast<double>(std::max<std::size_t>(1, inputs.size()));
        benchmark::DoNotOptimize(snapshots.data());
        resimulationCpu = resimulated / seconds * perTick;
    }
    state.counters["match_ticks"] = ticks;
    state.counters["rollbacks_per_s"] = rollbacks / seconds;
    state.counters["deepest_rollback"] = deepest;
    state.counters["resimulated_ticks_per_s"] = resimulated / seconds;
    state.counters["resim_cpu_share"] = resimulationCpu;
    state.counters["waits"] = waits;
    state.counters["guest_to_host_B_per_s"] = bytesGuestToHost / seconds;
    state.counters["host_to_guest_B_per_s"] = bytesHostToGuest / seconds;
    state.counters["failed"] = failed;
}
BENCHMARK_CAPTURE(BM_RealNetMatch, clean, NetConditions{})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealNetMatch, 60ms, NetConditions{.delayMs = 60})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealNetMatch, 150ms_jitter30, NetConditions{.delayMs = 150, .jitterMs = 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealNetMatch, 150ms_loss10, NetConditions{.delayMs = 150, .drop = 0.10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealNetMatch, duplication, NetConditions{.delayMs = 30, .jitterMs = 10, .duplicate = 0.25})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealNetMatch, reordering, NetConditions{.delayMs = 30, .jitterMs = 10, .reorder = 0.25})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One guess at a match code offline, as someone holding a captured handshake would
// make it: the code stretched with Argon2id at the game's own cost (the proof after it
// costs next to nothing). Eight characters of 32 give 2^40 codes to try.
void BM_CodeGuess(benchmark::State& state)
{
    const net::Salt salt{7};
    std::uint64_t guess = 0;
    for (auto _ : state) {
        const std::optional<net::Key> key = net::StretchCode("GUESS" + std::to_string(++guess), salt, net::StretchCost{});
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_CodeGuess)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The handshake in real time on loopback at the game's own cost of stretching: the
// time to begin hosting (the host stretches the code once), and from the guest's join
// to both sides joined (the guest stretches it once, on the challenge).
void BM_Handshake(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double hostingMs = 0, joiningMs = 0, runs = 0;
    for (auto _ : state) {
        net::TransportOptions options;
        options.game = net::ThisGameVersion();
        options.code = "K7Q2-M8XR";
        std::string error;
        const auto begin = Clock::now();
        auto host = net::Transport::Host("127.0.0.1", 0, options, error);
        const auto hosting = Clock::now();
        auto guest = host ? net::Transport::Join("127.0.0.1", host->port(), options, error) : nullptr;
        if (!guest) {
            state.SkipWithError(error.c_str());
            return;
        }
        bool hostJoined = false, guestJoined = false;
        while (!(hostJoined && guestJoined) && Clock::now() - hosting < std::chrono::seconds(10)) {
            for (const net::TransportEvent& event : host->Service())
                hostJoined |= event.kind == net::TransportEvent::Kind::Joined;
            for (const net::TransportEvent& event : guest->Service())
                guestJoined |= event.kind == net::TransportEvent::Kind::Joined;
        }
        if (!(hostJoined && guestJoined)) {
            state.SkipWithError("no handshake within 10 s");
            return;
        }
        hostingMs += std::chrono::duration<double, std::milli>(hosting - begin).count();
        joiningMs += std::chrono::duration<double, std::milli>(Clock::now() - hosting).count();
        ++runs;
    }
    state.counters["hosting_ms"] = hostingMs / runs;
    state.counters["join_to_joined_ms"] = joiningMs / runs;
}
BENCHMARK(BM_Handshake)->Iterations(10)->Unit(benchmark::kMillisecond);

// Matches cut short by a lost connection (the line cut at a different moment in each,
// on a jittery, lossy line): how often the two sides' confirmed ticks differ, and how
// often their last checkpoints (where the replays of a match cut short end) differ.
void BM_LostConnectionEnds(benchmark::State& state, net::Milliseconds tickMs)
{
    constexpr int kTrials = 100;
    double confirmedDiffer = 0, checkpointDiffer = 0, largestGap = 0, unfinished = 0;
    for (auto _ : state) {
        for (int trial = 0; trial < kTrials; ++trial) {
            NetConditions conditions{.delayMs = 40, .jitterMs = 30, .drop = 0.05};
            conditions.seed = static_cast<std::uint64_t>(trial) + 1;
            nettest::NetPair pair(conditions, 1'000'000, nettest::NetPair::Options(), nettest::NetPair::Options(), tickMs);
            if (!pair.ready()) {
                state.SkipWithError(pair.error.c_str());
                return;
            }
            pair.RunFor(4000 + 137 * trial);
            pair.relay().Cut();
            pair.RunFor(6000);
            const nettest::ToyNetSession* host = pair.host().session();
            const nettest::ToyNetSession* guest = pair.guest().session();
            if (!host || !guest || host->status() != net::SessionStatus::Lost ||
                guest->status() != net::SessionStatus::Lost) {
                ++unfinished;
                continue;
            }
            confirmedDiffer += host->confirmedTicks() != guest->confirmedTicks();
            checkpointDiffer += host->checkpointTicks() != guest->checkpointTicks();
            largestGap = std::max(largestGap, std::abs(static_cast<double>(host->confirmedTicks()) - guest->confirmedTicks()));
        }
    }
    state.counters["trials"] = kTrials;
    state.counters["confirmed_ends_differ"] = confirmedDiffer;
    state.counters["checkpoint_ends_differ"] = checkpointDiffer;
    state.counters["largest_confirmed_gap"] = largestGap;
    state.counters["not_lost"] = unfinished;
}
BENCHMARK_CAPTURE(BM_LostConnectionEnds, 150ms_ticks, 150)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LostConnectionEnds, 50ms_ticks, 50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Watchers of the game's own match (the computer at both boards, the usual pace of 150 ms
// a tick, 30 ms each way between the players, 40 ms and 2 % loss to each watcher): what
// one watcher costs the host's line (bytes each way through its relay, ENet's own
// headers and acknowledgements included), and the real time the host spends on its side
// of the match with and without watchers (its session, its ENet and the feed).
void BM_WatchedMatch(benchmark::State& state)
{
    const int watchers = static_cast<int>(state.range(0));
    constexpr net::Milliseconds kPlayMs = 5 * 60 * 1000;
    double toWatcher = 0, fromWatcher = 0, hostMs = 0, feedMs = 0, seconds = 0;
    for (auto _ : state) {
        const net::MatchSettings settings = net::SettingsFrom(GameOptions{}, 2, 2, 150, 20261213);
        nettest::WatchedPair pair({.delayMs = 30}, settings, 1u << 20, 1, 1);
        if (!pair.ready()) {
            state.SkipWithError(pair.pair().error.c_str());
            return;
        }
        std::string error;
        for (int i = 0; i < watchers; ++i)
            if (!pair.AddWatcher({.delayMs = 40, .drop = 0.02, .seed = 7u + static_cast<std::uint64_t>(i)}, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        pair.RunFor(kPlayMs);
        seconds = kPlayMs / 1000.0;
        for (nettest::WatchingMachine& machine : pair.watchers()) {
            toWatcher += static_cast<double>(machine.relay->counters().bytes[1]) / watchers;
            fromWatcher += static_cast<double>(machine.relay->counters().bytes[0]) / watchers;
        }
        hostMs = std::chrono::duration<double, std::milli>(pair.pair().hostTime + pair.feedTime).count();
        feedMs = std::chrono::duration<double, std::milli>(pair.feedTime).count();
    }
    state.counters["host_ms_per_5min"] = hostMs;
    state.counters["feed_ms_per_5min"] = feedMs;
    if (watchers > 0) {
        state.counters["to_watcher_B_per_s"] = toWatcher / seconds;
        state.counters["from_watcher_B_per_s"] = fromWatcher / seconds;
    }
}
BENCHMARK(BM_WatchedMatch)->Arg(0)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

// A watcher arriving after five minutes of play (150 ms a tick: 2000 ticks; 10 ms a
// tick: 30000): the time on the line until its boards show the live picture, and the
// real time its machine spends running the ticks so far unshown.
void BM_LateWatcherCatchUp(benchmark::State& state)
{
    const auto tickMs = static_cast<std::uint16_t>(state.range(0));
    double lineMs = 0, cpuMs = 0, ticks = 0;
    for (auto _ : state) {
        const net::MatchSettings settings = net::SettingsFrom(GameOptions{}, 2, 2, tickMs, 20261214);
        nettest::WatchedPair pair({.delayMs = 30}, settings, 1u << 20, 1, 1);
        std::string error;
        if (!pair.ready()) {
            state.SkipWithError(pair.pair().error.c_str());
            return;
        }
        pair.RunFor(5 * 60 * 1000);
        if (!pair.AddWatcher({.delayMs = 40, .drop = 0.02, .seed = 3}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const net::Milliseconds arrived = pair.pair().now();
        const std::uint32_t confirmedThen = pair.pair().host().session()->confirmedTicks();
        const std::uint32_t margin = static_cast<std::uint32_t>((net::WatchConfig{}.delayMs + net::WatchConfig{}.catchUpMs) / tickMs);
        net::WatchSession& watcher = *pair.watchers()[0].session;
        pair.watchers()[0].reading = false;  // updated here, timed
        std::chrono::steady_clock::duration spent{};
        while (watcher.shownTicks() + margin < confirmedThen && pair.pair().now() - arrived < 60'000) {
            pair.Step();
            const auto start = std::chrono::steady_clock::now();
            watcher.Update(pair.pair().now(), [](auto&&...) {}, [](auto&&...) {});
            spent += std::chrono::steady_clock::now() - start;
        }
        lineMs = static_cast<double>(pair.pair().now() - arrived);
        cpuMs = std::chrono::duration<double, std::milli>(spent).count();
        ticks = static_cast<double>(watcher.caughtUpTicks());
    }
    state.counters["line_ms"] = lineMs;
    state.counters["watcher_cpu_ms"] = cpuMs;
    state.counters["ticks_caught_up"] = ticks;
}
BENCHMARK(BM_LateWatcherCatchUp)->Arg(150)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
