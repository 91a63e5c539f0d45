#pragma once

#include <string_view>

#include <QString>

// The texts that the rules and the sound hand the window in Japanese (questions,
// messages about the music) in the language the game speaks now. Each line is looked
// up on its own, so a message that names a file on its second line is translated too;
// a line or the start of a line that the catalogue does not know stays as it is.
QString TranslateCoreText(std::string_view text);
