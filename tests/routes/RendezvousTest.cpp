/*
 * Tests the rendezvous wire format and the lobby that speaks it. The first tests call Encode and
 * Decode directly: every message kind must survive a round trip at one exact length, and altered,
 * truncated or random bytes must decode to nothing. TagOfCode, IsEndpointText, ResolveEndpoint and
 * ParseEndpoint are checked against tables of text. The later tests push encoded datagrams into a
 * LobbyService through the Lobby helper, whose clock the test moves by hand. The lobby's
 * registrations, expiry, caps and rate limits are then seen only through its decoded replies and
 * its counters.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "routes/LobbyService.h"
#include "routes/Rendezvous.h"

using namespace net::rendezvous;

namespace {

// Fills every byte of the tag from the seed, so different seeds give different tags. For example,
// seed 1 gives the bytes 31, 32, 33 and so on, and seed 3 starts at 93. Values past 255 wrap in
// the uint8_t cast.
Tag SomeTag(std::uint8_t seed)
{
    Tag tag{};
    for (std::size_t i = 0; i < tag.size(); ++i)
        tag[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return tag;
}

// Sets only the kind and the tag. All other fields keep their defaults, so the field-by-field
// comparisons after a round trip compare defaults for kinds that do not carry them.
Message WithTag(Kind kind, const Tag& tag)
{
    Message message;
    message.kind = kind;
    message.tag = tag;
    return message;
}

// Shorthand for the wire bytes of a tag-only message, as a client would send it.
std::vector<std::uint8_t> Bytes(Kind kind, const Tag& tag)
{
    return Encode(WithTag(kind, tag));
}

}  // namespace

// Every kind goes out and comes back the same, at one exact size.
TEST(Rendezvous, EveryKindComesBackAsItWent)
{
    // Two arbitrary endpoints whose addresses and ports must come back unchanged through the kinds
    // that carry endpoints.
    const Endpoint a{0x14770102, 40000};
    const Endpoint b{0xC0A80005, 24716};
    std::vector<Message> messages;
    // The four client kinds that carry only a tag share one tag. The kinds after them each fill
    // the fields their layout holds.
    for (Kind kind : {Kind::Register, Kind::Lookup, Kind::RelayRequest, Kind::Unregister})
        messages.push_back(WithTag(kind, SomeTag(3)));
    Message registered;
    registered.kind = Kind::Registered;
    registered.seen = a;
    registered.seconds = 30;
    messages.push_back(registered);
    Message introduce;
    introduce.kind = Kind::Introduce;
    introduce.peer = a;
    introduce.seen = b;
    messages.push_back(introduce);
    // Copying introduce keeps peer and seen, so the RelayReady case carries both endpoints as well
    // as its port and token.
    Message ready = introduce;
    ready.kind = Kind::RelayReady;
    ready.relayPort = 50123;
    // Token bytes 0xA0, 0xA1 and so on differ from each other, so a swapped or shifted byte would
    // show in the comparison.
    for (std::size_t i = 0; i < ready.token.size(); ++i)
        ready.token[i] = static_cast<std::uint8_t>(0xA0 + i);
    messages.push_back(ready);
    Message bind;
    bind.kind = Kind::RelayBind;
    bind.token = ready.token;
    messages.push_back(bind);
    Message bound;
    bound.kind = Kind::RelayBound;
    bound.seen = b;
    messages.push_back(bound);
    Message notFound;
    notFound.kind = Kind::NotFound;
    messages.push_back(notFound);
    Message refused;
    refused.kind = Kind::Refused;
    refused.reason = RefuseReason::HostBusy;
    messages.push_back(refused);
    Message probe = WithTag(Kind::Probe, SomeTag(9));
    probe.answer = true;
    messages.push_back(probe);

    // Re-encoding the decoded message must give the same bytes. This also covers fields not
    // compared one by one, such as seconds, reason and answer.
    for (const Message& message : messages) {
        const auto bytes = Encode(message);
        const auto back = Decode(bytes.data(), bytes.size());
        ASSERT_TRUE(back) << "kind " << int(message.kind);
        EXPECT_EQ(Encode(*back), bytes);
        EXPECT_EQ(back->tag, message.tag);
        EXPECT_EQ(back->peer, message.peer);
        EXPECT_EQ(back->seen, message.seen);
        EXPECT_EQ(back->relayPort, message.relayPort);
        EXPECT_EQ(back->token, message.token);
        // One byte more or less is not a message.
        auto longer = bytes;
        // Decode accepts only the exact length of each kind. One trailing zero byte or one missing
        // byte makes the whole datagram invalid.
        longer.push_back(0);
        EXPECT_FALSE(Decode(longer.data(), longer.size())) << "kind " << int(message.kind);
        EXPECT_FALSE(Decode(bytes.data(), bytes.size() - 1)) << "kind " << int(message.kind);
    }
}

TEST(Rendezvous, FaultyBytesAreNoMessage)
{
    const auto good = Bytes(Kind::Lookup, SomeTag(1));
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Per these cases, bytes 0 to 3 hold the magic, byte 4 the version and byte 5 the kind. Both
    // an older and a newer version are refused, so the decoder accepts one version exactly rather
    // than a minimum.
    const Case cases[] = {
        {"magic", 0, 'X'},
        {"the version before relay ports", 4, 1},
        {"a later version", 4, 3},
        {"kind 0", 5, 0},
        {"unknown kind", 5, 77},
    };
    for (const Case& fault : cases) {
        auto bytes = good;
        bytes[fault.at] = fault.value;
        EXPECT_FALSE(Decode(bytes.data(), bytes.size())) << fault.what;
    }
    Message refused;
    refused.kind = Kind::Refused;
    auto bytes = Encode(refused);
    // The refusal reason sits in the last byte of a Refused message, and a value outside the known
    // reasons must be refused.
    bytes.back() = 9;
    EXPECT_FALSE(Decode(bytes.data(), bytes.size())) << "an unknown refusal";
    auto probe = Bytes(Kind::Probe, SomeTag(2));
    // The probe's answer flag is the last byte, and only 0 or 1 are accepted as a bool.
    probe.back() = 2;
    EXPECT_FALSE(Decode(probe.data(), probe.size())) << "a probe flag other than 0 or 1";
    Message ready;
    ready.kind = Kind::RelayReady;
    // A RelayReady with port 0 can be encoded but is refused on decoding, so a received relay port
    // is never zero.
    ready.relayPort = 0;
    const auto noPort = Encode(ready);
    EXPECT_FALSE(Decode(noPort.data(), noPort.size())) << "a relay on port 0";
    // A null pointer with length zero is refused like any too-short input.
    EXPECT_FALSE(Decode(nullptr, 0));

    // Random bytes, with and without the magic, never crash and are never taken.
    std::mt19937 random(5);
    // Odd iterations with at least six bytes get the real magic and version plus a kind from a
    // small range. This way the random bodies get past the header and reach the per-kind checks.
    for (int i = 0; i < 200000; ++i) {
        std::vector<std::uint8_t> junk(random() % 40);
        for (auto& byte : junk)
            byte = static_cast<std::uint8_t>(random());
        if (i % 2 && junk.size() >= 6) {
            std::copy(good.begin(), good.begin() + 5, junk.begin());
            junk[5] = static_cast<std::uint8_t>(random() % 14);
        }
        // Whatever does decode must re-encode to the very same bytes, so no two distinct byte
        // strings decode to one message.
        if (const auto message = Decode(junk.data(), junk.size())) {
            EXPECT_EQ(Encode(*message), junk);
        }
    }
}

// The tag depends on every character of the code, not on how it was typed (the dash,
// the case: a guest finds the host whichever way the code was written down), and says
// nothing readable of it.
TEST(Rendezvous, TagOfCodeIsOnePerCodeHoweverTypedAndDiffersBetweenCodes)
{
    for (const char* typed : {"ABCD-EFGH", "abcd-efgh", "ABCDEFGH", "abcd efgh"})
        EXPECT_EQ(TagOfCode(typed), TagOfCode("ABCD-EFGH")) << typed;
    // Includes the empty code and a one-letter code, and every pair of these must give different
    // tags.
    const std::vector<std::string> codes = {"ABCD-EFGH", "ABCD-EFGJ", "BACD-EFGH", "", "A"};
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (std::size_t j = i + 1; j < codes.size(); ++j)
            EXPECT_NE(TagOfCode(codes[i]), TagOfCode(codes[j])) << codes[i] << " / " << codes[j];
    const Tag tag = TagOfCode("ABCD");
    // Viewing the tag bytes as characters must not reveal the code text.
    const std::string text(tag.begin(), tag.end());
    EXPECT_EQ(text.find("ABCD"), std::string::npos);
}

// A lobby may be named: the text is checked without a lookup, and only `localhost`
// is looked up here.
TEST(Rendezvous, ALobbyIsAnAddressOrAHostName)
{
    struct Case {
        const char* text;
        bool lobby;
    };
    const Case cases[] = {
        {"20.77.0.1", true},          {"20.77.0.1:5000", true},     {"lobby.example", true},
        {"lobby.example:5000", true}, {"my-lobby.example", true},   {"localhost", true},
        {"lobby.example:0", false},   {"lobby.example:x", false},   {"lobby..example", false},
        {"-lobby.example", false},    {"lobby-.example", false},    {"lobby example", false},
        {"lobby_example", false},     {".lobby", false},            {"lobby.", false},
        {"1.2.3", false},             {"[::1]:24718", false},       {"", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(IsEndpointText(test.text), test.lobby) << test.text;

    // localhost is the only name resolved in this test. An explicit port of 5000 is kept.
    const auto local = ResolveEndpoint("localhost:5000", kDefaultLobbyPort);
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, (Endpoint{0x7F000001, 5000}));
    // Without a port, the default lobby port passed in is used.
    EXPECT_EQ(ResolveEndpoint("20.77.0.1", kDefaultLobbyPort), (Endpoint{0x144D0001, kDefaultLobbyPort}));
    // Text that names nothing is refused before any lookup.
    EXPECT_FALSE(ResolveEndpoint("lobby example", kDefaultLobbyPort));
    // Port 0 is refused even for a name that would resolve.
    EXPECT_FALSE(ResolveEndpoint("localhost:0", kDefaultLobbyPort));
}

TEST(Rendezvous, EndpointsParseOnlyAsAddresses)
{
    struct Case {
        const char* text;
        bool valid;
        Endpoint endpoint;
    };
    // Leading zeros, a fifth part, an empty part, a trailing colon, and ports of 0 or above 65535
    // are all refused. A bare address takes the default port.
    const Case cases[] = {
        {"20.77.0.1", true, {0x144D0001, kDefaultLobbyPort}},
        {"20.77.0.1:5000", true, {0x144D0001, 5000}},
        {"127.0.0.1:65535", true, {0x7F000001, 65535}},
        {"127.0.0.1:0", false, {}},
        {"127.0.0.1:65536", false, {}},
        {"127.0.0.1:", false, {}},
        {"256.0.0.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..3.4", false, {}},
        {"lobby.example", false, {}},
        {"1.2.3.4:x", false, {}},
        {"0001.2.3.4", false, {}},
        {"", false, {}},
    };
    for (const Case& test : cases) {
        const auto endpoint = ParseEndpoint(test.text, kDefaultLobbyPort);
        EXPECT_EQ(bool(endpoint), test.valid) << test.text;
        if (endpoint && test.valid) {
            EXPECT_EQ(*endpoint, test.endpoint) << test.text;
        }
    }
    // The address is printed in dotted form followed by the port, so 0x144D0102 becomes 20.77.1.2.
    EXPECT_EQ(ToString({0x144D0102, 40000}), "20.77.1.2:40000");
}

// ---- The lobby's logic ----

namespace {

// Three endpoints on different addresses, so the per-address limits of one never hold back
// another.
const Endpoint kHost{0x144D0102, 40000};
const Endpoint kGuest{0x144D0202, 41000};
const Endpoint kStranger{0x144D0302, 42000};

// Wraps a LobbyService with a clock in milliseconds starting at 1000, which the tests advance by
// hand. Send hands one datagram to the service at that time and returns the replies it queued.
struct Lobby {
    explicit Lobby(LobbyLimits limits = {}) : service(limits) {}

    std::vector<Outgoing> Send(const Endpoint& from, const std::vector<std::uint8_t>& bytes)
    {
        std::vector<Outgoing> out;
        service.Receive(from, bytes.data(), bytes.size(), now, out);
        return out;
    }
    std::vector<Outgoing> Send(const Endpoint& from, Kind kind, const Tag& tag) { return Send(from, Bytes(kind, tag)); }

    LobbyService service;
    std::int64_t now = 1000;
};

// Expects exactly one reply, addressed to `to`, and returns it decoded. On any mismatch it records
// a failure and returns a default Message, so callers can go on comparing fields without crashing.
Message Only(const std::vector<Outgoing>& out, const Endpoint& to)
{
    EXPECT_EQ(out.size(), 1u);
    if (out.size() != 1)
        return {};
    EXPECT_EQ(out[0].to, to);
    const auto message = Decode(out[0].bytes.data(), out[0].bytes.size());
    EXPECT_TRUE(message);
    return message ? *message : Message{};
}

}  // namespace

// A host registers and is told what the lobby sees; a guest looks the tag up and both
// learn the other's endpoint; a tag nobody registered is not found.
TEST(LobbyService, RegisteredHostIsIntroducedToItsGuest)
{
    Lobby lobby;
    const Message registered = Only(lobby.Send(kHost, Kind::Register, SomeTag(1)), kHost);
    EXPECT_EQ(registered.kind, Kind::Registered);
    EXPECT_EQ(registered.seen, kHost);
    EXPECT_EQ(registered.seconds, 30);

    // A lookup of a registered tag yields two datagrams, one Introduce to each side. Each tells
    // its receiver its own seen endpoint and gives the other side as peer.
    const auto out = lobby.Send(kGuest, Kind::Lookup, SomeTag(1));
    ASSERT_EQ(out.size(), 2u);
    for (const auto& datagram : out) {
        const auto message = Decode(datagram.bytes.data(), datagram.bytes.size());
        ASSERT_TRUE(message);
        EXPECT_EQ(message->kind, Kind::Introduce);
        EXPECT_EQ(message->seen, datagram.to);
        EXPECT_EQ(message->peer, datagram.to == kHost ? kGuest : kHost);
    }
    // A tag nobody registered gets a single NotFound back to the asker.
    EXPECT_EQ(Only(lobby.Send(kGuest, Kind::Lookup, SomeTag(2)), kGuest).kind, Kind::NotFound);
}

// A registration lives 30 s after its last refresh; another host may take the tag
// only once it has expired; an unregister from another endpoint changes nothing.
TEST(LobbyService, RegistrationsExpireAndBelongToTheirHost)
{
    Lobby lobby;
    lobby.Send(kHost, Kind::Register, SomeTag(1));
    const Message taken = Only(lobby.Send(kStranger, Kind::Register, SomeTag(1)), kStranger);
    EXPECT_EQ(taken.kind, Kind::Refused);
    EXPECT_EQ(taken.reason, RefuseReason::TagTaken);

    // The host refreshes at 21000, so its registration now lasts until 51000. Expire at 41000
    // therefore keeps it.
    lobby.now += 20000;
    lobby.Send(kHost, Kind::Register, SomeTag(1));  // refreshed
    lobby.now += 20000;
    lobby.service.Expire(lobby.now);
    EXPECT_EQ(lobby.service.registrations(), 1u);
    // The Unregister from kStranger is ignored because the registration belongs to kHost's
    // endpoint.
    lobby.Send(kStranger, Kind::Unregister, SomeTag(1));
    EXPECT_EQ(lobby.service.registrations(), 1u);

    // At 51001, one millisecond past 30 s after the refresh, Expire drops the registration and the
    // tag becomes free.
    lobby.now += 10001;
    lobby.service.Expire(lobby.now);
    EXPECT_EQ(lobby.service.registrations(), 0u);
    EXPECT_EQ(Only(lobby.Send(kGuest, Kind::Lookup, SomeTag(1)), kGuest).kind, Kind::NotFound);
    EXPECT_EQ(Only(lobby.Send(kStranger, Kind::Register, SomeTag(1)), kStranger).kind, Kind::Registered);

    // kStranger now owns the tag, so its own Unregister removes it.
    lobby.Send(kStranger, Kind::Unregister, SomeTag(1));
    EXPECT_EQ(lobby.service.registrations(), 0u);
}

// Registrations are capped in all and per address; the lobby refuses rather than grows.
TEST(LobbyService, RegistrationsAreCapped)
{
    LobbyLimits limits;
    limits.maxRegistrations = 100;
    limits.maxRegistrationsPerAddress = 3;
    Lobby lobby(limits);
    // Three ports on one address use up that address's cap of 3, so a fourth port on the same
    // address is refused as Full.
    for (std::uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(Only(lobby.Send({kHost.address, std::uint16_t(5000 + i)}, Kind::Register, SomeTag(i)), {kHost.address, std::uint16_t(5000 + i)}).kind,
                  Kind::Registered);
    const Message fourth = Only(lobby.Send({kHost.address, 6000}, Kind::Register, SomeTag(50)), {kHost.address, 6000});
    EXPECT_EQ(fourth.kind, Kind::Refused);
    EXPECT_EQ(fourth.reason, RefuseReason::Full);

    // Two hundred new addresses each register a distinct tag (byte 0 varies, byte 1 is fixed).
    // With 3 already held, only 97 fit under the cap of 100. That makes 103 refusals here, plus
    // the one above.
    for (std::uint32_t i = 0; i < 200; ++i) {
        Tag tag = SomeTag(7);
        tag[0] = static_cast<std::uint8_t>(i);
        tag[1] = 0xEE;
        lobby.Send({0x0A000000 + i, 7000}, Kind::Register, tag);
    }
    EXPECT_EQ(lobby.service.registrations(), 100u);
    EXPECT_GT(lobby.service.counters().refusedFull, 100u);
}

// Each address may send a burst of lobby messages, then a few a second; the rest are
// dropped without an answer. The table of addresses is capped too.
TEST(LobbyService, MessagesAreRateLimitedPerAddress)
{
    LobbyLimits limits;
    limits.maxTrackedAddresses = 50;
    Lobby lobby(limits);
    int answered = 0;
    // Different ports on one address count as one sender. Of 100 lookups at the same instant, 10
    // are answered, which is the burst.
    for (int i = 0; i < 100; ++i)
        answered += !lobby.Send({kGuest.address, std::uint16_t(1000 + i)}, Kind::Lookup, SomeTag(1)).empty();
    EXPECT_EQ(answered, 10);
    // One second later, 5 more lookups are answered and the rest are dropped.
    lobby.now += 1000;
    answered = 0;
    for (int i = 0; i < 100; ++i)
        answered += !lobby.Send(kGuest, Kind::Lookup, SomeTag(1)).empty();
    EXPECT_EQ(answered, 5);
    // Another address is not held back by this one.
    EXPECT_FALSE(lobby.Send(kStranger, Kind::Lookup, SomeTag(1)).empty());

    // 100 new addresses fill the table only up to its cap of 50. After 10 s without traffic,
    // Expire empties it and a fresh address is answered again.
    for (std::uint32_t i = 0; i < 100; ++i)
        lobby.Send({0x0B000000 + i, 1}, Kind::Lookup, SomeTag(1));
    EXPECT_EQ(lobby.service.trackedAddresses(), 50u);
    lobby.now += 10000;
    lobby.service.Expire(lobby.now);
    EXPECT_EQ(lobby.service.trackedAddresses(), 0u);
    EXPECT_FALSE(lobby.Send({0x0B0000FF, 1}, Kind::Lookup, SomeTag(1)).empty());
}

// A host is made to contact at most a few guests a second, whoever asks.
TEST(LobbyService, IntroductionsPerHostAreRateLimited)
{
    Lobby lobby;
    lobby.Send(kHost, Kind::Register, SomeTag(1));
    int introduced = 0;
    // Twenty askers from separate addresses look up one host at the same instant. Only 3 of them
    // get the two-datagram introduction, so the limit is counted per host, not per asker.
    for (std::uint32_t i = 0; i < 20; ++i) {
        const auto out = lobby.Send({0x0C000000 + i, 1}, Kind::Lookup, SomeTag(1));
        introduced += out.size() == 2;
    }
    EXPECT_EQ(introduced, 3);
}

// Junk of every shape is counted and never answered; what only the lobby sends is
// not taken from a client.
TEST(LobbyService, JunkIsNeverAnswered)
{
    Lobby lobby;
    std::mt19937 random(11);
    std::size_t answers = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> junk(random() % 64);
        for (auto& byte : junk)
            byte = static_cast<std::uint8_t>(random());
        // Senders cycle over 1000 addresses, so the rate limits apply here too. Replies of any
        // kind are counted.
        answers += lobby.Send({0x0F000000u + static_cast<std::uint32_t>(i % 1000), 1}, junk).size();
    }
    // Kinds that only the lobby sends, or that peers exchange, get no reply and register nothing
    // when they come from a client.
    for (Kind kind : {Kind::Registered, Kind::Introduce, Kind::NotFound, Kind::RelayReady, Kind::Refused, Kind::Probe,
                      Kind::RelayBind, Kind::RelayBound})
        answers += lobby.Send(kStranger, Bytes(kind, SomeTag(1))).size();
    EXPECT_EQ(answers, 0u);
    EXPECT_EQ(lobby.service.registrations(), 0u);
}
