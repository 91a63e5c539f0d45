#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "net/Transport.h"

using namespace net;

namespace {

// Cheap to stretch, so the rows run quickly; the cost does not change what is compared.
constexpr StretchCost kQuick{1, 64};

Key Stretched(const std::string& code, const Salt& salt = Salt{1, 2, 3})
{
    const std::optional<Key> key = StretchCode(code, salt, kQuick);
    EXPECT_TRUE(key.has_value());
    return key.value_or(Key{});
}

Nonce NonceOf(std::uint8_t first)
{
    Nonce nonce{};
    nonce[0] = first;
    nonce[kNonceBytes - 1] = 0x5A;
    return nonce;
}

}  // namespace

// A code is the same however it is typed: case, dashes and spaces do not matter.
TEST(CodeProof, TypedFormsOfOneCodeAreOneCode)
{
    struct Row {
        const char* typed;
        const char* normal;
    };
    const Row rows[] = {
        {"ABCD-EFGH", "ABCDEFGH"}, {"abcd-efgh", "ABCDEFGH"}, {"ABCDEFGH", "ABCDEFGH"},
        {" AbCd EfGh ", "ABCDEFGH"}, {"k7q2", "K7Q2"},        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NormalMatchCode(row.typed), row.normal) << row.typed;
    EXPECT_EQ(Stretched("abcd-efgh"), Stretched("ABCDEFGH"));
}

// The proof is the same only for the same code, the same salt and the same two nonces:
// a proof made for one connection (one host nonce) is worth nothing for another, and
// the code itself appears nowhere in the hello.
TEST(CodeProof, OnlyTheSameCodeSaltAndNoncesGiveTheSameProof)
{
    const std::string code = "K7Q2-M8XR";
    const Key key = Stretched(code);
    const CodeProofBytes proof = CodeProof(key, NonceOf(1), NonceOf(2));
    EXPECT_TRUE(SameProof(proof, CodeProof(Stretched(code), NonceOf(1), NonceOf(2))));
    for (const std::string other : {"K7Q2-M8XS", "K7Q2M8X", "", "M8XR-K7Q2", "K7Q2-M8XRK"})
        EXPECT_FALSE(SameProof(proof, CodeProof(Stretched(other), NonceOf(1), NonceOf(2)))) << other;
    EXPECT_FALSE(SameProof(proof, CodeProof(Stretched(code, Salt{9}), NonceOf(1), NonceOf(2))));
    EXPECT_FALSE(SameProof(proof, CodeProof(key, NonceOf(3), NonceOf(2))));  // another connection
    EXPECT_FALSE(SameProof(proof, CodeProof(key, NonceOf(1), NonceOf(3))));
    EXPECT_FALSE(SameProof(proof, CodeProof(key, NonceOf(2), NonceOf(1))));

    Hello hello;
    hello.codeProof = proof;
    const std::vector<std::uint8_t> bytes = Encode(hello);
    for (const std::string& shown : {code, NormalMatchCode(code)})
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), shown.begin(), shown.end()), bytes.end());
}

// Two proofs differing in any one byte, first, middle or last, are told apart.
TEST(CodeProof, AnyByteMakesADifference)
{
    const CodeProofBytes proof = CodeProof(Stretched("K7Q2"), NonceOf(1), NonceOf(2));
    for (std::size_t at : {std::size_t{0}, kCodeProofBytes / 2, kCodeProofBytes - 1}) {
        auto changed = proof;
        changed[at] ^= 0x01;
        EXPECT_FALSE(SameProof(proof, changed)) << at;
    }
}

// Both sides derive the same two keys, one per direction, and the keys differ from
// connection to connection.
TEST(CodeProof, SessionKeysArePerDirectionAndPerConnection)
{
    const Key key = Stretched("K7Q2");
    const SessionKeys host = DeriveSessionKeys(key, NonceOf(1), NonceOf(2));
    const SessionKeys guest = DeriveSessionKeys(Stretched("k7q2"), NonceOf(1), NonceOf(2));
    EXPECT_EQ(host.hostToGuest, guest.hostToGuest);
    EXPECT_EQ(host.guestToHost, guest.guestToHost);
    EXPECT_NE(host.hostToGuest, host.guestToHost);
    EXPECT_NE(DeriveSessionKeys(key, NonceOf(3), NonceOf(2)).hostToGuest, host.hostToGuest);
}

// A sealed packet opens once, with the right key, on the channel it was sealed for,
// and not after any change; packets that overtook each other still open.
TEST(PacketSeal, OpensOnlyWhatWasSealedForItOnce)
{
    const SessionKeys keys = DeriveSessionKeys(Stretched("K7Q2"), NonceOf(1), NonceOf(2));
    PacketSeal host(keys.hostToGuest, keys.guestToHost);
    PacketSeal guest(keys.guestToHost, keys.hostToGuest);
    const std::vector<std::uint8_t> pause = Encode(Pause{40, 0});

    const std::vector<std::uint8_t> first = host.Seal(pause, 0);
    const std::vector<std::uint8_t> second = host.Seal(pause, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), pause.size() + PacketSeal::kOverheadBytes);
    EXPECT_EQ(guest.Open(second, 0), pause);
    EXPECT_EQ(guest.Open(first, 0), pause);      // overtaken on the way: still fresh
    EXPECT_FALSE(guest.Open(first, 0));          // the same again: a replay
    EXPECT_FALSE(guest.Open(host.Seal(pause, 0), 1));  // sealed for the other channel
    EXPECT_FALSE(host.Open(guest.Seal(pause, 0), 1));  // the host's own direction
    EXPECT_FALSE(host.Open(host.Seal(pause, 0), 0));   // sent back to the sender

    struct Row {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    const Row rows[] = {
        {"a bit of the message", [](auto& b) { b.at(10) ^= 1; }},
        {"a bit of the tag", [](auto& b) { b.back() ^= 0x80; }},
        {"the counter", [](auto& b) { b.at(0) ^= 1; }},
        {"cut short", [](auto& b) { b.pop_back(); }},
        {"a byte more", [](auto& b) { b.push_back(0); }},
        {"nothing but a counter", [](auto& b) { b.resize(8); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> sealed = host.Seal(pause, 0);
        row.change(sealed);
        EXPECT_FALSE(guest.Open(sealed, 0)) << row.name;
    }
    // Far behind the newest (beyond the window of 64): refused though never seen.
    const std::vector<std::uint8_t> old = host.Seal(pause, 1);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(guest.Open(host.Seal(pause, 1), 1));
    EXPECT_FALSE(guest.Open(old, 1));
}
