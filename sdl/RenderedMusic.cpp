/*
 * Names, checks and writes cached WAVE renderings of a piece. RenderedPieceFor derives a file name
 * from hashes of the MIDI bytes and the soundfont, and RenderingWriter fills a temporary file
 * beside it with samples. On Commit it checksums them, writes the 80-byte header and renames the
 * file into place. OpenIntactRendering accepts a file only when a header rebuilt from its own
 * length and checksum equals the stored one byte for byte and the samples hash to that checksum.
 * AnyRenderingOf walks the folder for a file whose name fits the piece and passes that test.
 */
#include "sdl/RenderedMusic.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

namespace fs = std::filesystem;

// Raised whenever the way of rendering changes, so that older renderings are made anew.
constexpr std::uint32_t kRenderingVersion = 2;

constexpr std::size_t kHeaderSize = kRenderingHeaderSize;
constexpr std::uint32_t kBytesPerFrame = kRenderedChannels * 2;
// No piece of the game comes near this; a longer "rendering" is not one of ours.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t{kRenderedRate} * kBytesPerFrame * 15 * 60;

using Header = std::array<unsigned char, kHeaderSize>;

class HeaderBuilder {
public:
    explicit HeaderBuilder(Header& header) : header_(header) {}
    HeaderBuilder& Tag(std::string_view tag)
    {
        std::memcpy(&header_[at_], tag.data(), 4);
        at_ += 4;
        return *this;
    }
    HeaderBuilder& Number(std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            header_[at_++] = static_cast<unsigned char>(value >> (8 * i));  // little-endian
        return *this;
    }

private:
    Header& header_;
    std::size_t at_ = 0;
};

// The header of a rendering: RIFF/WAVE, the format, our check chunk, the samples' chunk.
Header MakeHeader(const RenderedPiece& piece, std::uint32_t dataBytes, std::uint64_t checksum)
{
    Header header{};
    HeaderBuilder(header)
        .Tag("RIFF").Number(kHeaderSize - 8 + dataBytes, 4).Tag("WAVE")
        .Tag("fmt ").Number(16, 4)
        .Number(1, 2)  // plain PCM
        .Number(kRenderedChannels, 2)
        .Number(kRenderedRate, 4)
        .Number(std::uint64_t{kRenderedRate} * kBytesPerFrame, 4)
        .Number(kBytesPerFrame, 2)
        .Number(16, 2)
        .Tag("vzr2").Number(28, 4)
        .Number(kRenderingVersion, 4)
        .Number(piece.key, 8)
        .Number(piece.pieceKey, 8)
        .Number(checksum, 8)
        .Tag("data").Number(dataBytes, 4);
    return header;
}

// Assembles from the highest byte down, so the byte at `at` ends up least significant, mirroring
// Number.
std::uint64_t ReadLittle(const Header& header, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | header[at + static_cast<std::size_t>(i)];
    return value;
}

struct HashStateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// A 64-bit hash fed piece by piece.
class Hasher {
public:
    Hasher() : state_(XXH3_createState()) { XXH3_64bits_reset(state_.get()); }
    void Add(const void* data, std::size_t size) { XXH3_64bits_update(state_.get(), data, size); }
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    void Add(std::uint64_t value) { Add(&value, sizeof value); }
    std::uint64_t Digest() const { return XXH3_64bits_digest(state_.get()); }

private:
    std::unique_ptr<XXH3_state_t, HashStateFree> state_;
};

// The checksum of `bytes` bytes read from where the file stands; nothing when they are
// not all there.
std::optional<std::uint64_t> ChecksumOf(std::FILE* file, std::uint64_t bytes)
{
    Hasher hash;
    std::vector<unsigned char> buffer(64 * 1024);
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
        if (std::fread(buffer.data(), 1, want, file) != want)
            return std::nullopt;
        hash.Add(buffer.data(), want);
        bytes -= want;
    }
    return hash.Digest();
}

// Fills from the right four bits at a time, so the digits are zero-padded: 0x2a gives
// "000000000000002a".
std::string HexOf(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// The piece's name as the start of its rendering's file name: "ORIGINAL.MID" → "original".
std::string StemOf(const fs::path& piece)
{
    // Every character but an ASCII letter or digit becomes '_', including '-'. A stem therefore
    // never holds the dash that separates it from the key, and "my song.mid" gives "my_song".
    std::string stem = piece.stem().string();
    for (char& c : stem) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
            c = '_';
    }
    return stem.empty() ? "piece" : stem;
}

