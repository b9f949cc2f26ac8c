#!/usr/bin/env python3
"""Writes assets/castles/: the castle list and one template per castle.

Layout in world units of the castle screen (16 units tall, 9 wide on a 9:16
screen, origin at the centre): the ground's top is y = -3, towers stand on it
side by side, each floor is FLOOR_H tall, a roof tops every tower. Free
characters wait on two rows below the ground line.

Prices are tuned with `towerbreaker economy`; edit PRICES and run again.
"""
import json
import os

FLOOR_H = 1.15
GROUND = -3.0
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "castles")

# Per castle: name, look, floors per tower, prices per tower (bottom first; 0 = by advertisement).
CASTLES = [
    ("Sunny Keep", ("#F4D19B", "#C98A4B", "#E5484D"),
     [[None, 100, 400, 700], [500, 800, 1100]]),
    ("Sky Fort", ("#C4D3F2", "#6C7FB8", "#3D6FD6"),
     [[500, 600, 0], [None, 550, 650, 750, 850], [600, 0, 900]]),
    ("Mint Towers", ("#C4EBCF", "#4FA36A", "#8A4FD6"),
     [[700, 800, 900, 1000], [None, 750, 0, 950, 1050, 1150], [700, 850, 0, 1150]]),
    ("Rose Palace", ("#F7CDDC", "#C75D8A", "#F2A91F"),
     [[800, 900, 1000, 0, 1200], [None, 850, 950, 1050, 1150, 1300], [850, 0, 1000, 1100, 1250]]),
    ("Royal Citadel", ("#E3D4F5", "#7D5BB8", "#F2C21F"),
     [[1000, 1100, 0, 1300, 1400], [None, 1050, 1200, 1350, 0, 1600], [1000, 1150, 1300, 0, 1500]]),
]


def r(v):
    return round(v, 3)


def castle_json(name, look, towers):
    n = len(towers)
    width = 3.2 if n == 2 else 2.7
    gap = 0.6 if n == 2 else 0.2
    total = n * width + (n - 1) * gap
    places = [{"x": r(dx), "y": r(-FLOOR_H / 2 + 0.08)} for dx in (-1.0, -0.5, 0.0, 0.5, 1.0)]
    if n == 2:
        places = [{"x": r(dx), "y": r(-FLOOR_H / 2 + 0.08)} for dx in (-1.2, -0.6, 0.0, 0.6, 1.2)]
    out_towers = []
    for t, prices in enumerate(towers):
        x = r(-total / 2 + width / 2 + t * (width + gap))
        floors = []
        for j, price in enumerate(prices):
            y = r(GROUND + FLOOR_H / 2 + j * FLOOR_H)
            floors.append({
                "position": {"x": x, "y": y},
                "isUnlocked": price is None,
                "price": 0 if price is None else price,
                "floorType": j % 3,
                "castlePlaces": places,
            })
        top = r(GROUND + len(prices) * FLOOR_H)
        out_towers.append({
            "castleRoof": {"position": {"x": x, "y": top}, "spawnCoinPosition": {"x": x, "y": r(top + 0.6)}},
            "castleFloors": floors,
        })
    first = next(t for t, p in enumerate(towers) if p[0] is None)
    return {
        "name": name,
        "floorSize": {"x": width, "y": FLOOR_H},
        "gridStep": {"x": 0.05, "y": 0.025},
        "firstFloor": {"tower": first, "floor": 0},
        "floorTutorial": {"tower": first, "floor": 1},
        "castleTowers": out_towers,
        "spawnBlackPositions": [{"x": x, "y": -4.3} for x in (-3.5, -2.3, 0.5, 1.9, 3.4)],
        "spawnGirlPositions": [{"x": x, "y": -5.7} for x in (-3.4, -1.8, -0.2, 1.4, 3.0)],
        "currentCastleTitleTransform": {"x": 0.0, "y": 5.75},
        "look": {"wall": look[0], "trim": look[1], "roof": look[2]},
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for i, (name, look, towers) in enumerate(CASTLES):
        file = "castle_%02d.json" % (i + 1)
        names.append(file)
        with open(os.path.join(OUT, file), "w") as f:
            json.dump(castle_json(name, look, towers), f, indent=1)
            f.write("\n")
    with open(os.path.join(OUT, "list.json"), "w") as f:
        json.dump({"castles": names}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
