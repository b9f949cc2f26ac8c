"""The stick hero (and the stick men, who share his rig), the weapons he holds and
his attack list per weapon type."""
import math

from rigkit import Rig, capsule, circle, crescent, poly, rrect, spans, star, transform, two_bone

PALETTE = {"skin": "#EF4B4B", "back": "#C73A3A", "line": "#1B2230", "eye": "#1B2230", "mouth": "#7A1F2B",
           "wood": "#A0652E", "gold": "#F5C542", "steel": "#E8EEF3", "steelShade": "#A9B7C4", "iron": "#6C7A89",
           "gunmetal": "#3D4653", "olive": "#5DAE3B", "orange": "#FF8A1F", "purple": "#8A5CF6", "cyan": "#39E6FF",
           "tear": "#5BC0FF", "flash": "#FFE14D", "flashCore": "#FFFFFF", "swoosh": "#FFFFFFB8",
           "swooshEdge": "#BDEBFFB0", "smoke": "#E6E6E6C0", "ruby": "#E8265E"}

HIP_Y, SHOULDER = 1.86, 1.15
L_THIGH, L_SHIN, L_UPPER, L_FORE = 0.87, 0.85, 0.65, 0.6
GROUND = 0.15  # height of the ankle joint when standing


def _legs_and_arms(p):
    """Poses name feet and hands by where they should be (root space); this turns them into angles."""
    body = p.get("body", 0.0)
    bx, by = p.get("@body", (0.0, 0.0))
    hip = (bx, HIP_Y + by)
    sdir = math.radians(90 + body)
    shoulder = (hip[0] + SHOULDER * math.cos(sdir), hip[1] + SHOULDER * math.sin(sdir))
    for side, thigh, shin, base_t, base_s in (("F", "thighF", "shinF", 278, -8), ("B", "thighB", "shinB", 262, 8)):
        if "foot" + side in p:
            up, low = two_bone(hip, p.pop("foot" + side), L_THIGH, L_SHIN, 1)
            p[thigh] = up - base_t - body
            p[shin] = low - up - base_s
    for side, upper, fore, base_u, base_f in (("F", "upperArmF", "forearmF", 290, 25),
                                               ("B", "upperArmB", "forearmB", 250, 20)):
        if "hand" + side in p:
            target = p.pop("hand" + side)
            bend = target[2] if len(target) > 2 else -1
            up, low = two_bone(shoulder, target[:2], L_UPPER, L_FORE, bend)
            p[upper] = up - base_u - body
            p[fore] = low - up - base_f
    if "aim" in p:  # world direction of the hand bone's x axis
        fore_world = 90 + body + 200 + p.get("upperArmF", 0) + 25 + p.get("forearmF", 0)
        p["hand"] = p.pop("aim") - fore_world
    return p


def P(**kw):
    """Pose shorthand: b = body translation, hf/hb = hands, ff/fb = feet, the rest as named."""
    ren = {"b": "@body", "hf": "handF", "hb": "handB", "ff": "footF", "fb": "footB", "root": "@root",
           "grow": "%root"}
    return {ren.get(k, k): v for k, v in kw.items()}


def merge(*poses, **kw):
    out = {}
    for q in poses:
        out.update(q)
    out.update(P(**kw))
    return out


# ---------------------------------------------------------------- weapons
# Hand space: x runs along the hand (out of the fist), y across it; blades point along +y,
# barrels along +x. The fist closes around (0.08, 0).

def weapon_sword(blade="steel", guard="gold", length=1.25, width=0.16, gem=None):
    w = width / 2
    prims = [
        capsule((0.08, -0.2), (0.08, 0.06), 0.055, "wood"),
        circle((0.08, -0.26), 0.075, guard),
        rrect((0.08, 0.12), (0.46, 0.11), 0.05, guard),
        poly([(0.08 - w, 0.18), (0.08 + w, 0.18), (0.08 + w, 0.18 + length), (0.08, 0.36 + length),
              (0.08 - w, 0.18 + length)], blade),
        capsule((0.08, 0.3), (0.08, 0.05 + length), 0.018, "steelShade", ow=0),
    ]
    if gem:
        prims.append(circle((0.08, 0.12), 0.06, gem, ow=0.04))
    return prims


def weapon_axe(double=False, head="steel"):
    prims = [capsule((0.08, -0.35), (0.08, 1.2), 0.055, "wood")]
    prims.append(poly([(0.12, 0.72), (0.5, 0.55), (0.64, 0.92), (0.5, 1.32), (0.12, 1.14)], head))
    if double:
        prims.append(poly([(0.04, 0.72), (-0.34, 0.55), (-0.48, 0.92), (-0.34, 1.32), (0.04, 1.14)], head))
    else:
        prims.append(poly([(0.04, 0.82), (-0.22, 0.93), (0.04, 1.04)], "iron"))
    prims.append(rrect((0.08, 0.93), (0.2, 0.5), 0.05, "iron"))
    return prims


def weapon_scythe():
    return [
        capsule((0.08, -0.75), (0.08, 1.95), 0.05, "wood"),
        rrect((0.08, 0.0), (0.16, 0.3), 0.05, "purple"),
        poly([(0.02, 1.78), (0.12, 2.02), (0.55, 1.98), (0.95, 1.78), (1.28, 1.38), (1.02, 1.5), (0.62, 1.68),
              (0.3, 1.74)], "steel"),
        rrect((0.08, 1.85), (0.22, 0.2), 0.04, "purple"),
    ]


def weapon_hammer():
    return [
        capsule((0.08, -0.3), (0.08, 0.95), 0.06, "wood"),
        rrect((0.08, 1.12), (0.82, 0.48), 0.09, "iron"),
        rrect((-0.22, 1.12), (0.09, 0.52), 0.03, "gold"),
        rrect((0.38, 1.12), (0.09, 0.52), 0.03, "gold"),
        circle((0.08, -0.36), 0.07, "gold"),
    ]


