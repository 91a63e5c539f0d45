#!/usr/bin/env python3
"""Random runner scripts, and two runners compared on them.

    tools/simscripts/random_scripts.py make DIR [--count N] [--seed S] [--stored-out-of-range]
    tools/simscripts/random_scripts.py compare OLD_RUNNER NEW_RUNNER DIR

`make` writes N scripts (NNNN.script): stored options, start-up, then a random mix of
ticks with random keys, starts, pauses, player changes, speeds, option changes, names
and dumps; one script in ten ends with a line the runner refuses.

With --stored-out-of-range the stored options (the `set` lines before `boot`) take any
value a settings file can hold. Beside each script it then writes NNNN.equivalent.script,
the same script with every stored value replaced by the value the rules treat alike
(a rule set other than 0 plays as 1, a number of players other than 1 and 2 as 2, ...),
which a runner that accepts only the dialogs' values can run. Starting choices 4 and 5
(levels 31 and 41) have no such equivalent and are not drawn.

`compare` runs both runners on every script (OLD_RUNNER on the equivalent script when
there is one) and compares standard output, standard error and exit status. The only
difference allowed is the attack strength a board shows, which keeps the stored value
(outside 1 … 5 it sends nothing, as 0 does).
"""
import argparse
import json
import pathlib
import random
import subprocess
import sys

OPTIONS = {  # name: the values the dialogs and menus produce
    "EraseMode": range(0, 2),
    "Players": range(1, 3),
    "Diff1P": range(1, 4),
    "SelectBGM": range(0, 3),
    "ItemInterval1P": range(0, 4),
    "ItemInterval2P": range(0, 4),
    "ItemIntervalSingle": range(0, 4),
    "Attack1P": range(0, 6),
    "Attack2P": range(0, 6),
    "isTitleValid": range(0, 2),
    "isSousai": range(0, 2),
}
SIXTEEN_BITS = {"EraseMode", "Players", "Diff1P", "SelectBGM"}
NAMES = ["", "Tester", "Ａさん", "ペンギン #1", "x" * 20, " lead", "名前がとても長いプレイヤーです"]
REFUSED = ["fly 3", "tick -1", "players 3", "speed 0 51", "set Colour 1", "boot", "set Players 3", "tick 2 12"]


def low16(value):
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def equivalent(name, value):
    """The value the dialogs produce that the rules treat as the stored value."""
    if name in SIXTEEN_BITS:
        value = low16(value)
    if name == "EraseMode":
        return 0 if value == 0 else 1
    if name == "Players":
        return value if value in (1, 2) else 2
    if name == "Diff1P":
        return value if value in (1, 2, 3) else 1
    if name == "SelectBGM":
        return value if value in (0, 1, 2) else 1
    if name.startswith("ItemInterval"):
        return value if 0 <= value <= 3 else 2
    if name.startswith("Attack"):
        return value if 0 <= value <= 5 else 0
    return 1 if value != 0 else 0


def stored_value(rng, name):
    """Any value a settings file can hold, often outside the dialogs' range."""
    choice = rng.random()
    if choice < 0.3:
        value = rng.choice(OPTIONS[name])
    elif choice < 0.6:
        value = rng.randint(-3, 12)
    elif choice < 0.8:
        value = rng.choice([65536, -65536, 131072]) + rng.randint(-2, 6)
    else:
        value = rng.choice([2147483647, -2147483648, rng.randint(-2**31, 2**31 - 1)])
    if name == "Diff1P" and low16(value) in (4, 5):
        value = 1
    return value


def make_script(rng, out_of_range):
    header, equivalent_header = [f"# random script, seed {rng.random():.6f}"], []
    for name in OPTIONS:
        if rng.random() < 0.45:
            value = stored_value(rng, name) if out_of_range else rng.choice(OPTIONS[name])
            header.append(f"set {name} {value}")
            equivalent_header.append(f"set {name} {equivalent(name, value)}")
    body = ["boot"]
    for _ in range(rng.randint(20, 220)):
        r = rng.random()
        if r < 0.55:
            count = rng.choice([1, 1, 2, 3, 5, 8, 15, 30, 60, 150, 400])
            slots = rng.sample(range(12), rng.choice([0, 0, 1, 1, 2, 3]))
            if rng.random() < 0.3:
                slots.append(rng.choice([2, 8]))
            body.append(" ".join(["tick", str(count)] + [str(s) for s in slots]))
        elif r < 0.68:
            body.append("dump")
        elif r < 0.78:
            body.append("start")
        elif r < 0.83:
            body.append("pause")
        elif r < 0.87:
            body.append(f"players {rng.randint(1, 2)}")
        elif r < 0.91:
            body.append(f"speed {rng.randint(0, 1)} {rng.randint(2, 50)}")
        elif r < 0.96:
            name = rng.choice(list(OPTIONS))
            body.append(f"set {name} {rng.choice(OPTIONS[name])}")
        elif r < 0.98:
            body.append("name " + rng.choice(NAMES))
        else:
            body.append(rng.choice(["", "   # a comment", "tick 0"]))
    body.append("dump")
    if rng.random() < 0.1:
        body.append(rng.choice(REFUSED))
    script = header + body
    equivalent_script = header[:1] + equivalent_header + body
    return script, equivalent_script


def make(args):
    folder = pathlib.Path(args.dir)
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(args.seed)
    for n in range(args.count):
        script, equivalent_script = make_script(rng, args.stored_out_of_range)
        (folder / f"{n:04}.script").write_text("\n".join(script) + "\n", encoding="utf-8")
        if args.stored_out_of_range:
            (folder / f"{n:04}.equivalent.script").write_text("\n".join(equivalent_script) + "\n", encoding="utf-8")
    print(f"written: {args.count} scripts to {folder}")


def run(runner, script):
    result = subprocess.run([runner], input=script.read_bytes(), capture_output=True, check=False)
    return result.stdout, result.stderr, result.returncode


def attack_as_sent(stdout):
    """Dumps with each board's attack strength as the nuisance it sends: outside 1 … 5, 0."""
    lines = []
    for line in stdout.decode("utf-8").splitlines():
        state = json.loads(line)
        for board in state["boards"]:
            if not 0 <= board["attack"] <= 5:
                board["attack"] = 0
        lines.append(state)
    return lines


def compare(args):
    scripts = sorted(p for p in pathlib.Path(args.dir).glob("*.script") if not p.name.endswith(".equivalent.script"))
    same = differ = dumps = refused = 0
    for script in scripts:
        twin = script.with_name(script.stem + ".equivalent.script")
        old = run(args.old, twin if twin.exists() else script)
        new = run(args.new, script)
        alike = old[1:] == new[1:] and (old[0] == new[0] if not twin.exists()
                                        else attack_as_sent(old[0]) == attack_as_sent(new[0]))
        if alike:
            same += 1
        else:
            differ += 1
            print(f"differs: {script}", file=sys.stderr)
        dumps += new[0].count(b"\n")
        refused += new[2] == 2
    print(f"{len(scripts)} scripts, {dumps} dumps, {refused} ending in a refused line: "
          f"{same} identical, {differ} different")
    return 1 if differ else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    making = commands.add_parser("make")
    making.add_argument("dir")
    making.add_argument("--count", type=int, default=1000)
    making.add_argument("--seed", type=int, default=1)
    making.add_argument("--stored-out-of-range", action="store_true")
    comparing = commands.add_parser("compare")
    comparing.add_argument("old")
    comparing.add_argument("new")
    comparing.add_argument("dir")
    args = parser.parse_args()
    if args.command == "make":
        make(args)
        return 0
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
