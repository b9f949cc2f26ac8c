#!/usr/bin/env python3
"""Writes the main-game and challenge level lists under assets/levels/.

The first main levels are written out by hand, one idea each. The rest are
grown from a winning line: cells are taken one by one from the open region
outwards and each gets an occupant the hero can just beat at that point of
the line, so taps out of order tend to lose. For every later slot a few
candidates are drawn and `towerbreaker levels check` (the game's own rules and
solver) picks the one whose share of winning random tap sequences is closest
to the slot's target.

  python3 tools/levels/make_levels.py [--exe build/release/towerbreaker]
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")

# Kinds (OppositeType) and goals (ChallengeType).
STICK, MONSTER, OBSTACLE, WEAPON, DIAMOND, GIRL, TREASURE, ITEM, KEY, DOOR, WEAPON_AD, DIV_OBS, STICK_SKIN = range(13)
KILL_ALL, BOSS, TREASURE_GOAL, GIRL_GOAL, DIAMOND_GOAL, RAINBOW = range(6)

WEAPONS = 12  # assets/weapons/weapons.json
BODY_SKINS = 8  # assets/skins/body.json
MONSTERS, BOSSES, ITEMS = 3, 2, 3  # the game's templates

E = (KEY, 0, 0)  # an empty cell (the start cell too)
D = (DOOR, 0, 0)  # another way to leave a cell empty


def S(n, w=0):
    return (STICK, w, n)


def M(n, m=0):
    return (MONSTER, m, n)


def O(n):
    return (OBSTACLE, 0, n)


def V(n):
    return (DIV_OBS, 0, n)


def W(n, w):
    return (WEAPON, w, n)


def A(n, w):
    return (WEAPON_AD, w, n)


def X(k, i=0):
    return (ITEM, i, k)


def SK(skin):
    return (STICK_SKIN, skin, 0)


G = (GIRL, 0, 0)
T = (TREASURE, 0, 0)
DM = (DIAMOND, 0, 0)


def level(goal, rows, start, hero, blocked=(), boss=(0, 0), capping=True, fall=1.0):
    """rows: top row first, as the tower is seen; start: (row, column) counted from the bottom."""
    grid = list(reversed(rows))
    cols = len(grid[0])
    assert all(len(r) == cols for r in grid)
    cells = [c for r in grid for c in r]
    return {
        "challengeType": goal,
        "isCapping": capping,
        "xNumFloor": cols,
        "yNumFloor": len(grid),
        "xPlayerStart": start[0],
        "yPlayerStart": start[1],
        "playerStrength": hero,
        "allEnemies": [{"oppositeType": k, "enemyId": i, "strength": s} for (k, i, s) in cells],
        "blockedFloor": sorted(blocked),
        "bossData": {"bossId": boss[0], "bossStrength": boss[1]},
        "fallPower": fall,
    }


# ---- Hand-written first levels: one idea each --------------------------------------------------------
# Cell indices for blockedFloor are row * columns + column, bottom row first.

TEACHING = [
    # 0 tap a wall: one weak stick man beside the hero.
    ("tap a wall", level(KILL_ALL, [[E, E], [E, S(2)]], (0, 0), 5, blocked=[2, 3], capping=False)),
    # 1 absorb weaker stick men, one after the other.
    ("absorb weaker stick men", level(KILL_ALL, [[E, E, S(9, 1)], [E, S(2), S(4)]], (0, 0), 5, blocked=[3, 4],
                                      capping=False)),
    # 2 touch tutorial: every order wins.
    ("any order wins (touch tutorial)", level(KILL_ALL, [[S(2), S(3, 2)], [E, S(1)]], (0, 0), 3, capping=False)),
    # 3 avoid the stronger one until you have grown.
    ("avoid the stronger stick man", level(KILL_ALL, [[S(4), S(12, 3)], [S(2), S(8, 4)], [E, S(9, 5)]],
                                           (0, 0), 3)),
    # 4 weapons: a pickup adds its number and arms the hero.
    ("weapons", level(KILL_ALL, [[S(5, 2), S(9, 6)], [E, W(3, 1)]], (0, 0), 3)),
    # 5 monsters are beaten like stick men.
    ("monsters", level(KILL_ALL, [[M(7, 0), M(16, 1)], [S(4, 7), S(3)], [E, S(2)]], (0, 0), 3)),
    # 6 multipliers: take the item before the strong one.
    ("multipliers", level(KILL_ALL, [[S(11, 8), X(2, 0)], [E, S(3)]], (0, 0), 4)),
    # 7 roof goal: the giant boss.
    ("giant boss", level(BOSS, [[S(6, 9), X(2, 1)], [W(2, 3), S(4)], [E, S(2)]], (0, 0), 3, boss=(0, 30))),
    # 8 subtracting obstacles: grow first, then pay.
    ("subtracting obstacles", level(KILL_ALL, [[S(14, 5), S(10)], [O(5), S(4)], [E, S(3)]], (0, 0), 4)),
    # 9 dividing obstacles: harmless while the hero is below the divisor, ruinous later.
    ("dividing obstacles", level(KILL_ALL, [[S(2), S(6, 10), S(12, 3)], [E, V(5), S(4)]], (0, 0), 3)),
    # 10 falls: break the floor under you and drop onto what waits below.
    ("falls through broken floors", level(KILL_ALL, [[E, S(9, 11)], [S(2), S(12, 2)], [S(3), S(5, 4)]], (2, 0), 3)),
    # 11 roof goal: the treasure.
    ("treasure", level(TREASURE_GOAL, [[S(7, 6), X(2, 2)], [S(3), M(16, 2)], [E, S(2)]], (0, 0), 3)),
    # 12 roof goal: reach the girl (she stands in the tower, guarded).
    ("girl", level(GIRL_GOAL, [[G, M(20, 0), S(9)], [M(12, 1), S(4, 3), X(2, 1)], [E, S(2), S(3, 5)]], (0, 0), 3)),
    # 13 roof goal: the rainbow boss holding a girl.
    ("rainbow boss", level(RAINBOW, [[X(3, 0), S(9, 9)], [S(4, 6), O(3)], [E, S(2)]], (0, 0), 3, boss=(1, 30))),
    # 14 roof goal: the diamond, and a diamond in the tower.
    ("diamond", level(DIAMOND_GOAL, [[DM, S(10, 1)], [S(4), M(6, 2)], [E, S(2, 8)]], (0, 0), 3)),
    # 15 offers: an ad weapon and a skin pickup, both optional.
    ("ad weapon and skin pickup", level(KILL_ALL, [[SK(3), S(11, 7)], [A(5, 4), S(6)], [E, S(2)]], (0, 0), 3)),
    # 16 the roof treasure after a tight boss-free climb with a trap.
    ("treasure in the tower", level(TREASURE_GOAL, [[T, M(30, 2), S(14)], [S(20, 1), V(2), S(6, 4)],
                                                      [E, S(2), S(4)]], (0, 0), 3)),
]


# ---- Grown levels --------------------------------------------------------------------------------------


def neighbours(cell, cols, rows):
    r, c = divmod(cell, cols)
    out = []
    if c > 0:
        out.append(cell - 1)
    if c < cols - 1:
        out.append(cell + 1)
    if r > 0:
        out.append(cell - cols)
    if r < rows - 1:
        out.append(cell + cols)
    return out


def grow(rng, goal, cols, rows, ideas, n_blocked=0, hero=None):
    """A level whose winning line is the order in which its cells were filled."""
    for _attempt in range(200):
        start = rng.randrange(cols) if rng.random() < 0.7 else rng.randrange(cols * rows)
        cells = cols * rows
        blocked = set()
        while len(blocked) < n_blocked:
            b = rng.randrange(cells)
            if b != start:
                blocked.add(b)
        # Order of the line: each next cell touches the region opened so far.
        region, order = {start}, []
        frontier = set(n for n in neighbours(start, cols, rows) if n not in blocked)
        while frontier:
            nxt = rng.choice(sorted(frontier))
            frontier.discard(nxt)
            region.add(nxt)
            order.append(nxt)
            frontier |= set(n for n in neighbours(nxt, cols, rows) if n not in blocked and n not in region)
        unreachable = [c for c in range(cells) if c not in region and c not in blocked]
        blocked |= set(unreachable)
        if len(order) < 4:
            continue
        s = hero if hero else rng.randint(2, 6)
        start_strength = s
        content = {}
        grid_target = None
        if goal in (TREASURE_GOAL, GIRL_GOAL) and rng.random() < 0.5:
            grid_target = order[-1]
        body = order[:-1] if grid_target is not None else order
        # At most this many of each side kind, so most cells hold opponents.
        caps = {"item": 2, "div": 2 if "hard" in ideas else 1, "obs": 2, "weapon": 2, "weapon_ad": 1, "skin": 1,
                "empty": 2}
        used = {k: 0 for k in caps}
        for i, cell in enumerate(body):
            late = i / max(1, len(body) - 1)
            roll = rng.random()
            kind = "stick"
            if i == 0:
                pass
            elif "items" in ideas and roll < 0.14 and late > 0.3:
                kind = "item"
            elif "div" in ideas and roll < 0.22 and s > 6:
                kind = "div"
            elif "obs" in ideas and roll < 0.32 and s > 4:
                kind = "obs"
            elif "weapon" in ideas and roll < 0.40:
                kind = "weapon"
            elif "offers" in ideas and roll < 0.45:
                kind = rng.choice(["weapon_ad", "skin"])
            elif roll < 0.50 and "empty" in ideas:
                kind = "empty"
            elif "monster" in ideas and roll < 0.66:
                kind = "monster"
            if kind in caps:
                if used[kind] >= caps[kind]:
                    kind = "stick"
                else:
                    used[kind] += 1
            if kind in ("stick", "monster"):
                lo = max(1, int(s * (0.35 + 0.4 * late)))
                v = rng.randint(min(lo, s - 1), s - 1)
                content[cell] = S(v, rng.randrange(WEAPONS)) if kind == "stick" else M(v, rng.randrange(MONSTERS))
                s += v
            elif kind == "item":
                k = rng.choice([2, 2, 3])
                content[cell] = X(k, rng.randrange(ITEMS))
                s *= k
            elif kind == "div":
                d = rng.choice([2, 2, 3])
                content[cell] = V(d)
                s = s // d + s % d
            elif kind == "obs":
                v = rng.randint(max(1, s // 5), max(1, s // 2))
                content[cell] = O(v)
                s -= v
            elif kind == "weapon":
                v = rng.randint(max(1, s // 6), max(2, s // 3))
                content[cell] = W(v, rng.randrange(WEAPONS))
                s += v
            elif kind == "weapon_ad":
                content[cell] = A(rng.randint(2, max(3, s // 2)), rng.randrange(WEAPONS))
            elif kind == "skin":
                content[cell] = SK(rng.randrange(1, BODY_SKINS))
            else:
                content[cell] = D
        if grid_target is not None:
            content[grid_target] = G if goal == GIRL_GOAL else T
        if "diamond" in ideas and goal != DIAMOND_GOAL or goal == DIAMOND_GOAL:
            # A diamond replaces an empty cell or is added as a side pickup.
            empties = [c for c in body if content[c] == D]
            if empties:
                content[rng.choice(empties)] = DM
        boss = (0, 0)
        if goal in (BOSS, RAINBOW):
            boss = (rng.randrange(BOSSES), max(1, s - 1 - rng.randint(0, max(0, s // 12))))
        rows_top_first = []
        for r in reversed(range(rows)):
            row = []
            for c in range(cols):
                cell = r * cols + c
                row.append(content.get(cell, E))
            rows_top_first.append(row)
        sr, sc = divmod(start, cols)
        return level(goal, rows_top_first, (sr, sc), start_strength, blocked=blocked, boss=boss,
                     fall=round(rng.uniform(0.9, 1.3), 2))
    raise RuntimeError("no level could be grown")


def write_level(path, data):
    cells = ",\n".join("    " + json.dumps(e, separators=(", ", ": ")) for e in data["allEnemies"])
    head = {k: v for k, v in data.items() if k not in ("allEnemies", "blockedFloor", "bossData", "fallPower")}
    lines = ["{"]
    for k, v in head.items():
        lines.append(f'  "{k}": {json.dumps(v)},')
    lines.append('  "allEnemies": [\n' + cells + "\n  ],")
    lines.append(f'  "blockedFloor": {json.dumps(data["blockedFloor"])},')
    lines.append(f'  "bossData": {json.dumps(data["bossData"], separators=(", ", ": "))},')
    lines.append(f'  "fallPower": {json.dumps(data["fallPower"])}')
    lines.append("}")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_list(path, names):
    with open(path, "w") as f:
        f.write('{\n  "levels": [\n' + ",\n".join(f'    "{n}"' for n in names) + "\n  ]\n}\n")


LINE = re.compile(r"^(main|challenge) (\d+) (\S+): (ok|FAIL)(?:.*random taps win ([\d.]+)%)?")


def measure(exe, candidates):
    """Runs the game's check over candidate levels; returns {index: random win share or None if failing}."""
    tmp = tempfile.mkdtemp(prefix="tb_levels_")
    try:
        for sub in ("weapons", "skins"):
            shutil.copytree(os.path.join(ASSETS, sub), os.path.join(tmp, sub))
        main = os.path.join(tmp, "levels", "main")
        chal = os.path.join(tmp, "levels", "challenge")
        os.makedirs(main)
        os.makedirs(chal)
        names = []
        for i, c in enumerate(candidates):
            names.append(f"c{i:04}.json")
            write_level(os.path.join(main, names[-1]), c)
        write_list(os.path.join(main, "list.json"), names)
        write_level(os.path.join(chal, "c.json"), candidates[0])
        write_list(os.path.join(chal, "list.json"), ["c.json"])
        with open(os.path.join(chal, "rewards.json"), "w") as f:
            json.dump({"allCHallengeRewards": [{"challengeLevel": 0, "coreMode": 0, "diamondQuantity": 0,
                                                "coinQuantity": 0}]}, f)
        out = subprocess.run([exe, "levels", "check", tmp, "--samples", "600"], capture_output=True, text=True).stdout
        result = {}
        for line in out.splitlines():
            m = LINE.match(line)
            if m and m.group(1) == "main":
                result[int(m.group(2))] = float(m.group(5)) / 100 if m.group(4) == "ok" else None
        return result
    finally:
        shutil.rmtree(tmp)