def weapon_blade():
    return [
        capsule((0.08, -0.34), (0.08, 0.08), 0.052, "gunmetal"),
        circle((0.08, 0.14), 0.13, "gold"),
        poly([(0.02, 0.22), (0.15, 0.22), (0.24, 0.8), (0.27, 1.4), (0.2, 1.72), (0.14, 1.42), (0.08, 0.82)],
             "steel"),
        capsule((0.16, 0.4), (0.22, 1.3), 0.015, "steelShade", ow=0),
    ]


def weapon_gun(body="gunmetal", trim="gold", laser=False):
    prims = [
        rrect((0.08, -0.2), (0.16, 0.36), 0.05, "wood" if not laser else "gunmetal", rot=-12),
        rrect((0.3, 0.06), (0.6, 0.22), 0.06, body),
        rrect((0.33, 0.15), (0.5, 0.06), 0.03, trim, ow=0),
        rrect((0.64, 0.06), (0.12, 0.16), 0.03, trim),
    ]
    if laser:
        prims.append(capsule((0.18, 0.06), (0.56, 0.06), 0.035, "cyan", ow=0))
        prims.append(circle((0.72, 0.06), 0.06, "cyan", ow=0.04))
    return prims


def weapon_big_gun():
    return [
        rrect((0.3, 0.32), (1.7, 0.36), 0.14, "olive"),
        rrect((1.2, 0.32), (0.24, 0.5), 0.06, "gunmetal"),
        rrect((-0.55, 0.32), (0.2, 0.46), 0.06, "gunmetal"),
        rrect((0.1, 0.03), (0.14, 0.3), 0.04, "gunmetal"),
        rrect((0.38, 0.6), (0.36, 0.14), 0.05, "orange"),
        circle((0.7, 0.32), 0.07, "orange", ow=0.04),
    ]


def weapon_machine_gun():
    return [
        rrect((0.34, 0.12), (1.0, 0.28), 0.07, "gunmetal"),
        rrect((1.05, 0.14), (0.5, 0.1), 0.04, "iron"),
        rrect((-0.3, 0.06), (0.34, 0.2), 0.06, "wood"),
        circle((0.34, -0.14), 0.2, "orange"),
        rrect((0.08, -0.14), (0.14, 0.28), 0.04, "gunmetal"),
        rrect((0.5, 0.29), (0.42, 0.07), 0.03, "orange", ow=0),
    ]


def muzzle_flash(x, y, size):
    return [star((x + size * 0.6, y), size, size * 0.45, 7, "flash", rot=10),
            circle((x + size * 0.55, y), size * 0.32, "flashCore", ow=0)]


# id, skin name, weapon type, drawing, muzzle (x, y, flash size) or None
WEAPONS = [
    (0, "base", 0, None, None),
    (1, "sword", 1, weapon_sword(), None),
    (2, "axe", 2, weapon_axe(), None),
    (3, "scythe", 3, weapon_scythe(), None),
    (4, "hammer", 4, weapon_hammer(), None),
    (5, "blade", 5, weapon_blade(), None),
    (6, "gun", 6, weapon_gun(), (0.72, 0.08, 0.3)),
    (7, "bigGun", 7, weapon_big_gun(), (1.32, 0.32, 0.55)),
    (8, "machineGun", 8, weapon_machine_gun(), (1.32, 0.14, 0.32)),
    (9, "swordGold", 1, weapon_sword(blade="gold", guard="ruby", length=1.45, width=0.2, gem="cyan"), None),
    (10, "axeDouble", 2, weapon_axe(double=True, head="steel"), None),
    (11, "laserGun", 6, weapon_gun(body="steel", trim="cyan", laser=True), (0.78, 0.06, 0.32)),
]

FIST_ICON = [circle((0, 0), 0.42, "skin"), rrect((0.1, 0.3), (0.5, 0.2), 0.1, "skin"),
             capsule((-0.3, 0.05), (-0.1, 0.3), 0.1, "skin")]


def sprite_of(drawing):
    """Pickup and popup picture: the weapon laid diagonally, centred, about 2 units long."""
    if drawing is None:
        return FIST_ICON
    from rigkit import bounds
    turned = transform(drawing, angle=-40 if drawing is not None else 0)
    x0, y0, x1, y1 = bounds(turned)
    s = 2.0 / max(x1 - x0, y1 - y0)
    return transform(turned, scale=s, offset=(-(x0 + x1) / 2 * s, -(y0 + y1) / 2 * s))


# ---------------------------------------------------------------- rig

def head_shapes():
    face = circle((0.42, 0), 0.42, "skin")
    return {
        "head": [face, circle((0.5, -0.2), 0.07, "eye")],
        "headAngry": [face, circle((0.48, -0.2), 0.07, "eye"), capsule((0.66, -0.08), (0.6, -0.3), 0.035, "eye", ow=0),
                      capsule((0.2, -0.2), (0.22, -0.34), 0.03, "eye", ow=0)],
        "headHappy": [face, capsule((0.45, -0.1), (0.56, -0.2), 0.032, "eye", ow=0),
                      capsule((0.56, -0.2), (0.45, -0.3), 0.032, "eye", ow=0),
                      circle((0.22, -0.26), 0.1, "mouth", ow=0.04)],
        "headHit": [face, capsule((0.42, -0.28), (0.58, -0.12), 0.03, "eye", ow=0),
                    capsule((0.42, -0.12), (0.58, -0.28), 0.03, "eye", ow=0), circle((0.2, -0.27), 0.07, "mouth", ow=0.04)],
        "headCry": [face, capsule((0.5, -0.12), (0.47, -0.32), 0.03, "eye", ow=0),
                    capsule((0.16, -0.18), (0.24, -0.34), 0.03, "eye", ow=0),
                    circle((0.34, -0.3), 0.07, "tear", ow=0.03), circle((0.14, -0.36), 0.055, "tear", ow=0.03)],
    }


