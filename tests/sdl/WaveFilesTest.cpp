// The five effects as files and as compiled into the program.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "sdl/SdlWaveOutput.h"

namespace {

// An effect's resource name and the exact byte size of its file, header included.
struct WaveFile {
    const char* name;
    std::size_t size;
};
// The five effects; each size includes the 44-byte header that the tests below walk.
constexpr WaveFile kWaveFiles[] = {
    {"ID_WAVEDROP", 2197}, {"ID_WAVEDEL", 4647}, {"ID_WAVEPAUSE", 5562},
    {"ID_WAVEFLYUP", 10048}, {"ID_WAVEBREAK", 11072},
};

// Reads a little-endian 32-bit value; the top byte is cast first so that shifting a byte of 0x80
// or more by 24 stays within unsigned range. Example: bytes 11 2B 00 00 (hex) give 0x2B11 = 11025.
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Little-endian 16-bit value from two bytes.
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Four bytes as text, for the RIFF chunk identifiers.
std::string Tag(const std::vector<unsigned char>& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// Reads NAME.wav from resources/waves in the source tree.
std::vector<unsigned char> WaveBytes(const char* name)
{
    return ReadBytes(std::filesystem::path(VOZERORE_SOURCE_DIR) / "resources/waves" / (std::string(name) + ".wav"));
}

}  // namespace

TEST(WaveFiles, AreMonoEightBitPcmAt11025HzWithTheirExactSizes)
{
    for (const WaveFile& wave : kWaveFiles) {
        SCOPED_TRACE(wave.name);
        const std::vector<unsigned char> b = WaveBytes(wave.name);
        // The exact size is checked first, so the fixed header offsets below are inside the
        // buffer.
        ASSERT_EQ(b.size(), wave.size);
        EXPECT_EQ(Tag(b, 0), "RIFF");
        // The RIFF size counts everything after its own 8 bytes of identifier and length.
        EXPECT_EQ(U32(b, 4), wave.size - 8);
        EXPECT_EQ(Tag(b, 8), "WAVE");
        EXPECT_EQ(Tag(b, 12), "fmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U16(b, 20), 1u);       // PCM
        EXPECT_EQ(U16(b, 22), 1u);       // mono
        EXPECT_EQ(U32(b, 24), 11025u);   // samples per second
        EXPECT_EQ(U32(b, 28), 11025u);   // bytes per second
        EXPECT_EQ(U16(b, 32), 1u);       // bytes per sample
        EXPECT_EQ(U16(b, 34), 8u);       // bits per sample
        EXPECT_EQ(Tag(b, 36), "data");
        // The data chunk fills the rest of the file after the 44-byte header; for ID_WAVEDROP that
        // is 2197 - 44 = 2153 samples.
        EXPECT_EQ(U32(b, 40), wave.size - 44);
    }
}

// Each effect starts and ends on silence (no click) and never touches the limits of
// the 8-bit range (no clipping), yet is clearly audible.
TEST(WaveFiles, FadeInAndOutWithoutClipping)
{
    for (const WaveFile& wave : kWaveFiles) {
        SCOPED_TRACE(wave.name);
        const std::vector<unsigned char> b = WaveBytes(wave.name);
        ASSERT_EQ(b.size(), wave.size);
        // The distance of a sample from 128, which is silence in unsigned 8-bit PCM.
        const auto distance = [&](std::size_t i) { return std::abs(static_cast<int>(b[i]) - 128); };
        // Byte 44 is the first sample and the last byte of the file is the last sample.
        EXPECT_LE(distance(44), 2);
        EXPECT_LE(distance(b.size() - 1), 2);
        // Only the samples are scanned; the header is skipped.
        const auto [lowest, highest] = std::minmax_element(b.begin() + 44, b.end());
        EXPECT_GT(*lowest, 0);
        EXPECT_LT(*highest, 255);
        // At least one side must swing more than 64 from silence, half of the available range.
        EXPECT_GT(std::max(128 - *lowest, *highest - 128), 64);
    }
}

TEST(WaveFiles, AreCompiledIntoTheProgramUnchanged)
{
    // Equal counts, together with each name being found below, mean the program holds exactly
    // these five effects.
    ASSERT_EQ(kWaveResources.size(), std::size(kWaveFiles));
    for (const WaveFile& wave : kWaveFiles) {
        SCOPED_TRACE(wave.name);
        const WaveResource* compiled = nullptr;
        // Linear search by name; the last match wins if a name appears twice.
        for (const WaveResource& resource : kWaveResources)
            if (resource.name == wave.name)
                compiled = &resource;
        ASSERT_NE(compiled, nullptr);
        const std::vector<unsigned char> file = WaveBytes(wave.name);
        // The compiled bytes must equal the file byte for byte.
        EXPECT_EQ(std::vector<unsigned char>(compiled->bytes, compiled->bytes + compiled->size), file);
    }
}
