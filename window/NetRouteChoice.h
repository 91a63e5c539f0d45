#pragma once

#include <QString>

#include "dialogs/TfrmNetMatch.h"

class IniFile;

// The net dialog's routes: the games of the local network listed while it is open, and
// the lobby, kept in the settings once chosen (the value "Lobby" of [Vozerore2]).

// A poll for the dialog that asks the local network for hosted games about once a
// second and lists those that answer (waiting ones first).
TfrmNetMatch::LanPoll LanGamesPoll();

// The lobby chosen last time; empty when none was.
QString StoredLobby(IniFile& settings);
void StoreLobby(IniFile& settings, const QString& lobby);

// A lobby's "address[:port]" (an IPv4 address) or empty; false with the reason when it
// is neither.
bool CheckLobby(const QString& lobby, QString& error);
