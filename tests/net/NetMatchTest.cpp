#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/net/NetPair.h"

using namespace nettest;
using net::NetConditions;
using net::RefuseReason;
using net::SessionStatus;

namespace {

constexpr std::uint32_t kTicks = 150;
constexpr net::Milliseconds kLimit = 120'000;  // of the pair's clock

void ExpectSameEnd(NetPair& pair)
{
    ASSERT_TRUE(pair.host().session() && pair.guest().session());
    const ToyNetSession& host = *pair.host().session();
    const ToyNetSession& guest = *pair.guest().session();
    ASSERT_EQ(host.status(), SessionStatus::Running);
    ASSERT_EQ(guest.status(), SessionStatus::Running);
    ASSERT_EQ(host.confirmedTicks(), kTicks);
    ASSERT_EQ(guest.confirmedTicks(), kTicks);
    const std::vector<TickInput> kept = host.ConfirmedInputs();
    EXPECT_EQ(guest.ConfirmedInputs(), kept);
    EXPECT_EQ(host.state(), guest.state());
    EXPECT_EQ(host.state(), ReplayToy(kept));
    for (std::uint32_t tick = 0; tick < kTicks; ++tick) {
        ASSERT_EQ(kept[tick].requested & 0x3F, ToyPlayerSlots(pair.host().seed, tick)) << "tick " << tick;
        ASSERT_EQ(kept[tick].requested >> 6, ToyPlayerSlots(pair.guest().seed, tick)) << "tick " << tick;
    }
}

// A UDP socket on 127.0.0.1 that sends stray datagrams, as a stranger on the network.
class Stranger {
public:
    Stranger() : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Stranger() { close(socket_); }
    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int socket_;
};

}  // namespace

// Two peers over ENet through the relay play to the same end, the end the kept input
// gives when replayed, on every kind of network.
TEST(NetMatch, BothEndsAgreeThroughTheRelay)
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
        {"duplication", {.delayMs = 30, .jitterMs = 10, .duplicate = 0.25}},
        {"reordering", {.delayMs = 30, .jitterMs = 10, .reorder = 0.25}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NetPair pair(row.conditions, kTicks);
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.Run(kLimit);
        ExpectSameEnd(pair);
        EXPECT_EQ(pair.host().transport()->badPackets(), 0u);
        EXPECT_EQ(pair.guest().transport()->badPackets(), 0u);
        // The relay did what the row asks.
        EXPECT_EQ(pair.relay().counters().dropped > 0, row.conditions.drop > 0);
        EXPECT_EQ(pair.relay().counters().duplicated > 0, row.conditions.duplicate > 0);
        EXPECT_EQ(pair.relay().counters().reordered > 0, row.conditions.reorder > 0);
    }
}

// The guest's machine vanishes mid-match (nothing passes any more): after five silent
// seconds both sides count the connection as lost; neither hangs.
TEST(NetMatch, AVanishedPeerIsLostAfterFiveSilentSeconds)
{
    NetPair pair({.delayMs = 30}, 100000);
    ASSERT_TRUE(pair.ready()) << pair.error;
    pair.RunFor(3000);
    ASSERT_TRUE(pair.host().session() && pair.guest().session());
    const std::uint32_t reached = pair.host().session()->tick();
    EXPECT_GT(reached, 10u);
    pair.relay().Cut();
    pair.RunFor(4500);
    EXPECT_EQ(pair.host().session()->status(), SessionStatus::Running);
    pair.RunFor(1000);
    EXPECT_EQ(pair.host().session()->status(), SessionStatus::Lost);
    EXPECT_EQ(pair.guest().session()->status(), SessionStatus::Lost);
    EXPECT_LE(pair.host().session()->tick(), reached + 8 + 1);  // the window, then waiting
    // ENet, on the same clock, gives the peer up too, at the latest after six times
    // the timeout.
    pair.RunFor(6 * 5000);
    EXPECT_TRUE(pair.host().disconnected);
    EXPECT_TRUE(pair.guest().disconnected);
    EXPECT_FALSE(pair.host().transport()->joined());
}

