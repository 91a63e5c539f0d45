// Hostile peers on loopback: a stranger replaying a captured hello, packets forged from
// the guest's own address, connects that are never finished, a run of wrong codes and a
// flood of junk. Each time the host keeps working for the real guest.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "tests/net/NetPair.h"

using namespace nettest;
using net::RefuseReason;
using net::SessionStatus;
using net::Transport;
using net::TransportEvent;
using Kind = net::TransportEvent::Kind;

namespace {

constexpr std::uint32_t kTicks = 150;
constexpr net::Milliseconds kLimit = 120'000;

// Transports serviced together on one millisecond clock (ENet's included), each one's
// events kept.
class Lab {
public:
    Lab() { Transport::SetClockForTest(kEpoch); }

    Transport* Add(std::unique_ptr<Transport> transport)
    {
        transports_.push_back(std::move(transport));
        return transports_.back().get();
    }

    void Run(net::Milliseconds duration)
    {
        for (const net::Milliseconds end = now_ + duration; now_ < end;) {
            ++now_;
            Transport::SetClockForTest(static_cast<std::uint32_t>(kEpoch + now_));
            for (auto& transport : transports_)
                for (TransportEvent& event : transport->Service())
                    events_[transport.get()].push_back(std::move(event));
        }
    }

    // Runs until `transport` reports an event of one of the kinds (or the time is up).
    std::optional<TransportEvent> RunUntil(Transport* transport, std::initializer_list<Kind> kinds,
                                           net::Milliseconds limit = 10'000)
    {
        for (const net::Milliseconds end = now_ + limit; now_ < end;) {
            Run(1);
            for (const TransportEvent& event : events_[transport])
                for (const Kind kind : kinds)
                    if (event.kind == kind)
                        return event;
        }
        return std::nullopt;
    }

    std::vector<TransportEvent>& EventsOf(Transport* transport) { return events_[transport]; }
    net::Milliseconds now() const { return now_; }

private:
    static constexpr net::Milliseconds kEpoch = 1'000'000;
    std::vector<std::unique_ptr<Transport>> transports_;
    std::map<Transport*, std::vector<TransportEvent>> events_;
    net::Milliseconds now_ = 0;
};

net::TransportOptions GuestFrom(const std::string& localAddress, const std::string& code = "K7Q2")
{
    net::TransportOptions options = NetPair::Options(code);
    options.localAddress = localAddress;
    return options;
}

std::unique_ptr<Transport> MakeHost(net::TransportOptions options = NetPair::Options())
{
    std::string error;
    auto host = Transport::Host("127.0.0.1", 0, std::move(options), error);
    EXPECT_TRUE(host) << error;
    return host;
}

std::unique_ptr<Transport> MakeGuest(std::uint16_t port, net::TransportOptions options)
{
    std::string error;
    auto guest = Transport::Join("127.0.0.1", port, std::move(options), error);
    EXPECT_TRUE(guest) << error;
    return guest;
}

// A plain UDP socket on a loopback address of its own, sending what a hostile machine
// would: junk, or the first datagram of an ENet connect that it never finishes.
class RawSender {
public:
    explicit RawSender(const char* address) : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, address, &from.sin_addr);
        bind(socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
    ~RawSender() { close(socket_); }
    RawSender(const RawSender&) = delete;
    RawSender& operator=(const RawSender&) = delete;

    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // The 52 bytes of an ENet connect: the protocol header with its sent time, the
    // command header, and the connect command (big-endian fields).
    static std::vector<std::uint8_t> HalfOpenConnect(std::uint32_t connectId)
    {
        std::vector<std::uint8_t> bytes;
        auto u8 = [&](unsigned value) { bytes.push_back(static_cast<std::uint8_t>(value)); };
        auto u16 = [&](unsigned value) { u8(value >> 8); u8(value); };
        auto u32 = [&](std::uint32_t value) { u16(value >> 16); u16(value & 0xFFFF); };
        u16(0x0FFF | 0x8000);  // no peer yet, sent time follows
        u16(0);
        u8(2 | 0x80);  // connect, to be acknowledged
        u8(0xFF);
        u16(1);
        u16(0);       // outgoing peer id
        u8(0xFF);     // session ids
        u8(0xFF);
        u32(1392);    // mtu
        u32(32768);   // window
        u32(2);       // channels
        u32(0);
        u32(0);
        u32(5000);
        u32(2);
        u32(2);
        u32(connectId);
        u32(0);
        return bytes;
    }

private:
    int socket_;
};

bool AnyOf(const std::vector<TransportEvent>& events, Kind kind)
{
    return std::any_of(events.begin(), events.end(), [&](const TransportEvent& event) { return event.kind == kind; });
}

void ExpectBothEndsAlike(NetPair& pair)
{
    ASSERT_TRUE(pair.host().session() && pair.guest().session());
    const ToyNetSession& host = *pair.host().session();
    const ToyNetSession& guest = *pair.guest().session();
    EXPECT_EQ(host.status(), SessionStatus::Running);
    EXPECT_EQ(guest.status(), SessionStatus::Running);
    EXPECT_EQ(host.confirmedTicks(), kTicks);
    EXPECT_EQ(guest.confirmedTicks(), kTicks);
    EXPECT_EQ(host.ConfirmedInputs(), guest.ConfirmedInputs());
    EXPECT_EQ(host.state(), guest.state());
}

}  // namespace

// A hello captured from the real guest and sent again by a stranger from another
// address, to a host waiting again, is refused: the proof was for the first
// connection's challenge only.
TEST(HostilePeer, AReplayedHelloFromAnotherAddressIsRefused)
{
    Lab lab;
    Transport* host = lab.Add(MakeHost());
    Transport* guest = lab.Add(MakeGuest(host->port(), GuestFrom("127.0.0.1")));
    ASSERT_TRUE(lab.RunUntil(guest, {Kind::Joined}));
    const std::vector<std::uint8_t> captured = guest->sentHello();
    ASSERT_FALSE(captured.empty());
    guest->Disconnect();
    ASSERT_TRUE(lab.RunUntil(host, {Kind::Disconnected}));

    net::TransportOptions stranger = GuestFrom("127.0.0.2", "");
    stranger.helloForTest = captured;
    Transport* replayer = lab.Add(MakeGuest(host->port(), stranger));
    const std::optional<TransportEvent> told = lab.RunUntil(replayer, {Kind::Joined, Kind::Refused});
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind, Kind::Refused);
    EXPECT_EQ(told->reason, RefuseReason::WrongCode);
    EXPECT_FALSE(host->joined());
    EXPECT_EQ(replayer->sentHello(), captured);
}

