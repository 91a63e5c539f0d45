#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "net/MatchGame.h"
#include "opponent/ComputerPlayer.h"
#include "opponent/Strength.h"
#include "tests/net/NetPair.h"

// The game's own match for a pair of machines, each local board played by the computer
// opponent at a strength of its own; a side is done when its confirmed match is decided
// or has run `mostTicks` ticks.
namespace nettest {

using RealPair = BasicNetPair<net::MatchGame>;
using RealSide = RealPair::NetSide;
using RealSession = RealPair::Session;

// The computer at each board: the host's at the left, the guest's at the right.
struct ComputerSeats {
    ComputerSeats(int hostLevel, int guestLevel)
        : players{opponent::ComputerPlayer(0, opponent::Strength::ForLevel(hostLevel)),
                  opponent::ComputerPlayer(1, opponent::Strength::ForLevel(guestLevel))}
    {
    }
    std::array<opponent::ComputerPlayer, 2> players;
};

inline NetGamePlan<net::MatchGame> ComputerPlan(const net::MatchSettings& settings, int hostLevel, int guestLevel,
                                                std::uint32_t mostTicks)
{
    auto seats = std::make_shared<ComputerSeats>(hostLevel, guestLevel);
    NetGamePlan<net::MatchGame> plan;
    plan.settings = settings;
    plan.factory = [](const net::MatchSettings& match) { return net::MakeMatch(match); };
    const GameOptions options = net::MatchOptions(settings);
    plan.slots = [seats, options](RealSide& side, std::uint32_t) -> std::uint8_t {
        // The computer sees what the player at that machine sees: the present, guessed state.
        return seats->players[static_cast<std::size_t>(side.side)].KeysFor(side.session()->state().match, options);
    };
    plan.countEvents = [](const MatchEvents& events) { return events.List().size(); };
    plan.done = [mostTicks](const RealSession& session) {
        return session.confirmedState().ended || session.confirmedTicks() >= mostTicks;
    };
    return plan;
}

}  // namespace nettest
