#include <gtest/gtest.h>

#include <random>

#include "net/Packets.h"

using namespace net;

namespace {

// Valid packets of every kind, the seeds the mutations start from.
std::vector<std::vector<std::uint8_t>> SeedPackets()
{
    Hello hello;
    hello.game = {2, 52};
    hello.name = "ぷれいやー";
    Input input;
    input.firstTick = 300;
    input.keySlots = {1, 2, 3, 0x3F, 0, 9, 10, 11};
    input.ack = 301;
    input.senderTick = 308;
    input.advantage = 2;
    const Packet packets[] = {hello,       Welcome{"host"}, Refuse{RefuseReason::WrongVersion}, MatchSettings{},
                              Start{},     input,           Hash{20, 99},                       Pause{4, 1},
                              Resume{9, 0}, Bye{},      Challenge{}};
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const Packet& packet : packets)
        seeds.push_back(Encode(packet));
    return seeds;
}

std::vector<std::uint8_t> RandomPacket(std::mt19937_64& random)
{
    std::vector<std::uint8_t> bytes(random() % (kMaxPacketBytes + 16));
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    // Mostly a real kind and version, so the fields behind them are reached.
    if (bytes.size() >= 2 && random() % 4 != 0) {
        bytes[0] = static_cast<std::uint8_t>(1 + random() % 11);
        bytes[1] = kProtocolVersion;
    }
    return bytes;
}

std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> bytes, std::mt19937_64& random)
{
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
        const std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6) {
        case 0:
            if (!bytes.empty())
                bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[at] = static_cast<std::uint8_t>(random());
            break;
        case 2:
            if (!bytes.empty())
                bytes[at] = std::array<std::uint8_t, 6>{0, 1, 0x3F, 0x40, 0x7F, 0xFF}[random() % 6];
            break;
        case 3: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
        case 4:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 5: bytes.resize(at); break;
        }
    }
    return bytes;
}

}  // namespace

// A million random and mutated packets: the decoder never reads out of bounds (the
// sanitizer build watches), and whatever it accepts is exactly one valid packet, the
// one that encodes back to the same bytes.
TEST(PacketFuzz, AMillionPacketsDecodeSafelyAndCanonically)
{
    const std::vector<std::vector<std::uint8_t>> seeds = SeedPackets();
    std::mt19937_64 random(20261213);
    std::size_t accepted = 0;
    std::size_t acceptedMutations = 0;
    constexpr int kPackets = 1'000'000;
    for (int i = 0; i < kPackets; ++i) {
        const bool mutated = i % 2 == 1;
        const std::vector<std::uint8_t> bytes =
            mutated ? Mutate(seeds[random() % seeds.size()], random) : RandomPacket(random);
        const std::optional<Packet> packet = Decode(bytes);
        if (!packet)
            continue;
        ++accepted;
        acceptedMutations += mutated ? 1 : 0;
        ASSERT_EQ(Encode(*packet), bytes) << "packet " << i;
    }
    // The mutations reach valid packets often enough to test the accepting paths too.
    EXPECT_GT(acceptedMutations, 10'000u);
    EXPECT_LT(accepted, static_cast<std::size_t>(kPackets));
}
