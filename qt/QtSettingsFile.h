#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "formats/IniFile.h"
#include "formats/IniText.h"

// The largest settings file that is read. A real one holds a few kilobytes; a larger
// one is taken as damaged.
constexpr std::int64_t kMaxSettingsFileSize = 1 << 20;

// The user's settings file: "$XDG_CONFIG_HOME/VU Vevovaru.conf", by default
// "~/.config/VU Vevovaru.conf".
QString UserSettingsPath();

// Which version of the file was read or written: a file replaced or edited since then
// differs in one of these.
struct SettingsFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const SettingsFileStamp&) const = default;
};

// The file as the last operation read it, so that the next one need not read and
// parse it again while it has not changed (loading at start-up, then saving at exit).
struct SettingsFileCache {
    SettingsFileStamp stamp;
    IniDocument document;
};

// One operation on the settings file (loading at start-up, saving at exit, the
// controls dialog's reads and its OK). The file is read once, at the first read or
// write, without ever blocking: only a regular file of at most kMaxSettingsFileSize
// bytes is read, anything else (a folder, a pipe, a device, a larger file) is damaged
// and reads as empty. What was written replaces the file as a whole, atomically,
// when the operation ends, merged into the file as it is then. A damaged file is not
// written back with its junk: the first write starts a clean file, keeping only the
// keyboard values, which the exit does not write again. Sections such as
// "Vozerore2\HighScore1" become "HighScore1\…" keys of the section [Vozerore2].
class QtSettingsFile final : public IniFile {
public:
    explicit QtSettingsFile(QString path = UserSettingsPath(), std::optional<SettingsFileCache>* cache = nullptr);
    ~QtSettingsFile() override;
    QtSettingsFile(const QtSettingsFile&) = delete;
    QtSettingsFile& operator=(const QtSettingsFile&) = delete;

    // A value that is not plain text (a list, a typed value written by hand) counts
    // as missing.
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override;
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override;

    // Writes the file when something changed; called by the destructor when not before.
    std::optional<SaveFailure> EndOperation() override;

    const QString& Path() const { return path_; }

private:
    IniDocument& Document();
    void StartCleanIfDamaged();

    QString path_;
    std::optional<SettingsFileCache>* cache_;
    std::optional<IniDocument> document_;
    bool checkedForDamage_ = false;
    bool changed_ = false;
};

// The store the window keeps for the whole run. It opens the settings file when an
// operation starts reading or writing (loading at start-up, saving at exit, the
// controls dialog's OK) and closes it, writing what was changed, when the operation is
// ended, when control returns to the event loop, or when the store is released,
// whichever comes first.
class UserSettingsStore final : public IniFile {
public:
    explicit UserSettingsStore(QString path = UserSettingsPath());
    ~UserSettingsStore() override;
    UserSettingsStore(const UserSettingsStore&) = delete;
    UserSettingsStore& operator=(const UserSettingsStore&) = delete;

    bool ReadText(std::string_view section, std::string_view name, std::string& text) override;
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override;
    std::optional<SaveFailure> EndOperation() override;
    bool IsOpen() const { return file_ != nullptr; }

private:
    QtSettingsFile& Open();

    QString path_;
    std::optional<SettingsFileCache> cache_;
    std::unique_ptr<QtSettingsFile> file_;
    QObject timerContext_;  // cancels the pending close when the store goes away
};
