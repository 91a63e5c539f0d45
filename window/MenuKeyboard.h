#pragma once

class QMainWindow;

// The menu bar shares the keyboard with the play keys. Qt leaves a menu bar whose menu
// was closed with Esc holding the keyboard, with its entries highlighted, so that the
// next letter typed (a play key) opens a menu by its mnemonic. Here, once a menu of
// the window's menu bar closes and no other opens in its place, the bar lets go and
// the keys reach the game again. Alt (a desktop's usual way into the menus) and F10
// (opens the first menu) still give the keyboard to the menus.
void ShareKeyboardWithMenus(QMainWindow& window);
