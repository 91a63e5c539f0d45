/*
 * Tests the packet codec from both ends: each kind round-trips through Encode and Decode, carrying
 * its kind in byte 0 and the protocol version in byte 1, and fixed layouts are checked byte by
 * byte as little-endian. A table of single changes to valid encodings checks that each broken rule
 * makes Decode return nothing. The builders below fill every field with values other than the
 * defaults, so a dropped, swapped or shifted field shows up in the round trip. Watcher packets get
 * their own range checks at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/Packets.h"

using namespace net;

namespace {

// Lets expected byte tables mix constants such as kProtocolVersion with hex literals; each int is
// cast to a byte, so values above 255 would wrap.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

Hello SomeHello()
{
    Hello hello;
    hello.game = {2, 52};
    // Proof byte i is i*17 cut to eight bits (byte 3 is 51), and nonce byte i is 200-i, so the two
    // arrays never share a pattern and an offset error between them breaks equality.
    for (std::size_t i = 0; i < hello.codeProof.size(); ++i)
        hello.codeProof[i] = static_cast<std::uint8_t>(i * 17);
    // A multibyte UTF-8 name, so the round trip also passes the decoder's UTF-8 check on non-ASCII
    // text.
    hello.name = "たろう";
    for (std::size_t i = 0; i < hello.nonce.size(); ++i)
        hello.nonce[i] = static_cast<std::uint8_t>(200 - i);
    return hello;
}

Challenge SomeChallenge()
{
    Challenge challenge;
    challenge.salt.fill(0xA1);
    challenge.nonce.fill(0x3C);
    challenge.stretchPasses = 2;
    // 64*1024 KiB is 65536, more than two bytes can hold below it, so the memory field's higher
    // bytes are exercised.
    challenge.stretchKiB = 64 * 1024;
    return challenge;
}

Input SomeInput()
{
    Input input;
    input.firstTick = 1000;
    input.keySlots = {0, 0x3F, 5, 1};
    input.ack = 998;
    input.senderTick = 1004;
    // A negative advantage checks the signed encoding; the layout test below shows -1 going out as
    // 0xFF.
    input.advantage = -3;
    return input;
}

MatchSettings SomeSettings()
{
    MatchSettings settings;
    settings.eraseMode = 1;
    settings.attack1P = 5;
    settings.attack2P = 0;
    settings.itemInterval1P = 3;
    settings.itemInterval2P = 0;
    settings.isSousai = true;
    settings.fallSpeed1P = 7;
    // The largest allowed fall speed, so the upper bound is shown to be inclusive.
    settings.fallSpeed2P = kMaxFallSpeed;
    settings.tickMs = 40;
    settings.randomState = 0xDEADBEEF;
    return settings;
}

}  // namespace

// Every kind goes out and comes back the same.
TEST(Packets, EveryKindComesBackAsItWent)
{
    // Filled and default values of each kind, so zero and empty fields round-trip too; the Watched
    // with kMaxWatchedTicksPerPacket slots is the largest run, and its size must still fit
    // kMaxPacketBytes.
    const Packet packets[] = {
        SomeHello(),
        Hello{},
        Welcome{"はなこ"},
        Welcome{},
        Refuse{RefuseReason::Busy},
        SomeSettings(),
        MatchSettings{},
        Start{},
        SomeInput(),
        Input{},
        Hash{40, 0x0123456789ABCDEFull},
        Pause{77, 1},
        Resume{78, 0},
        Bye{},
        SomeChallenge(),
        Challenge{},
        WatchMatch{3, SomeSettings(), {7, 2}},
        Watched{120, {0x000, 0xFFF, 0x041}},
        Watched{0, std::vector<std::uint16_t>(kMaxWatchedTicksPerPacket, 0x3F)},
        WatchEnd{400},
    };
    for (const Packet& packet : packets) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(KindOf(packet))));
        const std::vector<std::uint8_t> bytes = Encode(packet);
        EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(KindOf(packet)));
        EXPECT_EQ(bytes[1], kProtocolVersion);
        EXPECT_LE(bytes.size(), kMaxPacketBytes);
        const std::optional<Packet> decoded = Decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, packet);
    }
}

// The wire layout is fixed and little-endian.
TEST(Packets, LayoutIsLittleEndian)
{
    // Hash layout: kind 7, version, the tick 0x01020304 as 4,3,2,1, a length byte of 8, then the
    // eight hash bytes lowest first.
    EXPECT_EQ(Encode(Hash{0x01020304, 0x1112131415161718ull}),
              Bytes({7, kProtocolVersion, 4, 3, 2, 1, 8, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11}));
    Input input;
    input.firstTick = 0x0201;
    input.keySlots = {0x21, 0x3F};
    input.ack = 0x0200;
    input.senderTick = 0x0203;
    input.advantage = -1;
    // Input layout: firstTick 0x0201 as 1,2,0,0, slot count 2, the two slots, ack 0x0200 as
    // 0,2,0,0, senderTick 0x0203 as 3,2,0,0, and advantage -1 as one byte 0xFF.
    EXPECT_EQ(Encode(input),
              Bytes({6, kProtocolVersion, 1, 2, 0, 0, 2, 0x21, 0x3F, 0, 2, 0, 0, 3, 2, 0, 0, 0xFF}));
}

// A hello from another protocol version is still read, so the host can refuse it; any
// other kind from another version is not.
TEST(Packets, OnlyAHelloIsReadFromAnotherVersion)
{
    std::vector<std::uint8_t> hello = Encode(SomeHello());
    hello[1] = kProtocolVersion + 1;
    const std::optional<Packet> decoded = Decode(hello);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<Hello>(*decoded).protocol, kProtocolVersion + 1);

    std::vector<std::uint8_t> input = Encode(SomeInput());
    input[1] = kProtocolVersion + 1;
    // The same version change that a hello survives makes an input unreadable.
    EXPECT_FALSE(Decode(input).has_value());

    // The first version's hello has no nonce: read in its own layout, and only in it.
    Hello first = SomeHello();
    first.protocol = kFirstProtocolVersion;
    first.nonce = {};
    const std::vector<std::uint8_t> firstBytes = Encode(first);
    // The first layout differs only by the missing nonce, exactly kNonceBytes shorter.
    EXPECT_EQ(firstBytes.size(), Encode(SomeHello()).size() - kNonceBytes);
    EXPECT_EQ(Decode(firstBytes), Packet{first});
    std::vector<std::uint8_t> withNonce = Encode(SomeHello());
    withNonce[1] = kFirstProtocolVersion;
    // Current bytes labelled as the first version are read in the first layout, where the nonce is
    // left over, so they are refused.
    EXPECT_FALSE(Decode(withNonce).has_value());
}

// Each way a packet can be wrong, one row: the decoder gives nothing.
TEST(Packets, WrongPacketsAreRefused)
{
    using Change = std::function<void(std::vector<std::uint8_t>&)>;
    struct Row {
        const char* name;
        Packet packet;
        Change change;
    };
    // Writes through at(), so a row whose offset lies past the encoding throws and fails instead
    // of writing out of range.
    auto set = [](std::size_t at, int value) {
        return Change([=](std::vector<std::uint8_t>& b) { b.at(at) = static_cast<std::uint8_t>(value); });
    };
    // Changes the value before encoding, so the bytes stay well formed and only the field's range
    // is wrong; these rows pair with the no-op change.
    auto mutatedInput = [](std::function<void(Input&)> change) {
        Input input = SomeInput();
        change(input);
        return input;
    };
    const Change none = [](std::vector<std::uint8_t>&) {};
    // Settings field offsets: kind, version, erase(2), attack1P(4) at 4, attack2P at 8,
    // item1P at 12, item2P at 16, sousai at 20, fall1P at 21, fall2P at 25, tick ms at 29.
    const Row rows[] = {
        {"empty", Bye{}, [](auto& b) { b.clear(); }},
        {"one byte", Bye{}, [](auto& b) { b.resize(1); }},
        {"unknown kind", Bye{}, set(0, 99)},
        {"kind zero", Bye{}, set(0, 0)},
        {"other version", Bye{}, set(1, kProtocolVersion + 1)},
        {"a byte too many", Bye{}, [](auto& b) { b.push_back(0); }},
        {"cut short", SomeInput(), [](auto& b) { b.pop_back(); }},
        {"too large", Bye{}, [](auto& b) { b.resize(kMaxPacketBytes + 1); }},
        {"slot bits beyond six", SomeInput(), set(7, 0x40)},
        {"more slots than a packet carries", SomeInput(), set(6, kMaxInputSlotsPerPacket + 1)},
        {"more slots than there are bytes", SomeInput(), set(6, 20)},
        {"first tick beyond the range", mutatedInput([](Input& i) { i.firstTick = kMaxTick + 1; }), none},
        {"first tick wrapping around", mutatedInput([](Input& i) { i.firstTick = 0xFFFFFFF0u; i.senderTick = 0xFFFFFFFFu; }), none},
        {"sender behind its own slots", mutatedInput([](Input& i) { i.senderTick = 1003; }), none},
        {"ack beyond the range", mutatedInput([](Input& i) { i.ack = kMaxTick + 1; }), none},
        {"hash of another length", Hash{20, 1}, set(6, 4)},
        {"hash tick beyond the range", Hash{kMaxTick + 1, 1}, none},
        {"refuse reason unknown", Refuse{}, set(2, 4)},
        {"pause by a third player", Pause{5, 0}, set(6, 2)},
        {"resume by a third player", Resume{5, 0}, set(6, 2)},
        {"start at another tick", Start{}, set(2, 1)},
        {"rule set unknown", SomeSettings(), set(2, 2)},
        {"attack too strong", SomeSettings(), set(4, kMaxAttack + 1)},
        {"attack negative", SomeSettings(), set(11, 0x80)},
        {"item interval unknown", SomeSettings(), set(16, kMaxItemInterval + 1)},
        {"offsetting neither on nor off", SomeSettings(), set(20, 2)},
        {"fall speed too fast", SomeSettings(), set(25, kMaxFallSpeed + 1)},
        {"fall speed too slow", SomeSettings(), set(21, kMinFallSpeed - 1)},
        {"tick pace too short", SomeSettings(), set(29, kMinTickMs - 1)},
        {"tick pace too long", SomeSettings(), [](auto& b) { b.at(29) = 0xE9; b.at(30) = 0x03; }},  // 1001
        {"name longer than allowed", Welcome{}, [](auto& b) {
             // The length byte claims kMaxNameBytes+1 and the resize pads with 'a' to exactly
             // that, so the length agrees with the packet and only the limit is broken.
             b.at(2) = kMaxNameBytes + 1;
             b.resize(3 + kMaxNameBytes + 1, 'a');
         }},
        {"name longer than the packet", Welcome{"ab"}, set(2, 3)},
        {"name with a control character", Welcome{"a\nb"}, none},
        {"name not UTF-8", Welcome{"ab"}, set(3, 0xC3)},
        {"name with an overlong form", Welcome{"ab"}, [](auto& b) { b.at(3) = 0xC0; b.at(4) = 0xAF; }},
        {"hello cut in its proof", SomeHello(), [](auto& b) { b.resize(10); }},
        {"hello cut in its nonce", SomeHello(), [](auto& b) { b.pop_back(); }},
        // Challenge offsets: kind, version, salt (16) at 2, nonce (24) at 18, passes at 42, KiB at 43.
        {"challenge with no passes", SomeChallenge(), set(42, kMinStretchPasses - 1)},
        {"challenge with too many passes", SomeChallenge(), set(42, kMaxStretchPasses + 1)},
        {"challenge with too little memory", SomeChallenge(), [](auto& b) { b.at(43) = kMinStretchKiB - 1; b.at(44) = 0; b.at(45) = 0; }},
        {"challenge with too much memory", SomeChallenge(), set(46, 1)},  // 16 GiB and more
        {"challenge cut short", SomeChallenge(), [](auto& b) { b.pop_back(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from a valid encoding, so its one change is the only fault the decoder
        // can be refusing.
        std::vector<std::uint8_t> bytes = Encode(row.packet);
        row.change(bytes);
        EXPECT_FALSE(Decode(bytes).has_value());
    }
}

// The version a peer must share is the project's.
TEST(Packets, ThisGameVersionIsTheProjects)
{
    EXPECT_EQ(ThisGameVersion(), (GameVersion{2, 52}));
}

// What goes to a watcher is held to its ranges like everything else: no empty or
// overlong run of slots, no slot beyond the twelve, no tick past the limit, no settings
// out of range.
TEST(Packets, AWatchersPacketsAreCheckedToo)
{
    const auto withCount = [](std::uint8_t count) {
        // Byte 6 is the run's count and each slot takes two bytes, here 1,0 for slot 1; resizing
        // to 7 drops the encoded slot before the run is rebuilt.
        std::vector<std::uint8_t> bytes = Encode(Watched{5, {1}});
        bytes[6] = count;
        bytes.resize(7);
        for (int i = 0; i < count; ++i)
            bytes.insert(bytes.end(), {1, 0});
        return bytes;
    };
    std::vector<std::uint8_t> wideSlot = Encode(Watched{5, {0x0FFF}});
    // 0x0FFF goes out as FF 0F; raising the high byte to 0x10 makes 0x10FF, beyond twelve bits.
    wideSlot[8] = 0x10;
    // Two slots from kMaxTick-1 run past the limit, though the first tick alone is in range.
    std::vector<std::uint8_t> pastTheLimit = Encode(Watched{kMaxTick - 1, {1, 2}});
    std::vector<std::uint8_t> badSettings = Encode(WatchMatch{1, SomeSettings(), {0, 0}});
    badSettings[6 + 0] = 9;  // the rule set, 0 or 1
    std::vector<std::uint8_t> endPastTheLimit = Encode(WatchEnd{kMaxTick});
    // Byte 5 is the top byte of the four-byte tick, so 0xFF pushes the tick far past kMaxTick.
    endPastTheLimit[5] = 0xFF;
    const std::vector<std::uint8_t> cases[] = {
        withCount(0), withCount(static_cast<std::uint8_t>(kMaxWatchedTicksPerPacket + 1)), wideSlot, pastTheLimit,
        badSettings, endPastTheLimit,
    };
    // Exactly kMaxWatchedTicksPerPacket is accepted, so the refusals of 0 and one more come from
    // the count bounds and not from the rebuilt layout.
    EXPECT_TRUE(Decode(withCount(static_cast<std::uint8_t>(kMaxWatchedTicksPerPacket))).has_value());
    for (const std::vector<std::uint8_t>& bytes : cases)
        EXPECT_FALSE(Decode(bytes).has_value()) << ::testing::PrintToString(bytes);
}
