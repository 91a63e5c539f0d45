/*
 * Carries out the main window's menu commands against the form it is given: exit closes the
 * window, the other entries do nothing yet, and the settings store handed out is a MemoryIniFile.
 */
#include "app/TfrmMainCommands.h"

#include "app/IniFile.h"
#include "app/TfrmMain.h"

std::unique_ptr<IniFile> CreateSettingsStore() { return std::make_unique<MemoryIniFile>(); }

TfrmMainCommands::TfrmMainCommands(TfrmMain& form) : form_(form) {}

TfrmMainCommands::~TfrmMainCommands() = default;

void TfrmMainCommands::mnuHighScoreClick() {}

void TfrmMainCommands::mnuExitClick() { form_.close(); }

void TfrmMainCommands::mnuHandicapClick() {}

void TfrmMainCommands::mnuKeycustomClick() {}

void TfrmMainCommands::mnuCallHelpClick() {}

void TfrmMainCommands::munAboutClick() {}

// Until the high-score dialog exists the entry keeps the name it had.
std::string TfrmMainCommands::AskHighScoreName(int table, int rank)
{
    // Ranks count from 1, so rank 1 reads entry 0 of the table; a table or rank outside the tables
    // gives an empty name.
    const HighScoreTables& tables = form_.Records().highScores;
    if (table < 0 || table >= static_cast<int>(tables.size()) || rank < 1 || rank > kHighScoreRanks)
        return {};
    return tables[static_cast<std::size_t>(table)][static_cast<std::size_t>(rank - 1)].Name;
}