SHOULDER_W = (0.0, HIP_Y + SHOULDER)


def fx_shapes():
    sx, sy = 0.15, 3.0
    return {
        "swooshDown": [crescent((sx, sy), 1.35, 2.25, 115, -45, "swoosh")],
        "swooshUp": [crescent((sx, sy), 1.35, 2.25, -50, 110, "swoosh")],
        "swooshFlat": [crescent((0.2, 2.6), 1.2, 1.9, 40, -40, "swoosh")],
        "swooshSpin": [crescent((0.0, 2.4), 1.6, 2.4, 0, 350, "swoosh")],
        "swooshThrust": [poly([(0.7, 2.95), (2.9, 2.86), (3.1, 2.95), (2.9, 3.04)], "swoosh")],
        "impactHigh": [star((1.7, 3.0), 0.55, 0.25, 8, "flash", ow=0.05), circle((1.7, 3.0), 0.18, "flashCore", ow=0)],
        "impactMid": [star((1.75, 2.1), 0.6, 0.27, 8, "flash", ow=0.05), circle((1.75, 2.1), 0.2, "flashCore", ow=0)],
        "impactLow": [star((1.6, 0.4), 0.75, 0.3, 9, "flash", ow=0.05), circle((1.6, 0.4), 0.24, "flashCore", ow=0)],
        "shockwave": [crescent((1.5, 0.1), 0.6, 1.4, 170, 10, "swooshEdge")],
        "smoke": [circle((-1.0, 3.3), 0.35, "smoke", ow=0), circle((-1.4, 3.45), 0.28, "smoke", ow=0),
                  circle((-1.3, 3.1), 0.24, "smoke", ow=0)],
        "sparkle1": [star((-0.9, 3.6), 0.3, 0.1, 4, "flash", ow=0.04), star((0.9, 2.4), 0.22, 0.08, 4, "flash", ow=0.04),
                     star((0.7, 4.3), 0.18, 0.07, 4, "flashCore", ow=0.04)],
        "sparkle2": [star((0.95, 3.7), 0.3, 0.1, 4, "flash", ow=0.04), star((-0.85, 2.2), 0.22, 0.08, 4, "flash", ow=0.04),
                     star((-0.5, 4.4), 0.18, 0.07, 4, "flashCore", ow=0.04)],
    }


def build_rig():
    r = Rig("hero", PALETTE)
    r.resolvers.append(_legs_and_arms)
    r.bone("root")
    r.bone("body", "root", 1.25, y=HIP_Y, rotation=90)
    r.bone("head", "body", 0.8, x=1.3)
    r.bone("upperArmB", "body", L_UPPER, x=SHOULDER, rotation=160)
    r.bone("forearmB", "upperArmB", L_FORE, x=L_UPPER, rotation=20)
    r.bone("thighB", "body", L_THIGH, rotation=172)
    r.bone("shinB", "thighB", L_SHIN, x=L_THIGH, rotation=8)
    r.bone("thighF", "body", L_THIGH, rotation=188)
    r.bone("shinF", "thighF", L_SHIN, x=L_THIGH, rotation=-8)
    r.bone("upperArmF", "body", L_UPPER, x=SHOULDER, rotation=200)
    r.bone("forearmF", "upperArmF", L_FORE, x=L_UPPER, rotation=25)
    r.bone("hand", "forearmF", 0.2, x=L_FORE)
    r.slot("fxBack", "root")
    for s, b, a in (("upperArmB", "upperArmB", "upperArm"), ("forearmB", "forearmB", "forearm"),
                    ("thighB", "thighB", "thigh"), ("shinB", "shinB", "shin"), ("torso", "body", "torso"),
                    ("thighF", "thighF", "thigh"), ("shinF", "shinF", "shin"), ("head", "head", "head"),
                    ("hand", "hand", "weapon"), ("upperArmF", "upperArmF", "upperArm"),
                    ("forearmF", "forearmF", "forearm"), ("fx", "hand", ""), ("fxFront", "root", ""),
                    ("fxHit", "root", "")):
        r.slot(s, b, a)
    for slot, name, length, rad, fill in (("upperArmB", "upperArm", L_UPPER, 0.13, "back"),
                                          ("forearmB", "forearm", L_FORE, 0.13, "back"),
                                          ("thighB", "thigh", L_THIGH, 0.15, "back"), ("shinB", "shin", L_SHIN, 0.15, "back"),
                                          ("torso", "torso", 1.25, 0.2, "skin"), ("thighF", "thigh", L_THIGH, 0.15, "skin"),
                                          ("shinF", "shin", L_SHIN, 0.15, "skin"),
                                          ("upperArmF", "upperArm", L_UPPER, 0.13, "skin"),
                                          ("forearmF", "forearm", L_FORE, 0.13, "skin")):
        r.attach(slot, name, [capsule((0, 0), (length, 0), rad, fill)])
    for name, prims in head_shapes().items():
        r.attach("head", name, prims)
    for name, prims in fx_shapes().items():
        slot = "fxHit" if name.startswith("impact") else "fxBack" if name in ("smoke", "shockwave") else "fxFront"
        r.attach(slot, name, prims)
    for wid, skin, wtype, drawing, muzzle in WEAPONS:
        r.skin(skin)
        if drawing:
            r.attach("hand", "weapon", drawing, skin)
        if muzzle:
            r.attach("fx", "flash", muzzle_flash(*muzzle), skin)
    add_animations(r)
    return r


# ---------------------------------------------------------------- poses

STAND = P(ff=(0.16, GROUND), fb=(-0.16, GROUND))
STANCE = P(b=(0, -0.1), ff=(0.42, GROUND), fb=(-0.36, GROUND))
LUNGE = P(b=(0.3, -0.16), body=-10, ff=(0.9, GROUND), fb=(-0.35, GROUND))
CROUCH = P(b=(0, -0.42), body=-8, ff=(0.3, GROUND), fb=(-0.3, GROUND))
TUCK = P(thighF=70, shinF=-110, thighB=55, shinB=-100)