// The handshake at the game's own cost of stretching works, and a guest refuses a host
// that asks for a weaker stretch than its own (whoever runs it could search the code
// from the guest's proof faster): the host never gets a proof.
TEST(HostilePeer, AGuestRefusesAHostAskingForAWeakStretch)
{
    struct Row {
        const char* name;
        net::StretchCost hostAsks;
        bool joins;
    };
    const Row rows[] = {
        {"the game's own cost", net::StretchCost{}, true},
        {"fewer passes", net::StretchCost{1, net::StretchCost{}.memoryKiB}, false},
        {"less memory", net::StretchCost{net::StretchCost{}.passes, 64}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lab lab;
        net::TransportOptions hostOptions = NetPair::Options();
        hostOptions.stretch = row.hostAsks;
        Transport* host = lab.Add(MakeHost(hostOptions));
        net::TransportOptions guestOptions = GuestFrom("127.0.0.1");
        guestOptions.stretch = net::StretchCost{};
        Transport* guest = lab.Add(MakeGuest(host->port(), guestOptions));
        const std::optional<TransportEvent> told = lab.RunUntil(guest, {Kind::Joined, Kind::Refused});
        ASSERT_TRUE(told);
        EXPECT_EQ(told->kind, row.joins ? Kind::Joined : Kind::Refused);
        lab.Run(200);
        EXPECT_EQ(host->joined(), row.joins);
        EXPECT_EQ(AnyOf(lab.EventsOf(host), Kind::RefusedGuest), false);  // no proof came to check
    }
}

// Packets forged from the guest's own address in the middle of a match (as anyone on
// the same network could send them) are dropped and counted, never obeyed, and never
// cost the real guest its connection: the match plays to the same end on both sides.
TEST(HostilePeer, PacketsForgedFromTheGuestsAddressAreNeverObeyed)
{
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool reliable;
        bool sealed;  // with the guest's own key: a real packet on the wrong channel
        int copies;
    };
    const Row rows[] = {
        {"a pause on the input channel", net::Encode(net::Pause{20, 1}), false, false, 8},
        {"a pause on the control channel", net::Encode(net::Pause{20, 1}), true, false, 8},
        {"a sealed pause on the input channel", net::Encode(net::Pause{20, 1}), false, true, 8},
        {"a goodbye", net::Encode(net::Bye{}), true, false, 8},
        {"undecodable packets", {6, net::kProtocolVersion, 0xFF}, false, false, 100},
        {"undecodable packets, reliably", {9, 9, 9, 9}, true, false, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NetPair pair({.delayMs = 20}, kTicks);
        ASSERT_TRUE(pair.ready()) << pair.error;
        pair.RunFor(1000);
        ASSERT_TRUE(pair.host().session());
        for (int i = 0; i < row.copies; ++i)
            pair.guest().transport()->SendBytesForTest(row.bytes, row.reliable, row.sealed);
        pair.RunFor(500);
        EXPECT_FALSE(pair.host().session()->pausing());
        EXPECT_EQ(pair.host().transport()->rejectedPackets(), static_cast<std::uint64_t>(row.copies));
        EXPECT_EQ(pair.host().transport()->badPackets(), 0u);
        EXPECT_FALSE(pair.host().tooManyBadPackets);
        pair.Run(kLimit);
        ExpectBothEndsAlike(pair);
    }
}

// A sealed packet seen once is not obeyed a second time: the guest's real pause,
// captured and sent again after the host resumed, stops nothing.
TEST(HostilePeer, ACapturedPauseSentAgainIsNotObeyed)
{
    NetPair pair({.delayMs = 20}, kTicks);
    ASSERT_TRUE(pair.ready()) << pair.error;
    pair.RunFor(1000);
    ASSERT_TRUE(pair.guest().session());
    const std::uint32_t at = pair.guest().session()->tick() + 2;
    const std::vector<std::uint8_t> captured = pair.guest().transport()->SealForTest(net::Pause{at, 1});
    pair.guest().transport()->SendBytesForTest(captured, true, false);
    pair.RunFor(500);
    ASSERT_TRUE(pair.host().session()->pausing());
    pair.host().session()->RequestResume(pair.now());
    pair.RunFor(500);
    ASSERT_FALSE(pair.host().session()->pausing());

    for (int i = 0; i < 8; ++i)
        pair.guest().transport()->SendBytesForTest(captured, true, false);
    pair.RunFor(500);
    EXPECT_FALSE(pair.host().session()->pausing());
    EXPECT_EQ(pair.host().transport()->rejectedPackets(), 8u);
    pair.Run(kLimit);
    ExpectBothEndsAlike(pair);
}

// Connects that are never finished (52 bytes each, never answered) do not lock a
// waiting host: the real guest joins, at once when a few hold places, within the
// few seconds a stranger may hold one when many do.
TEST(HostilePeer, HalfOpenConnectsDoNotLockOutTheRealGuest)
{
    struct Row {
        const char* name;
        int addresses;
        int connectsEach;
        net::Milliseconds joinedBy;  // after the connects went out
    };
    const Row rows[] = {
        {"two from the guest's address", 1, 2, 1000},
        {"four from each of ten addresses", 10, 4, 5000},  // every place taken for a while
        {"forty from one address", 1, 40, 5000},          // the address's places taken
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lab lab;
        Transport* host = lab.Add(MakeHost());
        std::uint32_t connectId = 1000;
        for (int address = 0; address < row.addresses; ++address) {
            const std::string from = row.addresses == 1 ? "127.0.0.1" : "127.0.0." + std::to_string(10 + address);
            RawSender sender(from.c_str());
            for (int i = 0; i < row.connectsEach; ++i)
                sender.SendTo(host->port(), RawSender::HalfOpenConnect(++connectId));
        }
        lab.Run(50);
        Transport* guest = lab.Add(MakeGuest(host->port(), GuestFrom("127.0.0.1")));
        const std::optional<TransportEvent> told = lab.RunUntil(guest, {Kind::Joined, Kind::Refused, Kind::NoAnswer});
        ASSERT_TRUE(told);
        EXPECT_EQ(told->kind, Kind::Joined);
        EXPECT_LE(lab.now(), row.joinedBy);
        EXPECT_TRUE(host->joined());
    }
}

// Two guests with the code in the middle of their handshakes at once: the first to
// answer joins, the other is told the match is busy (not left without an answer).
TEST(HostilePeer, OfTwoGuestsAtOnceOneJoinsAndTheOtherIsToldBusy)
{
    Lab lab;
    Transport* host = lab.Add(MakeHost());
    Transport* first = lab.Add(MakeGuest(host->port(), GuestFrom("127.0.0.2")));
    Transport* second = lab.Add(MakeGuest(host->port(), GuestFrom("127.0.0.3")));
    lab.Run(3000);
    std::vector<Kind> outcomes;
    for (Transport* guest : {first, second})
        for (const TransportEvent& event : lab.EventsOf(guest))
            if (event.kind != Kind::Received)
                outcomes.push_back(event.kind);
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<Kind>{Kind::Joined, Kind::Refused}));
    for (Transport* guest : {first, second}) {
        for (const TransportEvent& event : lab.EventsOf(guest)) {
            if (event.kind == Kind::Refused) {
                EXPECT_EQ(event.reason, RefuseReason::Busy);
            }
        }
    }
    EXPECT_TRUE(host->joined());
}

