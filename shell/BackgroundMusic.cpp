/*
 * Drives the MidiDevice from the SelectBGM option and the music menu. Start opens the stored
 * piece, MidiTimer restarts it when it ends, ChooseMusic switches pieces or silences them, and
 * Close stops the music and may restore the stored choice. Every failed open goes through
 * FallBackToSilence, which closes the device, sets SelectBGM to 0 and marks entry 0, so IsOpen
 * stays true only while a piece is open. Files are looked up case-insensitively across the folders
 * from MusicFolders, the program's own folder first.
 */
#include "shell/BackgroundMusic.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The piece opened at start-up for a SelectBGM value, and the one looked for when an
// entry is chosen from the menu. The same files: names are matched without regard to
// letter case.
std::string_view StartupFileName(std::int16_t selectBGM) { return selectBGM == 1 ? "ORIGINAL.MID" : "PLIMBER2.MID"; }
// Any tag other than 1 gives the second piece; only tags 1 and 2 reach this call.
std::string_view MenuFileName(int tag) { return tag == 1 ? "original.mid" : "Plimber2.mid"; }

// Tag 0 is the entry without music.
bool IsMusicEntry(int tag) { return tag >= 0 && tag <= 2; }

// Only ASCII letters are folded; other bytes, such as those of multibyte names, must match
// exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing.
bool IsFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

BackgroundMusic::BackgroundMusic(GameOptions& options, MidiDevice& device, MusicMenu& menu,
                                 std::vector<std::filesystem::path> musicFolders)
    : options_(options), device_(device), menu_(menu), musicFolders_(std::move(musicFolders))
{
}

void BackgroundMusic::Start()
{
    running_ = true;
    const std::int16_t stored = options_.SelectBGM;
    // A stored 0 opens nothing. When opening fails, FallBackToSilence has already set SelectBGM to
    // 0 and marked entry 0, so the stored value is kept for Close and the marking below is
    // skipped.
    if (stored != 0 && !OpenStartupPiece(StartupFileName(stored))) {
        storedChoice_ = stored;
        return;
    }
    // SelectBGM is read again instead of `stored`. For example, a stored 5 opens PLIMBER2.MID but
    // marks no entry.
    if (IsMusicEntry(options_.SelectBGM))
        menu_.MarkMusicEntry(options_.SelectBGM);
}

void BackgroundMusic::MidiTimer()
{
    // IsOpen is false after Close, so a closed device is never rewound here.
    if (IsOpen() && device_.HasStopped()) {
        device_.Rewind();
        device_.Play();
    }
}

void BackgroundMusic::ChooseMusic(int tag)
{
    if (!IsMusicEntry(tag))
        return;
    // This is cleared even if the chosen file then proves missing, so Close leaves SelectBGM as it
    // stands.
    storedChoice_.reset();  // the user's choice from now on
    if (tag == 0) {
        if (IsOpen()) {
            device_.Stop();
            device_.Close();
        }
        menu_.MarkMusicEntry(0);
        options_.SelectBGM = 0;
        return;
    }
    // The file is looked up before the open piece is stopped, so a missing file leaves the current
    // music playing.
    const std::optional<fs::path> file = Find(MenuFileName(tag));
    if (!file) {
        // The piece playing goes on, with its mark.
        ReportMissing(MenuFileName(tag));
        return;
    }
    if (IsOpen()) {
        device_.Stop();
        device_.Close();
    }
    // On failure, the option and the menu already show silence.
    if (!OpenAndPlay(*file))
        return;
    menu_.MarkMusicEntry(tag);
    options_.SelectBGM = static_cast<std::int16_t>(tag);
}

void BackgroundMusic::Close()
{
    if (IsOpen()) {
        device_.Stop();
        device_.Close();
    }
    running_ = false;
    if (storedChoice_)
        options_.SelectBGM = *storedChoice_;
}

std::optional<std::filesystem::path> BackgroundMusic::Find(std::string_view name) const
{
    for (const fs::path& folder : musicFolders_)
        if (auto file = FindFileIgnoringCase(folder, name))
            return file;
    return std::nullopt;
}

void BackgroundMusic::ReportMissing(std::string_view name)
{
    // Each folder adds one line with the full path tried; with no folders, the bare name is listed
    // instead.
    std::string text(kMusicFileMissing);
    for (const fs::path& folder : musicFolders_)
        text.append("\n").append((folder / name).string());
    if (musicFolders_.empty())
        text.append("\n").append(name);
    menu_.ShowMusicMessage(text);
}

bool BackgroundMusic::OpenStartupPiece(std::string_view name)
{
    const std::optional<fs::path> file = Find(name);
    if (!file) {
        FallBackToSilence();
        ReportMissing(name);
        return false;
    }
    // Only the start-up piece sets musicPath_; pieces chosen from the menu leave it unchanged.
    musicPath_ = *file;
    return OpenAndPlay(musicPath_);
}

bool BackgroundMusic::OpenAndPlay(const std::filesystem::path& file)
{
    std::string error;
    if (!device_.Open(file, error)) {
        FallBackToSilence();
        // The device's own reason is shown to the player as it is.
        menu_.ShowMusicMessage(error);
        return false;
    }
    device_.Play();
    return true;
}

void BackgroundMusic::FallBackToSilence()
{
    // This is called whether or not a piece is open.
    device_.Close();
    options_.SelectBGM = 0;
    menu_.MarkMusicEntry(0);
}

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder, std::string_view name)
{
    if (folder.empty() || name.empty())
        return std::nullopt;
    const fs::path exact = folder / name;
    // An exact match is returned without scanning. Otherwise, the first entry in directory order
    // whose name matches ignoring case is returned, and any error while listing gives nothing.
    if (IsFile(exact))
        return exact;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    // increment with an error_code reports failures through `error` instead of throwing.
    for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(error)) {
        if (error)
            return std::nullopt;
        if (SameIgnoringCase(entry->path().filename().string(), name) && IsFile(entry->path()))
            return entry->path();
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> MusicFolders(const std::filesystem::path& executableFolder,
                                                const std::filesystem::path& installedDataFolder)
{
    std::vector<fs::path> folders;
    // When both folders are the same path, only one entry is kept.
    for (const fs::path& folder : {executableFolder, installedDataFolder})
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    // This reads the Linux /proc/self/exe link; on failure the empty path is later dropped by
    // MusicFolders.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

std::vector<std::filesystem::path> GetMusicFolders() { return MusicFolders(ExecutableFolder(), VOZERORE_DATA_DIR); }