IDLE_BASE = merge(STAND, hf=(0.36, 1.98), hb=(-0.3, 1.98), aim=-100)
IDLE_BASE2 = merge(STAND, b=(0, -0.05), body=-2, head=3, hf=(0.38, 1.94), hb=(-0.32, 1.93), aim=-98)
GUARD = merge(STANCE, hf=(0.6, 3.05, -1), hb=(0.35, 2.85, -1), aim=60, body=-4)
SWORD_READY = merge(STANCE, hf=(0.55, 2.4), hb=(-0.3, 2.0), aim=-20)
SCYTHE_READY = merge(STANCE, hf=(0.5, 2.35), hb=(0.55, 1.95), aim=2)
GUN_READY = merge(STAND, hf=(0.45, 3.25, -1), hb=(-0.15, 2.0), aim=95, head=4)
GUN_AIM = merge(STANCE, hf=(1.05, 2.95), hb=(0.85, 2.82), aim=0, head=-3)
BIG_GUN_READY = merge(STANCE, hf=(0.55, 2.92), hb=(0.25, 2.62), aim=0)
MG_READY = merge(STANCE, hf=(0.55, 2.25), hb=(0.95, 2.3), aim=0)


def idle(r, name, a, b, dur=1.2):
    an = r.anim(name, dur)
    an.poses([(0, a, "inOutSine"), (dur / 2, b, "inOutSine"), (dur, a, None)])
    reset_slots(an)
    return an


def bob(p, dy=-0.06, **kw):
    q = dict(p)
    bx, by = q.get("@body", (0, 0))
    q["@body"] = (bx, by + dy)
    q["head"] = q.get("head", 0) + 3
    for k in ("handF", "handB"):
        if k in q:
            v = q[k]
            q[k] = (v[0], v[1] + dy * 0.8) + tuple(v[2:])
    q.update(P(**kw))
    return q


def reset_slots(an, face="head"):
    for slot in ("fx", "fxFront", "fxBack", "fxHit"):
        an.show(slot, [(0, "")])
    an.show("head", [(0, face)])


def flashes(an, times, slot="fx", name="flash", length=0.05):
    keys = [(0, "")]
    for t in times:
        keys += [(t, name), (t + length, "")]
    an.show(slot, keys)


def fx(an, keys, slot="fxFront"):
    """keys: (start, end, name); impacts have a slot of their own so they can cross a swing."""
    hits = [k for k in keys if k[2].startswith("impact")]
    rest = [k for k in keys if not k[2].startswith("impact") and k[2] != "shockwave"]
    waves = [k for k in keys if k[2] == "shockwave"]
    an.show(slot, spans(rest))
    if hits:
        an.show("fxHit", spans(hits))
    if waves:
        an.show("fxBack", spans(waves))