def pick(exe, rng, slots):
    """slots: (goal, cols, rows, ideas, blocked, target share). Draws candidates and keeps the closest."""
    per = 14
    candidates, owners = [], []
    for si, (goal, cols, rows, ideas, blocked, _target) in enumerate(slots):
        for _ in range(per):
            candidates.append(grow(rng, goal, cols, rows, ideas, blocked))
            owners.append(si)
    shares = measure(exe, candidates)
    chosen = []
    for si, slot in enumerate(slots):
        target = slot[5]
        best, best_d = None, None
        for ci, owner in enumerate(owners):
            if owner != si or shares.get(ci) is None:
                continue
            d = abs(shares[ci] - target)
            if best is None or d < best_d:
                best, best_d = ci, d
        if best is None:
            raise RuntimeError(f"slot {si}: no winnable candidate")
        chosen.append((candidates[best], shares[best]))
    return chosen


GOALS_CYCLE = [KILL_ALL, BOSS, TREASURE_GOAL, KILL_ALL, GIRL_GOAL, BOSS, DIAMOND_GOAL, RAINBOW, KILL_ALL, BOSS]
ALL_IDEAS = {"weapon", "monster", "items", "obs", "div", "empty", "offers", "diamond", "hard"}


def main_slots(count):
    slots = []
    for i in range(count):
        t = i / max(1, count - 1)  # 0 .. 1 across the grown levels
        goal = GOALS_CYCLE[i % len(GOALS_CYCLE)]
        cols = 3 if t < 0.55 else 4
        rows = 3 if t < 0.2 else 4 if t < 0.6 else 5
        ideas = {"weapon", "monster", "empty"}
        if t > 0.05:
            ideas.add("items")
        if t > 0.15:
            ideas.add("obs")
        if t > 0.25:
            ideas.add("div")
        if t > 0.35:
            ideas |= {"offers", "diamond"}
        blocked = 0 if t < 0.3 else 1 if t < 0.7 else 2
        target = 0.2 - 0.18 * t  # share of random tap sequences that win
        slots.append((goal, cols, rows, ideas, blocked, target))
    return slots


