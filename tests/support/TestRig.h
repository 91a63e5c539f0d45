#pragma once

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/SimRunner.h"
#include "shell/GameRecords.h"
#include "rules/GameManager.h"
#include "shell/Joystick.h"
#include "shell/KeyboardState.h"
#include "shell/Sound.h"
#include "shell/BoardPresenter.h"
#include "rules/RuleContext.h"
#include "rules/MatchEvents.h"
#include "shell/DeviceInput.h"
#include "shell/MainForm.h"
#include "shell/PlayMode.h"
#include "rules/TickInput.h"

// Records what is drawn where, as text lines.
class RecordingCanvas final : public BoardCanvas {
public:
    void CopyBackToWork(int p) override { Log("back>work", p); }
    void CopyBackToShown(int p) override { Log("back>shown", p); }
    void CopyWorkToShown(int p) override { Log("work>shown", p); }
    void DrawCellOnWork(int p, int k, int x, int y) override { Log("cell>work", p, k, x, y); }
    void DrawCellOnShown(int p, int k, int x, int y) override { Log("cell>shown", p, k, x, y); }
    void DrawCellOnNext(int p, int k, int x, int y) override { Log("cell>next", p, k, x, y); }
    void ClearNext(int p) override { Log("clear-next", p); }
    void DrawPicture(int p, Picture picture, int x, int y) override
    {
        Log("picture", p, static_cast<int>(picture), x, y);
    }
    void DarkenShown(int p) override { Log("darken", p); }
    void RepaintShown(int) override {}
    void RepaintNext(int) override {}

    std::vector<std::string> log;

private:
    template <typename... Args>
    void Log(const char* what, Args... args)
    {
        std::ostringstream line;
        line << what;
        ((line << ' ' << args), ...);
        log.push_back(line.str());
    }
};

class HeldKeys final : public KeyboardState {
public:
    bool KeyHit(std::int32_t virtualKey) override { return down.count(virtualKey) != 0; }
    std::set<std::int32_t> down;
};

// The main window's widgets as plain state: the timers and the pause entry follow the
// mode last shown, as the window's do; the questions, the high-score names asked and
// the arrangements of the controls are written down.
class RecordingView final : public MainWindowView {
public:
    bool TimerEnabled(Timer timer) const override
    {
        const PlayModeLook look = LookOf(mode);
        return !held && (timer == Timer::Main ? look.mainTimer : look.joystickTimer);
    }
    bool MenuEnabled(MenuItem item) const override
    {
        return item == MenuItem::Pause ? LookOf(mode).pauseEnabled : true;
    }
    bool MenuChecked(MenuItem item) const override
    {
        switch (item) {
        case MenuItem::Pause: return LookOf(mode).pauseChecked;
        case MenuItem::OnePlayer: return onePlayerMarked;
        case MenuItem::TwoPlayers: return !onePlayerMarked;
        default: return false;
        }
    }
    void ShowMode(PlayMode shown, bool heldNow) override
    {
        mode = shown;
        held = heldNow;
    }
    void SetMenuChecked(MenuItem item, bool checked) override
    {
        if (item == MenuItem::OnePlayer || item == MenuItem::TwoPlayers)
            onePlayerMarked = (item == MenuItem::OnePlayer) == checked;
    }
    void ArrangeControls(int players) override { arranged.push_back(players); }
    void CenterWindow() override { ++centred; }
    bool Confirm(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void SetWindowVisible(bool) override {}
    std::string AskHighScoreName(int table, int rank) override
    {
        asked.emplace_back(table, rank);
        return nameToType;
    }

    PlayMode mode = PlayMode::Idle;
    bool held = false;
    bool onePlayerMarked = false;
    // The number of players each arrangement of the controls was for.
    std::vector<int> arranged;
    int centred = 0;
    std::vector<std::string> questions;
    bool answer = true;
    // The name typed into every high-score box, and the tables and ranks asked for.
    std::string nameToType = "Tester";
    std::vector<std::pair<int, int>> asked;
};

// The rules with recording fakes for everything around them, shown through the main
// window's own logic.
struct Rig {
    GameRecords records;
    TextLabels labels;
    RecordingCanvas canvas;
    HeldKeys keys;
    NoJoysticks joysticks;
    RecordedWaves waves;
    RecordingView view;
    MainForm form{records, Platform{view, labels, canvas, keys, joysticks, waves}};
    GameManager& game = records.match;
    MatchEvents events;

