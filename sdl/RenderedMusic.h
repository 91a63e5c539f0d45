#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "sdl/RegularFile.h"

// The background music rendered once into a sound file in the user's cache folder, so
// that later runs stream the file instead of running the synthesiser all the time.
//
// A rendering is a WAVE file of the mixer's own format (44100 Hz, signed 16-bit
// stereo) with one chunk of ours before the samples: the format's version, the key of
// what was rendered, the key of the piece alone and a checksum of the samples. A file whose header, length or
// checksum does not match is treated as absent and rendered again; it is never played.

// One piece's rendering: where it lives and the key it must carry. The key covers the
// piece's bytes, the soundfont (its real path, size and modification time) and the
// way the game renders, so a change to any of them makes a new rendering. The piece's
// key covers only its bytes and the way of rendering: it finds a rendering of the
// piece when the soundfont it was made with has gone.
struct RenderedPiece {
    std::filesystem::path file;
    std::uint64_t key = 0;
    std::uint64_t pieceKey = 0;
};

// $XDG_CACHE_HOME/vozerore2, else ~/.cache/vozerore2; empty when neither is known.
std::filesystem::path MusicCacheFolder();

// Where the rendering of a piece (the file `piece` with these bytes) with this
// soundfont lives in the cache folder. Nothing without a folder or when the soundfont
// cannot be examined.
std::optional<RenderedPiece> RenderedPieceFor(const std::filesystem::path& cacheFolder,
                                              const std::filesystem::path& piece,
                                              std::span<const std::uint8_t> midi,
                                              const std::filesystem::path& soundFont);

// The intact rendering of the piece made with whatever soundfont, when there is one
// in the cache folder (so that the music plays after the soundfont was removed).
std::optional<RenderedPiece> AnyRenderingOf(const std::filesystem::path& cacheFolder,
                                            const std::filesystem::path& piece,
                                            std::span<const std::uint8_t> midi);

// The file holds a whole rendering with these keys, samples and all.
bool IsIntactRendering(const RenderedPiece& piece);
// The same, keeping the file open at its start for playing (nothing when it is not
// intact). Only a regular file is opened, without waiting.
StdioFile OpenIntactRendering(const RenderedPiece& piece);

// Writes a rendering into a temporary file beside its place. Commit keeps the first
// frames, seals the file with its header and checksum and moves it into place,
// removing older renderings of the same piece; anything left uncommitted is removed.
// Every step reports failure (a full or unwritable folder) instead of throwing.
class RenderingWriter {
public:
    explicit RenderingWriter(RenderedPiece target);
    ~RenderingWriter();
    RenderingWriter(const RenderingWriter&) = delete;
    RenderingWriter& operator=(const RenderingWriter&) = delete;

    // The temporary file could be made.
    bool IsOpen() const { return file_ != nullptr; }
    // Interleaved stereo samples, appended after those before.
    bool Append(std::span<const std::int16_t> samples);
    bool Commit(std::uint64_t frames);

    const RenderedPiece& Target() const { return target_; }

private:
    struct FileClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    RenderedPiece target_;
    std::filesystem::path temporary_;
    std::unique_ptr<std::FILE, FileClose> file_;
    std::uint64_t framesWritten_ = 0;
    bool committed_ = false;
};

// The rendered sound: the mixer's rate and channels, 16-bit samples, after a header
// of this many bytes.
constexpr int kRenderedRate = 44100;
constexpr int kRenderedChannels = 2;
constexpr std::size_t kRenderingHeaderSize = 80;
