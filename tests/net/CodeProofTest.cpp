#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/Transport.h"

using namespace net;

// The proof of a match code is the same for the same code and differs for any other,
// however close; the code itself does not appear in the hello that carries it.
TEST(CodeProof, OnlyTheSameCodeGivesTheSameProof)
{
    const std::string code = "K7Q2";
    EXPECT_TRUE(SameProof(CodeProof(code), CodeProof(code)));
    for (const std::string other : {"K7Q3", "k7q2", "K7Q", "K7Q2 ", "", "2Q7K", "K7Q2K7Q2"})
        EXPECT_FALSE(SameProof(CodeProof(code), CodeProof(other))) << other;

    Hello hello;
    hello.codeProof = CodeProof(code);
    const std::vector<std::uint8_t> bytes = Encode(hello);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), code.begin(), code.end()), bytes.end());
}

// Two proofs differing in any one byte, first, middle or last, are told apart.
TEST(CodeProof, AnyByteMakesADifference)
{
    const auto proof = CodeProof("K7Q2");
    for (std::size_t at : {std::size_t{0}, kCodeProofBytes / 2, kCodeProofBytes - 1}) {
        auto changed = proof;
        changed[at] ^= 0x01;
        EXPECT_FALSE(SameProof(proof, changed)) << at;
    }
}
