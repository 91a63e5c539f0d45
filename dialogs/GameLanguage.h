#pragma once

#include <optional>

#include <QString>

class IniFile;

// The languages the game speaks. Japanese is the game's own: its texts are written in
// Japanese in the code, and English comes from a catalogue.
enum class GameLanguage { Japanese, English };

// The language the game speaks now (Japanese until another is used).
GameLanguage CurrentLanguage();

// Speaks the language from now on: the game's catalogue and Qt's own (standard buttons,
// the file dialog) for it are installed in place of the ones before, and Qt tells every
// widget with a LanguageChange event. The default locale becomes the language's, so that
// the resources give the pictures with words in it.
void UseLanguage(GameLanguage language);

// "Language" among the options ("ja" or "en"): nothing when none is stored or the stored
// text names no language the game speaks. Written only once the player has chosen.
std::optional<GameLanguage> LoadLanguage(IniFile& settings);
void SaveLanguage(IniFile& settings, GameLanguage language);

// The folder of the help pages in the language spoken now ("qrc:/help/" or
// "qrc:/help/en/").
QString HelpPageFolder();