// A run of wrong codes from one address is limited: after a few, that address is
// refused without its code being looked at (the right one too), other addresses are
// not, and after a while the address may try again.
TEST(HostilePeer, ARunOfWrongCodesIsLimitedPerAddress)
{
    Lab lab;
    Transport* host = lab.Add(MakeHost());
    auto attempt = [&](const char* from, const char* code) {
        Transport* guest = lab.Add(MakeGuest(host->port(), GuestFrom(from, code)));
        const std::optional<TransportEvent> told = lab.RunUntil(guest, {Kind::Joined, Kind::Refused, Kind::NoAnswer});
        return told ? (told->kind == Kind::Joined ? std::optional<RefuseReason>{} : told->reason)
                    : std::optional<RefuseReason>{RefuseReason::Busy};
    };
    std::vector<std::optional<RefuseReason>> told;
    for (int i = 0; i < 7; ++i)
        told.push_back(attempt("127.0.0.2", "WRONG"));
    const std::vector<std::optional<RefuseReason>> expected = {
        RefuseReason::WrongCode,    RefuseReason::WrongCode,    RefuseReason::WrongCode, RefuseReason::WrongCode,
        RefuseReason::WrongCode,    RefuseReason::TooManyTries, RefuseReason::TooManyTries,
    };
    EXPECT_EQ(told, expected);
    EXPECT_EQ(attempt("127.0.0.2", "K7Q2"), RefuseReason::TooManyTries);
    EXPECT_EQ(attempt("127.0.0.3", "WRONG"), RefuseReason::WrongCode);
    EXPECT_FALSE(host->joined());
    lab.Run(4000);
    EXPECT_EQ(attempt("127.0.0.2", "K7Q2"), std::nullopt);  // joined
    EXPECT_TRUE(host->joined());
}

