#pragma once

#include "rules/CellGrid.h"

// The pictures of the match animations (each a picture over its mask).
enum class Picture { Start, GameOver, Win, Lose };

// Sizes of the boards and the animation pictures (picture half only).
constexpr int kBoardWidth = kColumns * kCellSize;       // 224
constexpr int kBoardHeight = kVisibleRows * kCellSize;  // 320
constexpr int kStartPictureWidth = 200, kStartPictureHeight = 70;
constexpr int kGameOverPictureWidth = 200, kGameOverPictureHeight = 100;
constexpr int kResultPictureWidth = 200, kResultPictureHeight = 80;
