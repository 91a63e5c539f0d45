#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/GameOptions.h"
#include "shell/MusicMenu.h"

// What the music needs from a MIDI player: one piece open at a time.
class MidiDevice {
public:
    virtual ~MidiDevice() = default;
    // Opens a piece, closing an open one first; ready at its start. On failure the
    // device is closed and `error` holds the back-end's reason.
    virtual bool Open(const std::filesystem::path& file, std::string& error) = 0;
    // Plays from the current place (the start after Open or Rewind); returns at once.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void Rewind() = 0;
    // The open piece was played and has come to its end (or was stopped).
    virtual bool HasStopped() const = 0;
};

// The background music of the main window: one of two MIDI pieces over and over, or
// none, as the option SelectBGM says. A piece is open exactly while SelectBGM is not 0;
// every step keeps that true, also when a piece cannot be opened.
//
// The pieces are looked up in the music folders in their order (the first folder that
// has a piece wins); a piece found nowhere is reported with every place looked in.
class BackgroundMusic {
public:
    BackgroundMusic(GameOptions& options, MidiDevice& device, MusicMenu& menu,
                    std::vector<std::filesystem::path> musicFolders);

    // Start-up: opens and plays the stored choice, then marks its entry. For a SelectBGM
    // outside 0 … 2 the battle piece plays and no entry is marked by this step.
    void Start();
    // Every second: restarts a piece that has played to its end.
    void MidiTimer();
    // A music entry chosen from the menu (its Tag).
    void ChooseMusic(int tag);
    // Exit: stops and closes the music. When the stored piece could not be opened at
    // start-up and no other choice was made since, SelectBGM gets the stored choice
    // back, so that a run without a sound device does not lose it.
    void Close();

    // Between Start and Close, a piece is open exactly while SelectBGM is not 0.
    bool IsOpen() const { return running_ && options_.SelectBGM != 0; }
    // The file opened at start-up (empty before Start, or when it was found nowhere).
    const std::filesystem::path& MusicPath() const { return musicPath_; }

private:
    // The piece of that name in the first music folder that has it.
    std::optional<std::filesystem::path> Find(std::string_view name) const;
    // "ファイルが見つかりません" with the places looked in.
    void ReportMissing(std::string_view name);
    // Looks for the start-up piece and plays it; false (and silence) when it fails.
    bool OpenStartupPiece(std::string_view name);
    bool OpenAndPlay(const std::filesystem::path& file);
    // A piece could not be opened: switch to "BGMなし(&N)", where nothing is open.
    void FallBackToSilence();

    GameOptions& options_;
    MidiDevice& device_;
    MusicMenu& menu_;
    std::vector<std::filesystem::path> musicFolders_;
    std::filesystem::path musicPath_;
    bool running_ = false;
    std::optional<std::int16_t> storedChoice_;  // kept while the start-up fallback stands
};

// The message for a piece whose file is not there; the places looked in follow it,
// one a line.
constexpr std::string_view kMusicFileMissing = "ファイルが見つかりません";

// The file of that name in the folder, its letter case ignored ("original.mid" finds
// "ORIGINAL.MID"); an exact match wins. Nothing when there is none.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

// The folders the music is looked up in: the program's own folder first (a build tree,
// or a copied game), then the installed data folder; empty and repeated ones left out.
std::vector<std::filesystem::path> MusicFolders(const std::filesystem::path& executableFolder,
                                                const std::filesystem::path& installedDataFolder);
// The folder of the running program (empty when the system does not say).
std::filesystem::path ExecutableFolder();
// MusicFolders of the running program and the folder it was installed for.
std::vector<std::filesystem::path> GetMusicFolders();
