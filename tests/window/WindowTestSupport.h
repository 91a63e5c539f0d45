#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "../support/ModalWindows.h"
#include "formats/IniFile.h"
#include "shell/Settings.h"
#include "window/TfrmMain.h"

// Stored settings with the number of players chosen, and no music (the window's
// tests need no sound device).
inline std::unique_ptr<IniFile> SettingsFor(int players)
{
    auto settings = std::make_unique<MemoryIniFile>();
    settings->WriteInteger(kSection, "Players", players);
    settings->WriteInteger(kSection, "SelectBGM", 0);
    return settings;
}

// Settings that outlive the window, so that what it wrote can be read afterwards.
class SharedSettings final : public IniFile {
public:
    explicit SharedSettings(MemoryIniFile& store) : store_(store) {}
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override
    {
        return store_.ReadText(section, name, text);
    }
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override
    {
        store_.WriteText(section, name, text);
    }

private:
    MemoryIniFile& store_;
};

// Shows the window and makes it the active one, so that its shortcuts work (also
// after a modal box has closed).
inline bool Activate(TfrmMain& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

