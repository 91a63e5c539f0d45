#pragma once

#include <memory>
#include <string>

#include <QSettings>

#include "core/IniFile.h"

// The settings store of the game: the user's settings file kept by QSettings in its
// native format (on Linux "$XDG_CONFIG_HOME/VU Vevovaru.conf"). Sections such as
// "Vozerore2\HighScore1" become the groups "Vozerore2/HighScore1"; every value is a
// string. Open one for each operation (load at start-up, save at exit, the controls
// dialog's reads and its OK) and let it go afterwards: the file is written, atomically,
// only when the object is closed after something was written.
class QtSettingsFile final : public IniFile {
public:
    QtSettingsFile();
    ~QtSettingsFile() override;
    QtSettingsFile(const QtSettingsFile&) = delete;
    QtSettingsFile& operator=(const QtSettingsFile&) = delete;

    // A value of another type than a plain string (a list, a variant written by hand)
    // counts as missing.
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override;
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override;

    // Writes what was changed and releases the file; true when nothing failed.
    // Called by the destructor when not called before.
    bool Close();

    static constexpr const char* kOrganization = "VU Vevovaru";

private:
    // A damaged file still loads what can be parsed (reading falls back to the defaults
    // for the rest), but is not written back with its junk: the first write starts clean.
    void StartCleanIfDamaged();

    std::unique_ptr<QSettings> settings_;
    bool checkedForDamage_ = false;
    bool ok_ = true;
};

// The store the window keeps for the whole run. It opens the settings file when an
// operation starts reading or writing (loading at start-up, saving at exit, the
// controls dialog's OK) and closes it, writing what was changed, when control returns
// to the event loop, or when the store is released, whichever comes first.
class UserSettingsStore final : public IniFile {
public:
    UserSettingsStore();
    ~UserSettingsStore() override;

    bool ReadText(std::string_view section, std::string_view name, std::string& text) override;
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override;

    // Ends the current operation now; true when its writes reached the file.
    bool EndOperation();
    bool IsOpen() const { return file_ != nullptr; }

private:
    QtSettingsFile& Open();

    std::unique_ptr<QtSettingsFile> file_;
    QObject timerContext_;  // cancels the pending close when the store goes away
};

// The QSettings key of a value: "Vozerore2\key" + "1Pkey0" → "Vozerore2/key/1Pkey0".
QString SettingsKey(std::string_view section, std::string_view name);
