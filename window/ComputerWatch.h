#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "dialogs/TfrmComputerMatch.h"
#include "window/ComputerMatch.h"

class MainForm;
class QAction;
class QWidget;
class ReplayKeeper;
class ReplayWatch;

// "観戦": a two-player match in which the computer plays both boards. The match is
// played through without a window on a worker thread, by the real rules and the window's
// current options, and written down as a replay; the replay is kept like any match's and
// then watched in the window (with its speed keys, Esc or F2 to leave). Nothing of the
// window's game changes: its high scores, wins and settings stay as they were. The
// choices made in the dialog are remembered for the run only.
class ComputerWatch final : public QObject {
public:
    struct Reach {
        QWidget& window;
        const MainForm& form;  // the options and fall speeds the match is played with
        ReplayKeeper& keeper;
        ReplayWatch& watch;
        QAction& entry;  // "観戦(&W)...": open only while replays may be watched
    };

    explicit ComputerWatch(Reach reach);

    // The entry chosen: the dialog, then the match.
    void Choose();
    // Plays a match of these choices, keeps it and starts watching it. False when it is
    // not watched: a message tells why when it cannot be; none is told when the window
    // has closed meanwhile or watches a replay another start of the game handed over.
    bool Play(const ComputerMatchChoice& choice);
    // A demo: such a match at ×1, kept nowhere, its caption "デモ (…)"; false, untold,
    // when it is not watched.
    bool PlayDemo(int leftStrength, int rightStrength);
    // True while a match is being played through.
    bool Playing() const { return playing_; }

    // Where a match still running is left (for tests: a short one).
    std::int64_t tickLimit = kComputerMatchTickLimit;

private:
    enum class Purpose { Watch, Demo };
    bool PlayFor(const ComputerMatchChoice& choice, Purpose purpose);
    // Plays the match on a worker thread; the window goes on drawing meanwhile (the
    // player's input waits, but Esc stops it; for a demo any key or click). Nothing when
    // stopped.
    std::optional<MatchRecorder::Replay> PlayThrough(ComputerMatchRequest request, Purpose purpose);

    Reach reach_;
    ComputerMatchChoice last_;
    bool playing_ = false;
};