def add_animations(r):
    # idles
    idle(r, "idle", IDLE_BASE, IDLE_BASE2)
    idle(r, "idle_sword", SWORD_READY, bob(SWORD_READY, aim=-14))
    idle(r, "idle_scythe", SCYTHE_READY, bob(SCYTHE_READY))
    idle(r, "idle_gun", GUN_READY, bob(GUN_READY, aim=90))
    idle(r, "idle_bigGun", BIG_GUN_READY, bob(BIG_GUN_READY, aim=3))

    # runs: feet follow a loop, the body leans in and bobs
    def run(name, arms_a, arms_b):
        an = r.anim(name, 0.6)
        feet = [((0.65, 0.3), (-0.55, 0.55)), ((0.1, GROUND), (-0.15, 0.75)), ((-0.55, 0.55), (0.65, 0.3)),
                ((-0.15, 0.75), (0.1, GROUND))]
        keys = []
        for i, (ff, fb) in enumerate(feet + feet[:1]):
            arms = arms_a if i % 2 == 0 else arms_b
            keys.append((i * 0.15, merge(arms, b=(0.1, 0.0 if i % 2 == 0 else 0.12), body=-14, ff=ff, fb=fb),
                         "inOutSine" if i < 4 else None))
        an.poses(keys)
        reset_slots(an)

    run("run", P(hf=(0.7, 2.5), hb=(-0.6, 2.2)), P(hf=(-0.5, 2.2), hb=(0.7, 2.5)))
    run("run_bigGun", P(hf=(0.62, 2.9), hb=(0.3, 2.62), aim=-10), P(hf=(0.62, 2.96), hb=(0.3, 2.68), aim=-10))
    run("run_machineGun", P(hf=(0.62, 2.25), hb=(1.0, 2.3), aim=-8), P(hf=(0.62, 2.3), hb=(1.0, 2.35), aim=-8))

    # jumps (played at double speed)
    def jump_up(name, arms_up, arms_tuck):
        an = r.anim(name, 0.8)
        an.poses([(0, merge(IDLE_BASE), "outQuad"), (0.2, merge(CROUCH, hf=(0.1, 1.6), hb=(-0.5, 1.7)), "outBack"),
                  (0.4, merge(arms_up, b=(0, 0.1), body=6, ff=(0.1, 0.0), fb=(-0.2, 0.05)), "inOutSine"),
                  (0.8, merge(arms_tuck, TUCK, body=-10), None)])
        reset_slots(an)

    def jump_down(name, arms_tuck, arms_land, arms_end):
        an = r.anim(name, 1.0)
        an.poses([(0, merge(arms_tuck, TUCK, body=-10), "inQuad"),
                  (0.25, merge(arms_land, b=(0, 0.05), ff=(0.25, 0.0), fb=(-0.25, 0.1)), "outQuad"),
                  (0.45, merge(CROUCH, hf=(0.7, 2.2), hb=(-0.6, 2.1)), "outBack"),
                  (1.0, arms_end, None)])
        reset_slots(an)

    jump_up("jump_up", P(hf=(0.5, 4.2), hb=(-0.3, 4.1)), P(hf=(0.6, 2.6), hb=(-0.4, 2.7)))
    jump_down("jump_down", P(hf=(0.6, 2.6), hb=(-0.4, 2.7)), P(hf=(0.8, 3.3), hb=(-0.7, 3.4)), IDLE_BASE)
    mg = P(hf=(0.6, 2.3), hb=(1.0, 2.35), aim=-5)
    jump_up("jump_up_machineGun", mg, mg)
    jump_down("jump_down_machineGun", mg, mg, MG_READY)

    # dances
    an = r.anim("dance", 1.0)
    yay = merge(STAND, b=(0, 0.18), hf=(0.65, 4.2, 1), hb=(-0.6, 4.15, 1), head=10, ff=(0.25, 0.35), fb=(-0.25, 0.4))
    an.poses([(0, merge(CROUCH, hf=(0.4, 2.2), hb=(-0.4, 2.2)), "outBack"), (0.25, yay, "inQuad"),
              (0.5, merge(CROUCH, hf=(0.4, 2.2), hb=(-0.4, 2.2)), "outBack"),
              (0.75, merge(yay, body=-8, head=-4), "inQuad"), (1.0, merge(CROUCH, hf=(0.4, 2.2), hb=(-0.4, 2.2)), None)])
    reset_slots(an, "headHappy")

    an = r.anim("dance_club", 0.9)
    up = merge(STAND, body=10, b=(-0.1, -0.05), hf=(0.95, 4.15, 1), hb=(-0.45, 1.95), ff=(0.45, GROUND), fb=(-0.2, GROUND),
               head=8, aim=60)
    down = merge(STAND, body=-10, b=(0.1, -0.15), hf=(-0.35, 1.75), hb=(0.35, 2.05), ff=(0.2, GROUND), fb=(-0.45, GROUND),
                 head=-6, aim=-120)
    an.poses([(0, up, "inOutQuad"), (0.45, down, "inOutQuad"), (0.9, up, None)])
    reset_slots(an, "headHappy")

    an = r.anim("dance_win", 0.9)
    v_up = merge(P(root=(0, 0.55)), b=(0, 0.1), hf=(0.8, 4.3, 1), hb=(-0.75, 4.25, 1), ff=(0.3, 0.45), fb=(-0.3, 0.5),
                 head=12, aim=80)
    an.poses([(0, merge(CROUCH, hf=(0.5, 2.4), hb=(-0.5, 2.4), aim=80), "outQuad"), (0.25, v_up, "inQuad"),
              (0.5, merge(CROUCH, hf=(0.5, 2.4), hb=(-0.5, 2.4), aim=80), "outBack"),
              (0.7, merge(STAND, hf=(0.55, 4.0, 1), hb=(-0.4, 2.2), head=6, aim=80), "inOutSine"),
              (0.9, merge(CROUCH, hf=(0.5, 2.4), hb=(-0.5, 2.4), aim=80), None)])
    reset_slots(an, "headHappy")
    fx(an, [(0.2, 0.32, "sparkle1"), (0.62, 0.74, "sparkle2")])

    # reactions
    an = r.anim("hit", 0.4)
    back = merge(STAND, body=20, b=(-0.2, -0.05), head=18, hf=(0.7, 3.3, 1), hb=(-0.8, 2.9), fb=(-0.35, GROUND))
    an.poses([(0, merge(IDLE_BASE), "outQuad"), (0.08, back, "inOutSine"), (0.4, merge(IDLE_BASE), None)])
    reset_slots(an, "headHit")
    an.show("head", [(0, "headHit"), (0.34, "head")])

    an = r.anim("change", 0.6)
    flex = merge(STANCE, hf=(0.55, 3.55, 1), hb=(-0.55, 3.5, -1), aim=90, head=6)
    flex2 = merge(bob(flex, -0.08), P(grow=(1.07, 1.07)))
    an.poses([(0, flex, "inOutSine"), (0.3, flex2, "inOutSine"), (0.6, flex, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.0, 0.15, "sparkle1"), (0.3, 0.45, "sparkle2")])

    an = r.anim("cry", 0.8)
    sob = merge(STAND, body=-12, b=(0, -0.1), head=-18, hf=(0.5, 3.45, 1), hb=(0.2, 3.35, 1), aim=110)
    an.poses([(0, sob, "inOutSine"), (0.2, bob(sob, -0.07, head=-24), "inOutSine"), (0.4, sob, "inOutSine"),
              (0.6, bob(sob, -0.07, head=-24), "inOutSine"), (0.8, sob, None)])
    reset_slots(an, "headCry")

    add_attacks(r)


# ---------------------------------------------------------------- attacks

ATTACKS = {}  # weapon type -> list of (animation, blow times, range, duration, clip)


def attack(r, wtype, name, dur, blows, rng, clip):
    an = r.anim(name, dur)
    an.hit(*blows)
    ATTACKS.setdefault(wtype, []).append((name, blows, rng, dur, clip))
    return an


def melee_down(start, hand_back, hand_top, hand_end, aim_back, aim_top, aim_end, lean=8):
    """Three poses of an overhead swing: wound up, passing overhead, finished low in front."""
    return (merge(start, hf=hand_back, aim=aim_back, body=lean, head=6),
            merge(start, hf=hand_top, aim=aim_top, body=0),
            merge(LUNGE, hf=hand_end, aim=aim_end, body=-16, head=-6))