def challenge_slots(count):
    slots = []
    for i in range(count):
        t = i / max(1, count - 1)
        goal = [BOSS, KILL_ALL, RAINBOW, TREASURE_GOAL, GIRL_GOAL, DIAMOND_GOAL][i % 6]
        cols = 3 if i < 8 else 4
        rows = 3 if i < 4 else 4 if i < 12 else 5
        blocked = 2 if i % 3 == 2 else 0
        slots.append((goal, cols, rows, ALL_IDEAS, blocked, 0.12 - 0.1 * t))
    return slots


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "release", "towerbreaker"))
    ap.add_argument("--main", type=int, default=64)
    ap.add_argument("--challenge", type=int, default=24)
    ap.add_argument("--seed", type=int, default=20261223)
    args = ap.parse_args()
    rng = random.Random(args.seed)

    grown = pick(args.exe, rng, main_slots(args.main - len(TEACHING)))
    main_dir = os.path.join(ASSETS, "levels", "main")
    for f in os.listdir(main_dir):
        os.remove(os.path.join(main_dir, f))
    names = []
    for i, (_idea, data) in enumerate(TEACHING):
        names.append(f"level_{i + 1:03}.json")
        write_level(os.path.join(main_dir, names[-1]), data)
    for data, share in grown:
        names.append(f"level_{len(names) + 1:03}.json")
        write_level(os.path.join(main_dir, names[-1]), data)
    write_list(os.path.join(main_dir, "list.json"), names)

    chal = pick(args.exe, rng, challenge_slots(args.challenge))
    chal_dir = os.path.join(ASSETS, "levels", "challenge")
    for f in os.listdir(chal_dir):
        os.remove(os.path.join(chal_dir, f))
    cnames, rewards = [], []
    for i, (data, share) in enumerate(chal):
        cnames.append(f"challenge_{i + 1:03}.json")
        write_level(os.path.join(chal_dir, cnames[-1]), data)
        block = bool(data["blockedFloor"])
        rewards.append({"challengeLevel": i, "coreMode": 1 if block else 0,
                        "diamondQuantity": 1 + i // 4 + (1 if block else 0),
                        "coinQuantity": 100 + 50 * i + (50 if block else 0)})
    write_list(os.path.join(chal_dir, "list.json"), cnames)
    with open(os.path.join(chal_dir, "rewards.json"), "w") as f:
        f.write('{\n  "allCHallengeRewards": [\n' +
                ",\n".join("    " + json.dumps(r, separators=(", ", ": ")) for r in rewards) + "\n  ]\n}\n")
    print(f"{len(names)} main levels, {len(cnames)} challenge levels written")


if __name__ == "__main__":
    sys.exit(main())
