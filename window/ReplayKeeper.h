#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <QObject>
#include <QString>
#include <QThreadPool>

#include "shell/MatchRecorder.h"
#include "qt/ReplayLibrary.h"

class QWidget;

// Keeps every match played in the window: the game's logic writes each match down
// through the recorder, and each finished replay is saved into the library by a worker
// thread, so that a slow or full disk never holds up play. A save that fails is told
// once in the run, in a message that does not stop the game; settings and high scores
// are saved apart and never depend on it.
class ReplayKeeper final : public QObject {
public:
    // `opponent` tells who plays the right board of the next two-player match: a
    // person (0) or the computer's strength 1 … 4.
    ReplayKeeper(QWidget& window, std::function<int()> opponent);
    // Waits for the saves still running.
    ~ReplayKeeper() override;
    ReplayKeeper(const ReplayKeeper&) = delete;
    ReplayKeeper& operator=(const ReplayKeeper&) = delete;

    MatchRecorder& Recorder() { return recorder_; }
    // What only the program knows of a match (its version and the date), for a match
    // written down elsewhere (a net match), and the keeping of its replay.
    static ReplayHeader Describe(int opponent);
    void Keep(MatchRecorder::Replay replay) { Save(std::move(replay)); }
    const ReplayLibrary& Library() const { return library_; }

    // The program ends: the saves still running finish first, and a failure not yet
    // told is told now, in a message box or, when `onStandardError`, there.
    void Finish(bool onStandardError = false);

    // Called with each replay as its match finishes, before it is saved, while the game
    // is still as the match left it (for tests).
    std::function<void(const MatchRecorder::Replay& replay)> onFinished;
    // Called in the window's thread with the path of each replay saved (for tests).
    std::function<void(const QString& path)> onSaved;

private:
    void Save(MatchRecorder::Replay replay);
    void TellFailure(const QString& reason);

    QWidget& window_;
    std::function<int()> opponent_;
    ReplayLibrary library_;
    MatchRecorder recorder_;
    QThreadPool saver_;
    bool failureTold_ = false;
    std::mutex failureLock_;
    std::optional<QString> untoldFailure_;  // guarded by failureLock_
};