    Rig()
    {
        records.keys.keyItem = {40, 25, 45, 28, 29, 23, 5, 6, 4, 9, 10, 13};
        records.keys.DeriveKeyCodes();
        game.board1P.pendingLabel = Label::lblojama1;
        game.board2P.pendingLabel = Label::lblojama2;
    }

    // One step of the rules outside a tick: `board.Land(rig.Rules())`. What the step
    // reports is shown by the window at the end of the statement.
    struct RulesStep {
        Rig& rig;
        RuleContext context;
        ~RulesStep() { rig.Present(); }
        operator RuleContext&() { return context; }
        operator const GameOptions&() const { return context.options; }
        operator MatchEvents&() { return context.events; }
    };
    RulesStep Rules() { return {*this, game.Context(records.options, events)}; }

    // Shows what the rules reported, as the main window does.
    void Present()
    {
        form.Present(events);
        events.Clear();
    }

    // A new match, as the start command begins one (a match in progress is left when
    // the view answers the question with Yes); true when one started.
    bool StartGame() { return form.ChooseStart(); }

    // One tick of the game timer with the keys held now.
    void Tick() { form.MainTimer(); }

    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> names;
        for (const auto& [name, flags] : waves.played)
            names.push_back(flags == 0 ? name : name + "+NOSTOP");
        return names;
    }
};

// A board as a picture, top row first, one character per cell: '.' empty, '1'–'5'
// characters, 'o' nuisance, 'W' weight, 'X' broken weight. The last line is row 1.
inline char CellChar(int kind)
{
    switch (kind) {
    case 0: return '.';
    case 6: return 'o';
    case 10: return 'W';
    case 11: return 'X';
    default: return static_cast<char>('0' + kind);
    }
}

inline int CellKind(char c)
{
    switch (c) {
    case '.': return 0;
    case 'o': return 6;
    case 'W': return 10;
    case 'X': return 11;
    default: return c - '0';
    }
}

inline std::vector<std::string> PictureLines(const std::string& picture)
{
    std::vector<std::string> lines;
    std::istringstream stream(picture);
    for (std::string line; std::getline(stream, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(line.substr(start));
    }
    return lines;
}

// Fills a board from a picture (rows above the picture are emptied) and updates the
// pair's column heights.
inline void SetBoard(GameField& board, const std::string& picture)
{
    const auto lines = PictureLines(picture);
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            board.SetCell(column, row, 0);
    const int top = static_cast<int>(lines.size());
    for (int i = 0; i < top; ++i)
        for (int column = 1; column <= kColumns && column <= static_cast<int>(lines[static_cast<std::size_t>(i)].size());
             ++column)
            board.SetCell(column, top - i, CellKind(lines[static_cast<std::size_t>(i)][static_cast<std::size_t>(column - 1)]));
    board.UpdateHeights();
}

// The lowest `rows` rows of a board as a picture, in the format of SetBoard.
inline std::string BoardPicture(const GameField& board, int rows)
{
    std::string picture;
    for (int row = rows; row >= 1; --row) {
        for (int column = 1; column <= kColumns; ++column)
            picture += CellChar(board.Cell(column, row));
        picture += '\n';
    }
    return picture;
}

inline std::string MarkPicture(const GameField& board, int rows)
{
    std::string picture;
    for (int row = rows; row >= 1; --row) {
        for (int column = 1; column <= kColumns; ++column)
            picture += board.Mark(column, row) ? '*' : '.';
        picture += '\n';
    }
    return picture;
}

// Normalises a picture written in a test (indented lines) to BoardPicture's form.
inline std::string Pic(const std::string& picture)
{
    std::string out;
    for (const auto& line : PictureLines(picture))
        out += line + '\n';
    return out;
}