// A flood of junk and of unfinished connects, before the guest comes and during the
// match, leaves the host working: the match plays to the same end.
TEST(HostilePeer, AJunkFloodLeavesTheHostWorking)
{
    NetPair pair({.delayMs = 20}, kTicks);
    ASSERT_TRUE(pair.ready()) << pair.error;
    std::mt19937_64 random(7);
    const std::uint16_t hostPort = pair.host().transport()->port();
    auto flood = [&](int datagrams) {
        RawSender junk("127.0.0.5");
        for (int i = 0; i < datagrams; ++i) {
            std::vector<std::uint8_t> bytes(random() % 300);
            for (std::uint8_t& byte : bytes)
                byte = static_cast<std::uint8_t>(random());
            if (i % 10 == 0)
                bytes = RawSender::HalfOpenConnect(static_cast<std::uint32_t>(random()));
            junk.SendTo(hostPort, bytes);
            if (i % 500 == 0)
                pair.Step();  // the host reads on, as it would
        }
    };
    flood(20'000);
    pair.RunFor(1000);
    ASSERT_TRUE(pair.host().session());
    flood(20'000);
    pair.Run(kLimit);
    ExpectBothEndsAlike(pair);
    EXPECT_EQ(pair.host().transport()->badPackets(), 0u);
}

// A guest that gets no answer is told so within five seconds, not that a match was
// lost: where nobody listens, and where something swallows every datagram.
TEST(HostilePeer, AGuestWithNoAnswerIsToldWithinFiveSeconds)
{
    for (const bool swallowing : {false, true}) {
        SCOPED_TRACE(swallowing ? "a socket that never answers" : "nobody listens");
        Lab lab;
        const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        if (!swallowing)
            close(socket);
        Transport* guest = lab.Add(MakeGuest(ntohs(address.sin_port), GuestFrom("127.0.0.1")));
        const std::optional<TransportEvent> told = lab.RunUntil(guest, {Kind::NoAnswer, Kind::Disconnected, Kind::Refused}, 60'000);
        if (swallowing)
            close(socket);
        ASSERT_TRUE(told);
        EXPECT_EQ(told->kind, Kind::NoAnswer);
        EXPECT_LE(lab.now(), 5000);
        lab.Run(40'000);
        EXPECT_FALSE(AnyOf(lab.EventsOf(guest), Kind::Disconnected));
    }
}
