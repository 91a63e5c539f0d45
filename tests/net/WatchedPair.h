#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/UdpRelay.h"
#include "net/WatchFeed.h"
#include "net/WatchSession.h"
#include "tests/net/ComputerPlan.h"

// A pair of machines playing the game's own match (the computer at both boards) and
// machines watching it, all on loopback and on the pair's clock: each watcher talks
// to the host through a relay of its own, and the host's watch feed runs after each
// step of the pair, as the window runs it after each update of the match.
namespace nettest {

constexpr const char* kWatchCode = "W4TC-HME2";

inline net::TransportOptions HostWithWatchers()
{
    net::TransportOptions options = RealPair::Options();
    options.watchCode = kWatchCode;
    return options;
}

inline net::TransportOptions WatcherOptions(const std::string& code = kWatchCode)
{
    net::TransportOptions options = RealPair::Options(code);
    options.watching = true;
    return options;
}

struct WatchingMachine {
    std::unique_ptr<net::UdpRelay> relay;
    std::unique_ptr<net::WatchSession> session;
    bool reading = true;  // false: the machine stopped handling what arrives
    std::uint64_t presented = 0;
    std::uint64_t redraws = 0;
};

class WatchedPair {
public:
    WatchedPair(net::NetConditions conditions, const net::MatchSettings& settings, std::uint32_t mostTicks,
                int hostLevel = 2, int guestLevel = 3, net::TransportOptions hostOptions = HostWithWatchers())
        : settings_(settings),
          pair_(conditions, mostTicks + 64, hostOptions, RealPair::Options(), settings.tickMs,
                ComputerPlan(settings, hostLevel, guestLevel, mostTicks))
    {
    }

    bool ready() const { return pair_.ready(); }
    // Real time spent feeding the watchers (for measurements).
    std::chrono::steady_clock::duration feedTime{};
    RealPair& pair() { return pair_; }
    net::WatchFeed& feed() { return feed_; }
    std::vector<WatchingMachine>& watchers() { return watchers_; }

    // A watcher joins through a relay of its own with these conditions; false with the
    // reason in `error` when it cannot be set up.
    bool AddWatcher(net::NetConditions conditions, std::string& error,
                    net::TransportOptions options = WatcherOptions(), net::WatchConfig config = {})
    {
        WatchingMachine machine;
        machine.relay = std::make_unique<net::UdpRelay>(pair_.host().transport()->port(), conditions, error);
        if (!machine.relay->valid())
            return false;
        auto transport = net::Transport::Join("127.0.0.1", machine.relay->port(), options, error);
        if (!transport)
            return false;
        machine.session = std::make_unique<net::WatchSession>(std::move(transport), config);
        watchers_.push_back(std::move(machine));
        return true;
    }

    void Step()
    {
        pair_.Step();
        if (net::Transport* host = pair_.host().transport()) {
            const auto start = std::chrono::steady_clock::now();
            feed_.Update(*host, Fed(), pair_.now());
            feedTime += std::chrono::steady_clock::now() - start;
        }
        for (WatchingMachine& machine : watchers_) {
            machine.relay->Pump(pair_.now());
            if (machine.reading)
                machine.session->Update(
                    pair_.now(), [&](const MatchEvents&, const net::MatchState&) { ++machine.presented; },
                    [&](const net::MatchState&) { ++machine.redraws; });
        }
    }

    void RunFor(net::Milliseconds duration)
    {
        const net::Milliseconds end = pair_.now() + duration;
        while (pair_.now() < end)
            Step();
    }

    // Until the players' match is decided, then a while longer for the watchers to
    // show its end.
    void RunToEnd(net::Milliseconds limit, net::Milliseconds after = 3000)
    {
        const net::Milliseconds end = pair_.now() + limit;
        while (!pair_.Finished() && pair_.now() < end)
            Step();
        RunFor(after);
    }

    // The host's replay of the match, as the window keeps it.
    std::string HostReplay()
    {
        const RealSession& host = *pair_.host().session();
        const bool cutShort = !host.confirmedState().ended && host.status() != net::SessionStatus::Desynced;
        return net::MatchReplay(settings_, cutShort ? host.CheckpointInputs() : host.ConfirmedInputs(),
                                cutShort ? host.CheckpointState() : host.confirmedState(), Header())
            .text;
    }

    static ReplayHeader Header()
    {
        ReplayHeader header;
        header.program = "test";
        return header;
    }

private:
    std::optional<net::FedMatch> Fed()
    {
        const RealSession* session = pair_.host().session();
        if (!session)
            return std::nullopt;
        return net::FedFrom(*session, pair_.host().peer->matchesBegun(), settings_, {});
    }

    net::MatchSettings settings_;
    RealPair pair_;
    net::WatchFeed feed_;
    std::vector<WatchingMachine> watchers_;
};

}  // namespace nettest