def add_attacks(r):
    # BASE: fists and feet
    an = attack(r, 0, "attack_punch", 0.6, [0.2], 1.2, "attack")
    an.poses([(0, GUARD, "outQuad"), (0.12, merge(GUARD, body=6, hf=(0.1, 2.85)), "inQuad"),
              (0.2, merge(LUNGE, hf=(1.4, 3.0), hb=(0.3, 2.8), aim=0, body=-14), "outQuad"),
              (0.38, merge(LUNGE, hf=(1.35, 3.0), hb=(0.3, 2.8), aim=0, body=-12), "inOutSine"),
              (0.6, GUARD, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.2, 0.3, "impactHigh")])

    an = attack(r, 0, "attack_kick", 0.7, [0.26], 1.3, "attack")
    an.poses([(0, GUARD, "outQuad"), (0.14, merge(GUARD, body=10, ff=(0.45, 1.3)), "inQuad"),
              (0.26, merge(GUARD, body=28, b=(-0.1, 0), ff=(1.7, 2.1), fb=(-0.2, GROUND), hf=(-0.2, 3.3), hb=(-0.8, 2.9)),
               "outQuad"),
              (0.44, merge(GUARD, body=22, ff=(1.55, 2.0), fb=(-0.2, GROUND), hf=(-0.2, 3.3), hb=(-0.8, 2.9)), "inOutSine"),
              (0.56, merge(GUARD, ff=(0.5, 1.2)), "inOutSine"), (0.7, GUARD, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.26, 0.36, "impactMid")])

    an = attack(r, 0, "attack_combo_base", 1.3, [0.18, 0.4, 0.82], 1.4, "attack")
    an.poses([(0, GUARD, "outQuad"), (0.18, merge(LUNGE, hf=(1.4, 3.0), hb=(0.3, 2.8), aim=0), "inOutSine"),
              (0.28, merge(GUARD, body=-6), "inQuad"),
              (0.4, merge(LUNGE, body=-20, hb=(1.45, 2.95), hf=(0.2, 2.75), aim=60), "outQuad"),
              (0.58, merge(CROUCH, hf=(0.4, 2.6), hb=(-0.3, 2.6)), "outQuad"),
              (0.82, merge(P(root=(0.3, 0.7)), body=30, ff=(1.75, 2.0), fb=(-0.1, 0.9), hf=(-0.3, 3.5), hb=(-0.9, 3.0)),
               "inOutSine"),
              (1.05, merge(CROUCH, hf=(0.5, 2.6), hb=(-0.3, 2.6)), "outBack"), (1.3, GUARD, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.18, 0.26, "impactHigh"), (0.4, 0.48, "impactHigh"), (0.82, 0.94, "impactMid")])

    # SWORD
    back, top, end = melee_down(SWORD_READY, (-0.3, 3.9), (0.45, 4.05), (1.05, 2.3), 150, -30, -120)
    an = attack(r, 1, "attack_sword_slash", 0.75, [0.27], 1.6, "weapon")
    an.poses([(0, SWORD_READY, "outQuad"), (0.15, back, "inQuad"), (0.21, top, None), (0.27, end, "outQuad"),
              (0.5, merge(end, body=-12), "inOutSine"), (0.75, SWORD_READY, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.19, 0.34, "swooshDown")])

    an = attack(r, 1, "attack_sword_thrust", 0.7, [0.25], 1.8, "weapon")
    pull = merge(SWORD_READY, body=8, hf=(-0.15, 2.8), aim=-90)
    stab = merge(LUNGE, b=(0.4, -0.15), hf=(1.3, 2.92), hb=(-0.6, 2.6), aim=-90, body=-12)
    an.poses([(0, SWORD_READY, "outQuad"), (0.15, pull, "inQuad"), (0.25, stab, "outQuad"),
              (0.45, merge(stab, body=-9), "inOutSine"), (0.7, SWORD_READY, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.22, 0.34, "swooshThrust")])

    an = attack(r, 1, "attack_sword_combo", 1.35, [0.25, 0.5, 1.0], 1.7, "weapon")
    up_end = merge(SWORD_READY, hf=(0.2, 4.0), aim=170, body=6, head=8)
    an.poses([(0, SWORD_READY, "outQuad"), (0.13, back, "inQuad"), (0.19, top, None), (0.25, end, "outQuad"),
              (0.42, merge(end, hf=(1.0, 2.9), aim=-10), None), (0.5, up_end, "outQuad"),
              (0.62, merge(TUCK, P(root=(0.2, 0.6)), body=20, hf=(-0.2, 3.7), aim=150), "inSine"),
              (0.78, merge(TUCK, P(root=(0.4, 0.9)), body=-160, hf=(0.3, 4.2), aim=-30, **{"!body": True}), "inSine"),
              (0.92, merge(TUCK, P(root=(0.5, 0.6)), body=-330, hf=(0.8, 3.6), aim=-60, **{"!body": True}), "inQuad"),
              (1.0, merge(CROUCH, body=-375, b=(0.3, -0.45), hf=(1.1, 1.8), aim=-130, **{"!body": True}), "outQuad"),
              (1.35, merge(SWORD_READY, body=-360, **{"!body": True}), None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.17, 0.3, "swooshDown"), (0.43, 0.56, "swooshUp"), (0.84, 1.02, "swooshSpin"), (1.0, 1.12, "impactLow")])

    # AXE: heavier and slower
    back, top, end = melee_down(IDLE_BASE, (-0.45, 3.7), (0.35, 4.1), (1.0, 1.9), 160, -25, -125, lean=16)
    an = attack(r, 2, "attack_axe_chop", 0.9, [0.4], 1.5, "attack")
    an.poses([(0, IDLE_BASE, "outQuad"), (0.25, merge(back, b=(0, 0.05)), "inQuad"), (0.33, top, None),
              (0.4, merge(end, b=(0.3, -0.3)), "outQuad"), (0.65, merge(end, b=(0.3, -0.3), body=-14), "inOutSine"),
              (0.9, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.32, 0.46, "swooshDown"), (0.4, 0.52, "impactLow")])

    an = attack(r, 2, "attack_axe_combo", 1.4, [0.3, 0.98], 1.6, "attack")
    side_back = merge(STANCE, body=14, hf=(-0.8, 2.8), hb=(-0.5, 2.5), aim=170)
    side_end = merge(LUNGE, body=-12, hf=(1.2, 2.6), hb=(0.2, 2.4), aim=10)
    an.poses([(0, IDLE_BASE, "outQuad"), (0.18, side_back, "inQuad"), (0.3, side_end, "outQuad"),
              (0.5, merge(CROUCH, hf=(0.5, 2.2), aim=60), "outQuad"),
              (0.72, merge(TUCK, P(root=(0.3, 1.0)), body=18, hf=(-0.4, 3.8), aim=160), "inOutSine"),
              (0.88, merge(TUCK, P(root=(0.5, 0.9)), body=4, hf=(0.3, 4.1), aim=-20), None),
              (0.98, merge(end, b=(0.3, -0.4)), "outQuad"), (1.2, merge(end, b=(0.3, -0.4), body=-14), "inOutSine"),
              (1.4, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.22, 0.36, "swooshFlat"), (0.9, 1.04, "swooshDown"), (0.98, 1.12, "impactLow"), (0.98, 1.15, "shockwave")])

    # SCYTHE: wide sweeps
    back, top, end = melee_down(SCYTHE_READY, (-0.55, 3.5), (0.3, 4.0), (1.0, 2.1), 150, -10, -110, lean=14)
    an = attack(r, 3, "attack_scythe_reap", 0.85, [0.32], 2.0, "weapon")
    an.poses([(0, SCYTHE_READY, "outQuad"), (0.2, back, "inQuad"), (0.26, top, None), (0.32, end, "outQuad"),
              (0.55, merge(end, body=-12), "inOutSine"), (0.85, SCYTHE_READY, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.24, 0.4, "swooshDown")])

    an = attack(r, 3, "attack_scythe_combo", 1.4, [0.3, 0.62, 1.05], 2.0, "weapon")
    up_end = merge(SCYTHE_READY, hf=(0.0, 3.9), aim=160, body=8)
    an.poses([(0, SCYTHE_READY, "outQuad"), (0.18, back, "inQuad"), (0.24, top, None), (0.3, end, "outQuad"),
              (0.5, merge(end, hf=(1.0, 3.0), aim=0), None), (0.62, up_end, "outQuad"),
              (0.8, merge(STANCE, body=-180, hf=(0.2, 3.6), aim=60, **{"!body": True}), "inSine"),
              (0.95, merge(STANCE, body=-300, hf=(0.6, 3.3), aim=-40, **{"!body": True}), "inQuad"),
              (1.05, merge(LUNGE, body=-372, hf=(1.1, 2.0), aim=-110, **{"!body": True}), "outQuad"),
              (1.4, merge(SCYTHE_READY, body=-360, **{"!body": True}), None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.22, 0.36, "swooshDown"), (0.55, 0.68, "swooshUp"), (0.85, 1.1, "swooshSpin")])

    # HAMMER: big wind-up, ground shock
    back, top, end = melee_down(IDLE_BASE, (-0.5, 3.6), (0.3, 4.1), (1.0, 1.65), 165, -20, -115, lean=20)
    an = attack(r, 4, "attack_hammer_smash", 1.0, [0.45], 1.5, "attack")
    an.poses([(0, IDLE_BASE, "outQuad"), (0.3, merge(back, b=(-0.1, 0.1)), "inQuad"), (0.38, top, None),
              (0.45, merge(end, b=(0.3, -0.4)), "outQuad"), (0.75, merge(end, b=(0.3, -0.4), body=-16), "inOutSine"),
              (1.0, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.38, 0.5, "swooshDown"), (0.45, 0.6, "impactLow"), (0.45, 0.62, "shockwave")])

    an = attack(r, 4, "attack_hammer_combo", 1.5, [0.35, 1.02], 1.6, "attack")
    low = merge(LUNGE, hf=(0.9, 1.8), aim=-110, body=-10)
    an.poses([(0, IDLE_BASE, "outQuad"), (0.18, merge(CROUCH, hf=(-0.4, 1.7), aim=-160), "inQuad"),
              (0.35, merge(STANCE, body=10, hf=(0.7, 3.9), aim=70, head=10), "outQuad"),
              (0.55, merge(CROUCH, hf=(-0.2, 3.6), aim=150), "outQuad"),
              (0.8, merge(TUCK, P(root=(0.3, 1.2)), body=20, hf=(-0.5, 3.8), aim=165), "inOutSine"),
              (0.94, merge(TUCK, P(root=(0.5, 0.9)), body=0, hf=(0.3, 4.1), aim=-20), None),
              (1.02, merge(low, b=(0.3, -0.45)), "outQuad"), (1.3, merge(low, b=(0.3, -0.45), body=-14), "inOutSine"),
              (1.5, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.25, 0.4, "swooshUp"), (0.94, 1.08, "swooshDown"), (1.02, 1.16, "impactLow"), (1.02, 1.2, "shockwave")])

    # BLADE: quick pairs of cuts
    back, top, end = melee_down(STANCE, (-0.2, 3.7), (0.5, 4.0), (1.05, 2.4), 140, -30, -115, lean=6)
    rise = merge(STANCE, hf=(0.3, 3.9), aim=165, body=4)
    an = attack(r, 5, "attack_blade_slash", 0.7, [0.18, 0.36], 1.5, "weapon")
    an.poses([(0, IDLE_BASE, "outQuad"), (0.1, back, "inQuad"), (0.14, top, None), (0.18, end, "outQuad"),
              (0.3, merge(end, hf=(1.0, 2.9), aim=-20), None), (0.36, rise, "outQuad"), (0.7, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.12, 0.24, "swooshDown"), (0.3, 0.42, "swooshUp")])

    an = attack(r, 5, "attack_blade_combo", 1.25, [0.2, 0.36, 0.52, 0.86], 1.6, "weapon")
    dash = dict(end)
    dash["@body"] = (0.6, -0.2)
    an.poses([(0, IDLE_BASE, "outQuad"), (0.12, back, "inQuad"), (0.16, top, None), (0.2, dash, "outQuad"),
              (0.3, merge(dash, hf=(1.3, 2.9), aim=-20), None), (0.36, merge(rise, b=(0.6, -0.1)), "outQuad"),
              (0.46, merge(top, b=(0.6, 0)), None), (0.52, dash, "outQuad"),
              (0.7, merge(STANCE, body=16, hf=(-0.8, 2.8), aim=170), "inQuad"),
              (0.86, merge(LUNGE, b=(0.7, -0.2), body=-14, hf=(1.4, 2.7), aim=10), "outQuad"),
              (1.25, IDLE_BASE, None)])
    reset_slots(an, "headAngry")
    fx(an, [(0.14, 0.24, "swooshDown"), (0.3, 0.4, "swooshUp"), (0.46, 0.56, "swooshDown"), (0.76, 0.92, "swooshFlat")])

    # GUN: snap to aim, kick back on every shot
    def shots(times, aim_pose, recoil=16):
        keys = [(0, GUN_READY, "outQuad"), (0.1, aim_pose, None)]
        for t in times:
            keys.append((t, aim_pose, "outQuad"))
            keys.append((t + 0.06, merge(aim_pose, aim=recoil, body=4, head=4), "inOutSine"))
            keys.append((t + 0.16, aim_pose, None))
        return keys

    an = attack(r, 6, "attack_gun_shoot", 0.65, [0.16], 3.0, "hit4")
    an.poses(shots([0.16], GUN_AIM) + [(0.65, GUN_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, [0.16])

    an = attack(r, 6, "attack_gun_double", 0.8, [0.16, 0.38], 3.0, "hit4")
    an.poses(shots([0.16, 0.38], GUN_AIM) + [(0.8, GUN_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, [0.16, 0.38])

    an = attack(r, 6, "attack_gun_combo", 1.35, [0.16, 0.36, 1.0], 3.0, "hit4")
    keys = shots([0.16, 0.36], GUN_AIM)
    twirl = merge(GUN_AIM, hf=(0.8, 3.2), body=-4)
    keys += [(0.6, merge(twirl, aim=120), "inOutSine"), (0.75, merge(twirl, aim=240, **{"!hand": True}), "inOutSine"),
             (0.9, merge(twirl, aim=360, **{"!hand": True}), "outQuad"),
             (1.0, merge(LUNGE, hf=(1.2, 2.95), hb=(0.95, 2.85), aim=360, **{"!hand": True}), "outQuad"),
             (1.08, merge(LUNGE, hf=(1.1, 3.0), hb=(0.9, 2.9), aim=385, body=-4, **{"!hand": True}), "inOutSine"),
             (1.35, merge(GUN_READY, aim=455, **{"!hand": True}), None)]
    an.poses(keys)
    reset_slots(an, "headAngry")
    flashes(an, [0.16, 0.36, 1.0], length=0.07)
    fx(an, [(1.0, 1.12, "impactHigh")])

    # BIG GUN: brace, boom, smoke
    def blast(t, p):
        return [(t - 0.12, merge(p, b=(0, -0.2), body=-5), "outQuad"), (t, merge(p, b=(0, -0.2), body=-5), "outQuad"),
                (t + 0.08, merge(p, b=(-0.3, -0.15), body=12, head=8, aim=14), "inOutSine"),
                (t + 0.3, merge(p, b=(-0.1, -0.12), body=2, aim=3), None)]

    an = attack(r, 7, "attack_bigGun_blast", 1.0, [0.3], 3.5, "bossHit2")
    an.poses([(0, BIG_GUN_READY, None)] + blast(0.3, BIG_GUN_READY) + [(1.0, BIG_GUN_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, [0.3], length=0.1)
    an.show("fxBack", spans([(0.3, 0.6, "smoke")]))

    an = attack(r, 7, "attack_bigGun_combo", 1.5, [0.3, 0.9], 3.5, "bossHit2")
    an.poses([(0, BIG_GUN_READY, None)] + blast(0.3, BIG_GUN_READY) + blast(0.9, BIG_GUN_READY) +
             [(1.5, BIG_GUN_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, [0.3, 0.9], length=0.1)
    an.show("fxBack", spans([(0.3, 0.55, "smoke"), (0.9, 1.2, "smoke")]))
    fx(an, [(0.9, 1.05, "impactHigh")])

    # MACHINE GUN: a rattle of small kicks
    def rattle(times, sweep=0):
        keys = [(0, MG_READY, "outQuad"), (times[0] - 0.06, merge(MG_READY, b=(0, -0.16), body=-4), None)]
        for i, t in enumerate(times):
            a = sweep * math.sin(i * 1.3)
            keys.append((t, merge(MG_READY, b=(0, -0.16), body=-4, aim=a), "outQuad"))
            keys.append((t + 0.04, merge(MG_READY, b=(-0.06, -0.14), body=-1, aim=a + 6), "inQuad"))
        return keys

    times = [0.2, 0.3, 0.4, 0.5]
    an = attack(r, 8, "attack_machineGun_burst", 0.85, times, 3.0, "hit3")
    an.poses(rattle(times) + [(0.85, MG_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, times, length=0.04)

    times = [0.2 + 0.1 * i for i in range(8)]
    an = attack(r, 8, "attack_machineGun_combo", 1.4, times, 3.0, "hit3")
    an.poses(rattle(times, sweep=6) + [(1.4, MG_READY, None)])
    reset_slots(an, "headAngry")
    flashes(an, times, length=0.04)
    fx(an, [(0.9, 1.02, "impactHigh")])