// A line cut in the middle of a match: each side has confirmed what the other sent
// last (the two counts often differ by a tick or two), but both keep the same
// checkpoint, the same slots up to it and the same state there, the state those
// slots give when replayed.
TEST(NetMatch, ALostConnectionLeavesBothSidesTheSameCheckpoint)
{
    int confirmedDiffered = 0;
    for (const net::Milliseconds cutAt : {4004, 5555, 7001, 9090, 12345, 15000}) {
        SCOPED_TRACE(cutAt);
        NetPair pair({.delayMs = 40, .jitterMs = 30, .seed = static_cast<std::uint64_t>(cutAt)}, 100000);
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.RunFor(cutAt);
        pair.relay().Cut();
        pair.RunFor(6000);
        ASSERT_TRUE(pair.host().session() && pair.guest().session());
        const ToyNetSession& host = *pair.host().session();
        const ToyNetSession& guest = *pair.guest().session();
        ASSERT_EQ(host.status(), SessionStatus::Lost);
        ASSERT_EQ(guest.status(), SessionStatus::Lost);
        confirmedDiffered += host.confirmedTicks() != guest.confirmedTicks();
        EXPECT_GT(host.checkpointTicks(), 0u);
        EXPECT_EQ(host.checkpointTicks() % 20, 0u);
        EXPECT_EQ(host.checkpointTicks(), guest.checkpointTicks());
        EXPECT_EQ(host.CheckpointInputs(), guest.CheckpointInputs());
        EXPECT_EQ(host.checkpointState(), guest.checkpointState());
        EXPECT_EQ(host.checkpointState(), ReplayToy(host.CheckpointInputs()));
        EXPECT_LE(host.checkpointTicks(), host.confirmedTicks());
        EXPECT_GT(host.checkpointTicks() + 20, host.confirmedTicks());
    }
    // The rows are cuts where the confirmed ticks alone would not agree.
    EXPECT_GT(confirmedDiffered, 0);
}

// A falsified hash on one side stops both, naming the tick.
TEST(NetMatch, AForcedDesyncStopsBothAtItsTick)
{
    NetPair pair({.delayMs = 40, .jitterMs = 10}, 400);
    ASSERT_TRUE(pair.ready()) << pair.error;
    while (!pair.guest().session() && pair.now() < 5000)
        pair.Step();
    ASSERT_TRUE(pair.guest().session());
    pair.guest().session()->CorruptHashForTest(40);
    pair.Run(kLimit);
    pair.RunFor(1000);  // the first to notice stops; the other's hash is on its way
    for (NetSide* side : {&pair.host(), &pair.guest()}) {
        ASSERT_TRUE(side->session());
        EXPECT_EQ(side->session()->status(), SessionStatus::Desynced);
        EXPECT_EQ(side->session()->desyncTick(), 40u);
    }
}

