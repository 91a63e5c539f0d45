#pragma once

#include <string>

// The music entries of the options menu and the message box, as the music sees them.
class MusicMenu {
public:
    virtual ~MusicMenu() = default;
    // Radio mark on the entry with this Tag: 0 "BGMなし(&N)", 1 "オリジナル(&O)",
    // 2 "バトル(&B)".
    virtual void MarkMusicEntry(int tag) = 0;
    // A plain message box with an OK button, titled "Vozerore! 2".
    virtual void ShowMusicMessage(const std::string& text) = 0;
};
