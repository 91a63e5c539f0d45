#pragma once

#include <optional>
#include <string>

#include "formats/IniFile.h"

class QWidget;

// What a save was for: the exit's (options, high scores, joystick settings) or the
// controls dialog's OK (the keys).
enum class SavedSettings { AtExit, Keys };

// The message for a save that did not reach the file: what is lost, where, and why.
std::string SaveFailureText(const SaveFailure& failure, SavedSettings what);

// Tells the player, in one message box over `parent`, that a save failed; nothing
// when `failure` is empty. Returns whether the save succeeded.
bool ReportSaveFailure(QWidget* parent, const std::optional<SaveFailure>& failure, SavedSettings what);

// The same on standard error, for an end nobody may be there to answer (logout, kill).
bool ReportSaveFailureOnStandardError(const std::optional<SaveFailure>& failure, SavedSettings what);
