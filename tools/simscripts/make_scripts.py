#!/usr/bin/env python3
"""Writes the longer match scripts of tests/sim by letting a simple bot play.

The bot picks a target column and a turn for every new pair, moves it there, drops
it and waits while the board resolves. It reads the game's state from vozerore2-sim
itself, so the scripts are ordinary runner scripts that replay the same matches.
The expected output (.jsonl) is then written by running the runner on each script.

    tools/simscripts/make_scripts.py build/vozerore2-sim tests/sim
"""
import json
import random
import subprocess
import sys


def run(sim, lines):
    out = subprocess.run([sim], input="\n".join(lines + ["dump"]) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def play(sim, header, seed, players, ticks, events=(), tail=()):
    rng = random.Random(seed)
    lines = list(header)
    plan = [None, None]
    played = 0
    dumps = 0
    while played < ticks:
        state = run(sim, lines)
        if not state["tmrMain"]:
            if state["pauseChecked"]:
                lines.append("pause")
            else:
                lines += ["dump", "start", "tick 10"]
                played += 10
            continue
        slots = []
        for p in range(players):
            board = state["boards"][p]
            if board["eraseTimer"] > 0 or board["busy"]:
                plan[p] = None
                continue
            if board["y1"] == -32 and board["grace"] == 0 and plan[p] is None:
                plan[p] = {"x": 32 * rng.choice([0, 1, 2, 2, 4, 4, 5, 6, 6]), "turns": rng.choice([0, 0, 1, 2, 3]),
                           "turn": rng.choice([3, 4, 5])}
            if plan[p] is None:
                continue
            base = 6 * p
            if board["x1"] > plan[p]["x"] and board["x2"] > 0:
                slots.append(base + 0)
            elif board["x1"] < plan[p]["x"] and board["x2"] < 192:
                slots.append(base + 1)
            elif plan[p]["turns"] > 0:
                plan[p]["turns"] -= 1
                slots.append(base + plan[p]["turn"])
            else:
                slots.append(base + 2)
                plan[p] = None if board["grace"] else plan[p]
        lines.append(("tick 1 " + " ".join(map(str, slots))).rstrip())
        played += 1
        if played % 60 == 0:
            lines.append("dump")
            dumps += 1
        for at, command in events:
            if at == played:
                lines.append(command)
    lines += list(tail) + ["dump"]
    return lines


def main():
    sim, folder = sys.argv[1], sys.argv[2]
    scripts = {
        "two_players_original": play(sim, [
            '# Two players, "オリジナル" rules: a bot spreads the pieces; several matches.',
            "set Attack1P 5", "set Attack2P 4", "set ItemInterval1P 3", "set ItemInterval2P 1",
            "boot", "speed 0 6", "speed 1 4", "start", "tick 10", "dump"], 11, 2, 1500),
        "two_players_groups_offset": play(sim, [
            '# Two players, "ぽよぽよ" rules with offsetting, pauses and option changes in a match.',
            "set EraseMode 1", "set isSousai 1", "set Attack1P 5", "set Attack2P 5",
            "set ItemInterval1P 3", "set ItemInterval2P 3", "boot", "speed 0 10", "speed 1 12",
            "start", "tick 10"], 12, 2, 1800,
            events=[(300, "pause"), (301, "tick 5"), (302, "pause"), (600, "set isSousai 0"),
                    (900, "set EraseMode 0"), (1200, "set isSousai 1")]),
        "one_player_highscore": play(sim, [
            "# One player from level 21 until the game ends; the name is typed into the table.",
            "set Players 1", "set Diff1P 3", "set ItemIntervalSingle 3", "boot",
            "start", "tick 10"], 13, 1, 700,
            tail=['name Ａさん #1 <b>&"\\ and more than sixteen', "tick 400 2", "dump", "start", "tick 400 2"]),
        "one_player_groups": play(sim, [
            '# One player, "ぽよぽよ" rules from level 1, then a switch to two players.',
            "set Players 1", "set EraseMode 1", "set ItemIntervalSingle 2", "boot", "start", "tick 10"],
            14, 1, 1200, events=[(1100, "players 2"), (1101, "start")]),
    }
    for name, lines in scripts.items():
        text = "\n".join(lines) + "\n"
        with open(f"{folder}/{name}.script", "w", encoding="utf-8") as script:
            script.write(text)
        dumps = subprocess.run([sim], input=text, capture_output=True, text=True, check=True).stdout
        with open(f"{folder}/{name}.jsonl", "w", encoding="utf-8") as expected:
            expected.write(dumps)
    print("written:", ", ".join(scripts))


if __name__ == "__main__":
    main()