// "<stem>-<16 hex digits>.wav", possibly with a temporary file's ending after it.
bool IsRenderingOfStem(const std::string& name, const std::string& stem)
{
    // The rest after "<stem>-" needs 16 hex digits and ".wav"; anything after those, such as
    // ".part-1234", still matches, so temporary files count too.
    const std::string_view rest = std::string_view(name).substr(std::min(name.size(), stem.size() + 1));
    if (name.compare(0, stem.size() + 1, stem + "-") != 0 || rest.size() < 20)
        return false;
    for (char c : rest.substr(0, 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return rest.substr(16, 4) == ".wav";
}

// The older renderings of the same piece, and temporary files left by runs that were
// cut short, go once a new rendering is in place.
void RemoveOtherRenderings(const fs::path& kept)
{
    // The key follows the last '-', and StemOf never leaves one in a stem, so this recovers the
    // stem exactly.
    const std::string stem = kept.filename().string().substr(0, kept.filename().string().rfind('-'));
    std::error_code error;
    std::vector<fs::path> old;
    // Paths are gathered first and removed afterwards, so the folder does not change while it is
    // iterated; errors only end the walk or skip a file.
    for (fs::directory_iterator entry(kept.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->path() != kept && IsRenderingOfStem(name, stem))
            old.push_back(entry->path());
    }
    for (const fs::path& file : old)
        fs::remove(file, error);
}

// The key of a piece alone: its bytes and the way of rendering.
std::uint64_t PieceKeyOf(std::span<const std::uint8_t> midi)
{
    Hasher key;
    key.Add(kRenderingVersion);
    key.Add(kRenderedRate);
    // The length is hashed ahead of the bytes, so inputs that only differ in where one part ends
    // and the next begins give different keys.
    key.Add(midi.size());
    key.Add(midi.data(), midi.size());
    return key.Digest();
}

// The key in a rendering's name "<stem>-<16 hex digits>.wav".
std::uint64_t KeyOfName(const std::string& name, const std::string& stem)
{
    // Expects a name IsRenderingOfStem already accepted, with only 0-9 and lowercase a-f in the 16
    // digits.
    std::uint64_t key = 0;
    for (char c : std::string_view(name).substr(stem.size() + 1, 16))
        key = key << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return key;
}

// The cache holds a rendering or two; a folder full of other things is not looked through.
constexpr int kMaxCacheEntries = 1000;

}  // namespace

std::filesystem::path MusicCacheFolder()
{
    // Only an absolute XDG_CACHE_HOME counts; a relative one is to be ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && fs::path(cache).is_absolute())
        return fs::path(cache) / "vozerore2";
    if (const char* home = std::getenv("HOME"); home != nullptr && fs::path(home).is_absolute())
        return fs::path(home) / ".cache" / "vozerore2";
    // An empty path makes RenderedPieceFor and AnyRenderingOf give nothing, so there is no caching
    // without a folder.
    return {};
}

std::optional<RenderedPiece> RenderedPieceFor(const std::filesystem::path& cacheFolder,
                                              const std::filesystem::path& piece,
                                              std::span<const std::uint8_t> midi,
                                              const std::filesystem::path& soundFont)
{
    if (cacheFolder.empty())
        return std::nullopt;
    std::error_code error;
    // The canonical path resolves links, so the key follows the soundfont actually used. Each
    // later step is skipped once an error is set, and the single check below catches any of them.
    const fs::path font = fs::canonical(soundFont, error);
    const std::uintmax_t fontSize = error ? 0 : fs::file_size(font, error);
    const fs::file_time_type fontTime = error ? fs::file_time_type() : fs::last_write_time(font, error);
    if (error)
        return std::nullopt;

    const std::uint64_t pieceKey = PieceKeyOf(midi);
    Hasher key;
    key.Add(pieceKey);
    key.Add(font.string());
    key.Add(fontSize);
    key.Add(static_cast<std::uint64_t>(fontTime.time_since_epoch().count()));
    // The hex of this key becomes the file name, so a different soundfont or piece points to
    // another file instead of overwriting one.
    const std::uint64_t value = key.Digest();
    return RenderedPiece{cacheFolder / (StemOf(piece) + "-" + HexOf(value) + ".wav"), value, pieceKey};
}

std::optional<RenderedPiece> AnyRenderingOf(const std::filesystem::path& cacheFolder,
                                            const std::filesystem::path& piece,
                                            std::span<const std::uint8_t> midi)
{
    if (cacheFolder.empty())
        return std::nullopt;
    const std::string stem = StemOf(piece);
    const std::uint64_t pieceKey = PieceKeyOf(midi);
    std::error_code error;
    int looked = 0;
    // Every entry counts towards the limit, whatever its name, so a crowded folder costs at most
    // 1000 looks.
    for (fs::directory_iterator entry(cacheFolder, error), end; !error && entry != end && looked < kMaxCacheEntries;
         entry.increment(error), ++looked) {
        const std::string name = entry->path().filename().string();
        // The exact length of stem, dash, 16 digits and ".wav" leaves temporary files out.
        if (name.size() != stem.size() + 21 || !IsRenderingOfStem(name, stem))
            continue;
        // The key is read from the name itself, so the header check ties the file to this piece
        // only through pieceKey, which comes from the MIDI bytes. The first intact file in
        // directory order is taken.
        const RenderedPiece candidate{entry->path(), KeyOfName(name, stem), pieceKey};
        if (IsIntactRendering(candidate))
            return candidate;
    }
    return std::nullopt;
}

// Reads and hashes the whole sample data each time it is asked.
bool IsIntactRendering(const RenderedPiece& piece) { return OpenIntactRendering(piece) != nullptr; }

StdioFile OpenIntactRendering(const RenderedPiece& piece)
{
    StdioFile file = OpenRegularFile(piece.file, kHeaderSize + kMaxDataBytes);
    Header header{};
    if (!file || std::fread(header.data(), 1, header.size(), file.get()) != header.size())
        return nullptr;
    const auto dataBytes = static_cast<std::uint32_t>(ReadLittle(header, kHeaderSize - 4, 4));
    const std::uint64_t checksum = ReadLittle(header, kHeaderSize - 16, 8);
    // Rebuilding the header from the stored length and checksum and comparing all 80 bytes checks
    // the tags, format, version and both keys in one step.
    if (header != MakeHeader(piece, dataBytes, checksum) || dataBytes == 0 || dataBytes % kBytesPerFrame != 0 ||
        dataBytes > kMaxDataBytes)
        return nullptr;
    struct stat info {};
    // The length is checked before hashing, so trailing bytes or a truncated file are refused
    // without reading them.
    if (::fstat(fileno(file.get()), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != kHeaderSize + dataBytes)
        return nullptr;
    // Rewinds to offset 0 so the caller gets the file at its header.
    if (ChecksumOf(file.get(), dataBytes) != checksum || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return nullptr;
    return file;
}

RenderingWriter::RenderingWriter(RenderedPiece target) : target_(std::move(target))
{
    std::error_code error;
    fs::create_directories(target_.file.parent_path(), error);
    if (error)
        return;
    temporary_ = target_.file;
    // The process id keeps two running games from writing the same temporary file.
    temporary_ += ".part-" + std::to_string(getpid());
    // Made anew (whatever stood there before, a run cut short left it), read back to seal it.
    fs::remove(temporary_, error);
    // O_EXCL after the remove makes a new file, and O_NOFOLLOW refuses a symbolic link standing at
    // that name.
    const int fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    file_.reset(::fdopen(fd, "w+b"));
    if (!file_) {
        ::close(fd);
        return;
    }
    // Zeros hold the header's place so samples start at offset 80; Commit overwrites them. Any
    // failure in this constructor leaves file_ empty, which IsOpen reports.
    const Header unfinished{};
    if (file_ && std::fwrite(unfinished.data(), 1, unfinished.size(), file_.get()) != unfinished.size())
        file_.reset();
}

RenderingWriter::~RenderingWriter()
{
    // Closes before removing. An empty temporary_ means no file was ever made, for example when
    // the folder could not be created.
    file_.reset();
    std::error_code error;
    if (!committed_ && !temporary_.empty())
        fs::remove(temporary_, error);
}

bool RenderingWriter::Append(std::span<const std::int16_t> samples)
{
    if (!file_ || samples.size() % kRenderedChannels != 0)
        return false;
    // After a short write the file is dropped, so every later Append and Commit fails.
    if (std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_.get()) != samples.size()) {
        file_.reset();
        return false;
    }
    // Counts frames, not samples: 2048 samples make 1024 frames.
    framesWritten_ += samples.size() / kRenderedChannels;
    return true;
}

bool RenderingWriter::Commit(std::uint64_t frames)
{
    const std::uint64_t dataBytes = frames * kBytesPerFrame;
    // Fewer frames than were written may be kept; for example 44100 frames keep 176,400 bytes and
    // the rest is cut off by ftruncate below.
    if (!file_ || frames == 0 || frames > framesWritten_ || dataBytes > kMaxDataBytes)
        return false;
    std::FILE* file = file_.get();
    // A stream opened for update must be flushed and positioned before switching from writing to
    // reading.
    if (std::fflush(file) != 0 || std::fseek(file, static_cast<long>(kHeaderSize), SEEK_SET) != 0)
        return false;
    const std::optional<std::uint64_t> checksum = ChecksumOf(file, dataBytes);
    if (!checksum)
        return false;
    const Header header = MakeHeader(target_, static_cast<std::uint32_t>(dataBytes), *checksum);
    // The header, the truncation and fsync all happen before the rename, so the final name only
    // ever shows a complete file.
    const bool written = std::fseek(file, 0, SEEK_SET) == 0 &&
                         std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                         std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(kHeaderSize + dataBytes)) == 0 &&
                         fsync(fileno(file)) == 0;
    // Closed whatever happened above. On any failure the temporary file stays uncommitted and the
    // destructor removes it.
    const bool closed = std::fclose(file_.release()) == 0;
    std::error_code error;
    if (!written || !closed)
        return false;
    fs::rename(temporary_, target_.file, error);
    if (error)
        return false;
    committed_ = true;
    // Runs only after the new file is in place, so older renderings of the piece and leftover
    // temporaries go only once there is a replacement.
    RemoveOtherRenderings(target_.file);
    return true;
}