// A guest with the wrong code or another version is refused and told; no match starts.
TEST(NetMatch, TheWrongCodeOrVersionIsRefusedOnBothSides)
{
    struct Row {
        const char* name;
        net::TransportOptions guest;
        RefuseReason reason;
    };
    net::TransportOptions otherGame = NetPair::Options();
    otherGame.game = {2, 51};
    net::TransportOptions otherProtocol = NetPair::Options();
    otherProtocol.protocol = net::kProtocolVersion + 1;
    const Row rows[] = {
        {"wrong code", NetPair::Options("K7Q3"), RefuseReason::WrongCode},
        {"no code", NetPair::Options(""), RefuseReason::WrongCode},
        {"other game version", otherGame, RefuseReason::WrongVersion},
        {"other protocol", otherProtocol, RefuseReason::WrongVersion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NetPair pair({.delayMs = 20}, kTicks, NetPair::Options(), row.guest);
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.Run(5000);
        EXPECT_EQ(pair.guest().refused, row.reason);
        EXPECT_EQ(pair.host().refusedGuests, std::vector<RefuseReason>{row.reason});
        EXPECT_FALSE(pair.host().session());
        EXPECT_FALSE(pair.guest().session());
        EXPECT_FALSE(pair.host().transport()->joined());
    }
}

// A running match takes no third party (it is told the match is busy), and datagrams
// from strangers reach neither side: the match plays on to the same end.
TEST(NetMatch, StrangersAndLatecomersDoNotDisturbAMatch)
{
    NetPair pair({.delayMs = 20}, kTicks);
    ASSERT_TRUE(pair.ready()) << pair.error;
    pair.RunFor(1000);
    ASSERT_TRUE(pair.host().session());

    std::string error;
    auto latecomer = net::Transport::Join("127.0.0.1", pair.host().transport()->port(), NetPair::Options(), error);
    ASSERT_TRUE(latecomer) << error;
    std::optional<RefuseReason> told;
    Stranger stranger;
    for (int step = 0; step < 3000 && !pair.Finished(); ++step) {
        pair.Step();
        for (const net::TransportEvent& event : latecomer->Service())
            if (event.kind == net::TransportEvent::Kind::Refused)
                told = event.reason;
        if (step % 50 == 0) {
            stranger.SendTo(pair.host().transport()->port(), net::Encode(net::Bye{}));
            stranger.SendTo(pair.guest().transport()->port(), {1, 2, 3, 4, 5, 6, 7, 8});
        }
    }
    pair.Run(kLimit);
    EXPECT_EQ(told, RefuseReason::Busy);
    EXPECT_EQ(pair.host().refusedGuests, std::vector<RefuseReason>{RefuseReason::Busy});
    ExpectSameEnd(pair);
}

// A joined peer that keeps sending bad packets (sealed with its key, so truly its own:
// undecodable, or not fitting the match) is disconnected; a few are only counted.
TEST(NetMatch, APeerThatKeepsSendingBadPacketsIsDisconnected)
{
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool reliable;
    };
    const Row rows[] = {
        {"undecodable", {6, net::kProtocolVersion, 0xFF}, false},
        {"a hash for no tick", net::Encode(net::Hash{7, 1}), true},
        {"a second hello", net::Encode(net::Hello{}), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NetPair pair({.delayMs = 10}, 100000);
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.RunFor(1000);
        ASSERT_TRUE(pair.guest().session());
        for (int i = 0; i < 5; ++i)
            pair.guest().transport()->SendBytesForTest(row.bytes, row.reliable, true);
        pair.RunFor(200);
        EXPECT_EQ(pair.host().transport()->badPackets(), 5u);
        EXPECT_EQ(pair.host().session()->status(), SessionStatus::Running);
        for (int i = 0; i < 40; ++i)
            pair.guest().transport()->SendBytesForTest(row.bytes, row.reliable, true);
        pair.RunFor(500);
        EXPECT_TRUE(pair.host().tooManyBadPackets);
        EXPECT_EQ(pair.host().session()->status(), SessionStatus::Lost);
        pair.RunFor(6000);
        EXPECT_EQ(pair.guest().session()->status(), SessionStatus::Lost);
    }
}

// The guest pauses: both machines stop at the same tick and stay connected through a
// pause longer than the five seconds of silence; the host resumes and both play on to
// the same end.
TEST(NetMatch, APauseHoldsBothMachinesAtOneTick)
{
    NetPair pair({.delayMs = 60, .jitterMs = 20, .drop = 0.05}, kTicks);
    ASSERT_TRUE(pair.ready()) << pair.error;
    pair.RunFor(3000);
    ASSERT_TRUE(pair.host().session() && pair.guest().session());
    pair.guest().session()->RequestPause();
    pair.RunFor(2000);
    ASSERT_TRUE(pair.host().session()->paused());
    ASSERT_TRUE(pair.guest().session()->paused());
    const std::uint32_t pausedAt = pair.guest().session()->tick();
    EXPECT_EQ(pair.host().session()->tick(), pausedAt);
    EXPECT_EQ(pair.host().session()->pausedBy(), 1);

    pair.RunFor(8000);
    EXPECT_EQ(pair.host().session()->tick(), pausedAt);
    EXPECT_EQ(pair.host().session()->status(), SessionStatus::Running);
    EXPECT_EQ(pair.guest().session()->status(), SessionStatus::Running);
    EXPECT_FALSE(pair.host().disconnected || pair.guest().disconnected);

    pair.host().session()->RequestResume(pair.now());
    pair.Run(kLimit);
    ExpectSameEnd(pair);
}
