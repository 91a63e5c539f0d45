#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// What a file offered as background music is, judged by reading it whole: a standard
// MIDI file (plain or wrapped in a RIFF "RMID" file) whose chunks and events all fit,
// one that starts like a MIDI file but whose body is cut short or garbled (the player
// would stop at the damage and complain on every restart), something else, or nothing
// that can be read.
enum class MidiFileState { Playable, Broken, NotMidi, Unreadable };

MidiFileState CheckMidiFile(const std::filesystem::path& file);
// The same, keeping the bytes read (empty when the file could not be read).
MidiFileState ReadMidiFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);
MidiFileState CheckMidiBytes(std::span<const std::uint8_t> bytes);

// Music files are a few kilobytes; anything above this is not one of them.
constexpr std::uintmax_t kMaxMidiFileSize = 4 * 1024 * 1024;
