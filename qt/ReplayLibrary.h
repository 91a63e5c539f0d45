#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "formats/ReplayHeader.h"

// The folder of saved matches. Every match played in the window is saved here when it
// ends; of the files the game saved itself, the newest kKept are kept, and every one
// that entered a high-score table. A replay the player marks to keep is renamed
// "….kept.vzreplay" and is never removed by the game; nor is any file the game did not
// save itself (another name, or a header whose date is not the name's). No widgets: the
// game saves from a worker thread, so that a slow disk never holds up play.
class ReplayLibrary {
public:
    static constexpr int kKept = 200;
    // The largest file taken for a replay: a long match is a few hundred kilobytes.
    static constexpr std::int64_t kMaxFileSize = 1 << 20;
    // How much of a file the list reads for its header.
    static constexpr std::int64_t kHeaderBytes = 4096;

    // $XDG_DATA_HOME/vozerore2/replays, by default ~/.local/share/vozerore2/replays.
    static QString DefaultFolder();

    explicit ReplayLibrary(QString folder = DefaultFolder());

    const QString& Folder() const { return folder_; }

    struct Entry {
        QString path;
        ReplayHeader header;
        bool kept = false;  // marked by the player to keep (its name ends in kKeptSuffix)
    };
    // The end of a kept replay's name.
    static constexpr const char* kKeptSuffix = ".kept.vzreplay";

    // The replays in the folder, newest first (by file name, which starts with the
    // local date and time the match began). Only "*.vzreplay" regular files of at most
    // kMaxFileSize bytes whose start reads as a replay header are listed; only their
    // first kHeaderBytes are read.
    std::vector<Entry> List() const;

    // Saves a finished match as a new file named after the header's date,
    // "2026-12-13_04-12-05.vzreplay" ("…_2.vzreplay", "…_3…" when the name is taken),
    // creating the folder (only its owner may enter it) when missing. The file appears
    // whole or not at all, and never takes the place of another file. Then the oldest
    // replays beyond the newest kKept are removed, except those that entered a
    // high-score table. True with the new file's path; false with the reason, in
    // Japanese, naming the folder. One call at a time; any thread.
    bool Save(const std::string& text, const ReplayHeader& header, QString& savedPath, QString& error) const;

    // Removes one replay of the folder; a path elsewhere is refused.
    bool Remove(const QString& path, QString& error) const;

    // Marks a replay of the folder to keep (or no longer) by renaming it; never takes the
    // place of another file. True with its new path; false with the reason in Japanese.
    bool SetKept(const QString& path, bool kept, QString& newPath, QString& error) const;

    // The game saved this file itself: its name is the one its header's date gives (with
    // a copy number or not), not marked to keep. Only such files are pruned.
    static bool SavedByTheGame(const Entry& entry);

    // A whole replay file for watching: a regular file of at most kMaxFileSize bytes.
    // False with the reason in Japanese otherwise (missing, a folder, too large,
    // unreadable).
    static bool ReadFile(const QString& path, std::string& text, QString& error);

    // The file name a replay of this header is saved under first: its local date and
    // time, or the present ones when the header holds no readable date.
    static QString BaseNameFor(const ReplayHeader& header);

private:
    void Prune(const QString& keep) const;

    QString folder_;
};
