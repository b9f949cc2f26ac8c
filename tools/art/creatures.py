"""The girl, the monsters and the giant bosses."""
import math

import hero
from rigkit import Rig, capsule, circle, crescent, poly, rrect, spans, star

COMMON = {"line": "#1B2230", "eye": "#1B2230", "white": "#FFFFFF", "mouth": "#7A1F2B", "flash": "#FFE14D",
          "flashCore": "#FFFFFF", "swoosh": "#FFFFFFB8", "tear": "#5BC0FF", "tooth": "#FFF8E1", "shade": "#00000030"}

ATTACKS = {}  # rig name -> {animation: (blow times, range, duration, clip)}


def attack(r, name, dur, blows, rng, clip):
    an = r.anim(name, dur)
    an.hit(*blows)
    ATTACKS.setdefault(r.name, {})[name] = (blows, rng, dur, clip)
    return an


def fx(an, slot, keys):
    an.show(slot, spans(keys))


# ---------------------------------------------------------------- girl

def girl():
    pal = dict(COMMON, skin="#FFE0C8", limb="#FF6FA8", limbBack="#E0528C", dress="#FF6FA8", dressTrim="#FFFFFF",
               hair="#7A3E1D", bow="#FFD23F", cheek="#FF9DB8")
    r = Rig("girl", pal)
    r.resolvers.append(hero._legs_and_arms)
    r.bone("root", scaleX=0.9, scaleY=0.9)
    r.bone("body", "root", 1.25, y=hero.HIP_Y, rotation=90)
    r.bone("head", "body", 0.8, x=1.3)
    r.bone("ponytail", "head", 0.7, x=0.55, y=0.38, rotation=150)
    r.bone("upperArmB", "body", hero.L_UPPER, x=hero.SHOULDER, rotation=160)
    r.bone("forearmB", "upperArmB", hero.L_FORE, x=hero.L_UPPER, rotation=20)
    r.bone("thighB", "body", hero.L_THIGH, rotation=172)
    r.bone("shinB", "thighB", hero.L_SHIN, x=hero.L_THIGH, rotation=8)
    r.bone("thighF", "body", hero.L_THIGH, rotation=188)
    r.bone("shinF", "thighF", hero.L_SHIN, x=hero.L_THIGH, rotation=-8)
    r.bone("upperArmF", "body", hero.L_UPPER, x=hero.SHOULDER, rotation=200)
    r.bone("forearmF", "upperArmF", hero.L_FORE, x=hero.L_UPPER, rotation=25)
    r.bone("hand", "forearmF", 0.2, x=hero.L_FORE)
    for s, b in (("ponytail", "ponytail"), ("upperArmB", "upperArmB"), ("forearmB", "forearmB"), ("thighB", "thighB"),
                 ("shinB", "shinB"), ("thighF", "thighF"), ("shinF", "shinF"), ("dress", "body"), ("head", "head"),
                 ("upperArmF", "upperArmF"), ("forearmF", "forearmF"), ("fxFront", "root")):
        r.slot(s, b, s if s not in ("fxFront",) else "")
    for slot, length, fill in (("upperArmB", hero.L_UPPER, "limbBack"), ("forearmB", hero.L_FORE, "limbBack"),
                               ("thighB", hero.L_THIGH, "limbBack"), ("shinB", hero.L_SHIN, "limbBack"),
                               ("thighF", hero.L_THIGH, "limb"), ("shinF", hero.L_SHIN, "limb"),
                               ("upperArmF", hero.L_UPPER, "limb"), ("forearmF", hero.L_FORE, "limb")):
        r.attach(slot, slot, [capsule((0, 0), (length, 0), 0.11, fill)])
    r.attach("dress", "dress", [poly([(1.3, 0.22), (1.3, -0.22), (0.05, -0.7), (-0.1, -0.62), (-0.1, 0.62), (0.05, 0.7)],
                                     "dress"),
                                capsule((-0.08, -0.6), (-0.08, 0.6), 0.07, "dressTrim", ow=0.04)])
    r.attach("ponytail", "ponytail", [poly([(0, -0.16), (0.5, -0.22), (0.8, 0), (0.5, 0.2), (0, 0.16)], "hair")])
    face = [circle((0.42, 0), 0.42, "skin"), poly([(0.86, 0.1), (0.78, -0.32), (0.6, -0.3), (0.5, 0.42), (0.8, 0.34)],
                                                   "hair"), circle((0.28, -0.3), 0.07, "cheek", ow=0)]
    bowp = [circle((0.82, 0.3), 0.12, "bow"), star((0.82, 0.3), 0.2, 0.08, 2, "bow", rot=0)]
    r.attach("head", "head", face + [circle((0.48, -0.22), 0.07, "eye"),
                                     capsule((0.55, -0.14), (0.58, -0.3), 0.02, "eye", ow=0)] + bowp)
    r.attach("head", "headHappy", face + [capsule((0.44, -0.12), (0.54, -0.22), 0.03, "eye", ow=0),
                                          capsule((0.54, -0.22), (0.44, -0.32), 0.03, "eye", ow=0),
                                          circle((0.2, -0.26), 0.08, "mouth", ow=0.04)] + bowp)
    r.attach("head", "headScared", face + [circle((0.5, -0.22), 0.11, "white"), circle((0.5, -0.27), 0.05, "eye", ow=0),
                                           circle((0.2, -0.27), 0.09, "mouth", ow=0.04),
                                           circle((0.36, -0.38), 0.05, "tear", ow=0.03)] + bowp)
    r.attach("fxFront", "heart", [poly([(0.9, 4.6), (0.6, 4.9), (0.65, 5.15), (0.9, 5.1), (1.15, 5.15), (1.2, 4.9)],
                                       "limb")])
    r.attach("fxFront", "help", [rrect((0.8, 5.0), (1.2, 0.6), 0.2, "white"),
                                 poly([(0.5, 4.72), (0.4, 4.4), (0.75, 4.72)], "white")])
    r.attach("fxFront", "impactMid", [star((1.6, 2.0), 0.55, 0.25, 8, "flash", ow=0.05)])
    stand = hero.merge(hero.STAND, hf=(0.3, 2.1), hb=(-0.25, 2.1))
    sway = hero.merge(hero.STAND, b=(0, -0.04), body=3, head=-4, hf=(0.32, 2.06), hb=(-0.27, 2.06))

    def faces(an, name):
        an.show("head", [(0, name)]).show("fxFront", [(0, "")])

    an = r.anim("idle", 1.4)
    an.poses([(0, stand, "inOutSine"), (0.7, sway, "inOutSine"), (1.4, stand, None)])
    an.rot("ponytail", [(0, 0, "inOutSine"), (0.7, -10, "inOutSine"), (1.4, 0)])
    faces(an, "head")

    an = r.anim("dance", 0.8)
    a = hero.merge(hero.STAND, b=(0.1, 0.05), body=-10, hf=(0.7, 4.0, 1), hb=(-0.3, 2.2), ff=(0.3, 0.4), head=8)
    b = hero.merge(hero.STAND, b=(-0.1, 0.05), body=10, hb=(-0.6, 3.9, 1), hf=(0.3, 2.2), fb=(-0.3, 0.4), head=-8)
    low = hero.merge(hero.CROUCH, body=0, hf=(0.5, 2.6), hb=(-0.5, 2.6))
    an.poses([(0, low, "outBack"), (0.2, a, "inQuad"), (0.4, low, "outBack"), (0.6, b, "inQuad"), (0.8, low, None)])
    an.rot("ponytail", [(0, 10, "inOutSine"), (0.2, -25, "inOutSine"), (0.4, 10, "inOutSine"), (0.6, -25, "inOutSine"),
                        (0.8, 10)])
    faces(an, "headHappy")
    fx(an, "fxFront", [(0.15, 0.35, "heart"), (0.55, 0.75, "heart")])

    an = r.anim("drag", 0.6)  # held up by the finger: arms up, legs paddling
    up = hero.merge(hero.STAND, hf=(0.25, 4.3, 1), hb=(-0.15, 4.3, 1), ff=(0.4, 0.3), fb=(-0.2, 0.0), head=6)
    up2 = hero.merge(hero.STAND, hf=(0.25, 4.25, 1), hb=(-0.15, 4.25, 1), ff=(0.1, 0.0), fb=(0.3, 0.35), head=2, body=4)
    an.poses([(0, up, "inOutSine"), (0.3, up2, "inOutSine"), (0.6, up, None)])
    an.rot("ponytail", [(0, 20, "inOutSine"), (0.3, 35, "inOutSine"), (0.6, 20)])
    faces(an, "headScared")

    an = r.anim("help", 0.8)
    w1 = hero.merge(hero.STAND, hf=(0.7, 4.2, 1), hb=(-0.1, 3.6, 1), head=10, b=(0, 0.1), ff=(0.2, 0.3))
    w2 = hero.merge(hero.STAND, hf=(0.2, 3.6, 1), hb=(-0.5, 4.2, 1), head=4)
    an.poses([(0, w1, "inOutSine"), (0.4, w2, "inOutSine"), (0.8, w1, None)])
    an.rot("ponytail", [(0, -15, "inOutSine"), (0.4, 15, "inOutSine"), (0.8, -15)])
    faces(an, "headScared")
    fx(an, "fxFront", [(0.0, 0.8, "help")])

    an = attack(r, "kick", 0.8, [0.32], 1.3, "girlHit1")
    chamber = hero.merge(hero.STAND, body=10, ff=(0.45, 1.3), hf=(0.2, 3.0, -1), hb=(-0.4, 2.8))
    kick = hero.merge(hero.STAND, body=30, b=(-0.1, 0), ff=(1.7, 2.0), fb=(-0.2, hero.GROUND), hf=(-0.3, 3.3),
                      hb=(-0.9, 2.8))
    an.poses([(0, stand, "outQuad"), (0.2, chamber, "inQuad"), (0.32, kick, "outQuad"),
              (0.5, hero.merge(kick, body=24), "inOutSine"), (0.8, stand, None)])
    an.rot("ponytail", [(0, 0), (0.32, 40, "outQuad"), (0.8, 0)])
    faces(an, "head")
    fx(an, "fxFront", [(0.32, 0.44, "impactMid")])
    return r


# ---------------------------------------------------------------- humanoid monsters and giants

def humanoid(r, s, hip, torso, head, upper, fore, thigh, shin, spread=0.0):
    """Bones of a two-armed, two-legged creature at scale s, laid out like the hero."""
    r.bone("root")
    r.bone("body", "root", torso * s, y=hip * s, rotation=90)
    r.bone("head", "body", head * s, x=torso * s * 1.02)
    r.bone("upperArmB", "body", upper * s, x=torso * s * 0.9, y=spread * s, rotation=160)
    r.bone("forearmB", "upperArmB", fore * s, x=upper * s, rotation=20)
    r.bone("thighB", "body", thigh * s, y=spread * s * 0.5, rotation=172)
    r.bone("shinB", "thighB", shin * s, x=thigh * s, rotation=8)
    r.bone("thighF", "body", thigh * s, y=-spread * s * 0.5, rotation=188)
    r.bone("shinF", "thighF", shin * s, x=thigh * s, rotation=-8)
    r.bone("upperArmF", "body", upper * s, x=torso * s * 0.9, y=-spread * s, rotation=200)
    r.bone("forearmF", "upperArmF", fore * s, x=upper * s, rotation=25)
    r.bone("hand", "forearmF", 0.3 * s, x=fore * s)
    r.slot("fxBack", "root")
    for n in ("upperArmB", "forearmB", "thighB", "shinB", "torso", "thighF", "shinF", "head", "hand", "upperArmF",
              "forearmF"):
        r.slot(n, "body" if n == "torso" else n, n)
    r.slot("fxFront", "root")


def limbs(r, s, width, front, back, skip=()):
    for slot, fill in (("upperArmB", back), ("forearmB", back), ("thighB", back), ("shinB", back), ("thighF", front),
                       ("shinF", front), ("upperArmF", front), ("forearmF", front)):
        if slot in skip:
            continue
        length = r.bone_names[slot]["length"]
        r.attach(slot, slot, [capsule((0, 0), (length, 0), width * s, fill)])


def reset(an, face="head", extra=()):
    for slot in ("fxFront", "fxBack"):
        if slot in an.rig.slot_names:
            an.show(slot, [(0, "")])
    an.show("head", [(0, face)])
    for slot, name in extra:
        an.show(slot, [(0, name)])


def breathe(r, name, dur, a, b):
    an = r.anim(name, dur)
    an.poses([(0, a, "inOutSine"), (dur / 2, b, "inOutSine"), (dur, a, None)])
    return an


def ogre():
    pal = dict(COMMON, skin="#6FCF5B", back="#4E9E3F", belly="#A6E58F", cloth="#8B5A2B", wood="#A0652E",
               spike="#E8EEF3")
    r = Rig("monster_ogre", pal)
    s = 1.0
    humanoid(r, s, 1.6, 1.4, 1.0, 0.8, 0.8, 0.7, 0.65, spread=0.1)
    limbs(r, s, 0.24, "skin", "back")
    r.attach("torso", "torso", [capsule((0.2, 0), (1.2, 0), 0.62, "skin"), circle((0.6, -0.2), 0.42, "belly", ow=0),
                                rrect((0.05, 0.0), (0.45, 1.3), 0.12, "cloth")])
    face = [circle((0.5, 0), 0.55, "skin"), poly([(0.1, -0.42), (0.38, -0.5), (0.22, -0.38)], "tooth", ow=0.04),
            poly([(0.1, -0.18), (0.36, -0.26), (0.2, -0.1)], "tooth", ow=0.04)]
    r.attach("head", "head", face + [circle((0.65, -0.32), 0.09, "eye"),
                                     capsule((0.84, -0.14), (0.78, -0.44), 0.05, "eye", ow=0)])
    r.attach("head", "headHit", face + [capsule((0.58, -0.4), (0.74, -0.24), 0.04, "eye", ow=0),
                                        capsule((0.58, -0.24), (0.74, -0.4), 0.04, "eye", ow=0)])
    club = [capsule((0.1, -0.3), (0.1, 0.5), 0.08, "wood"), poly([(0.0, 0.5), (0.2, 0.5), (0.38, 1.7), (-0.18, 1.7)],
                                                                   "wood")]
    for y in (0.9, 1.25, 1.55):
        club.append(poly([(0.3, y - 0.08), (0.55, y), (0.3, y + 0.08)], "spike", ow=0.04))
        club.append(poly([(-0.1, y - 0.08), (-0.35, y), (-0.1, y + 0.08)], "spike", ow=0.04))
    r.attach("hand", "hand", club)
    r.attach("fxFront", "swooshDown", [crescent((0.2, 2.6), 1.4, 2.4, 115, -45, "swoosh")])
    r.attach("fxFront", "impactLow", [star((1.8, 0.4), 0.8, 0.32, 9, "flash", ow=0.05)])
    rest = {"upperArmF": 30, "forearmF": 20, "hand": -60, "upperArmB": -10, "thighF": 8, "thighB": -8}
    rest2 = dict(rest, body=-3, head=4, upperArmF=26, **{"@body": (0, -0.08)})
    an = breathe(r, "idle", 1.4, rest, rest2)
    reset(an)
    an = r.anim("hit", 0.45)
    an.poses([(0, rest, "outQuad"), (0.1, dict(rest, body=20, head=15, upperArmF=60, **{"@body": (-0.2, 0)}), "inOutSine"),
              (0.45, rest, None)])
    reset(an, "headHit")
    an.show("head", [(0, "headHit"), (0.38, "head")])
    an = attack(r, "attack", 1.0, [0.5], 1.6, "bossHit1")
    wind = dict(rest, body=15, head=10, upperArmF=170, forearmF=40, hand=-40, **{"@body": (-0.1, 0.05)})
    top = dict(rest, body=0, upperArmF=120, forearmF=0, hand=-60)
    smash = dict(rest, body=-25, head=-10, upperArmF=40, forearmF=-10, hand=-70, thighF=30, shinF=-30,
                 **{"@body": (0.35, -0.25)})
    an.poses([(0, rest, "outQuad"), (0.32, wind, "inQuad"), (0.42, top, None), (0.5, smash, "outQuad"),
              (0.75, dict(smash, body=-20), "inOutSine"), (1.0, rest, None)])
    reset(an, "head")
    fx(an, "fxFront", [(0.42, 0.56, "swooshDown"), (0.5, 0.64, "impactLow")])
    return r


def slime():
    pal = dict(COMMON, skin="#5EE0C0", dark="#2FB595", shine="#FFFFFFA0")
    r = Rig("monster_slime", pal)
    r.bone("root")
    r.bone("body", "root", 1.2, y=0.05, rotation=90)
    r.bone("top", "body", 0.9, x=1.2)
    r.slot("blob", "body", "blob")
    r.slot("face", "body", "face")
    r.slot("crown", "top", "crown")
    r.slot("fxFront", "root")
    r.attach("blob", "blob", [poly([(0, 1.25), (0.55, 1.32), (1.3, 1.05), (1.9, 0.5), (2.05, 0), (1.9, -0.5),
                                    (1.3, -1.05), (0.55, -1.32), (0, -1.25)], "skin"),
                              circle((1.45, 0.55), 0.18, "shine", ow=0), circle((1.2, 0.8), 0.09, "shine", ow=0)])
    r.attach("crown", "crown", [poly([(0.5, 0.3), (0.75, 0.1), (0.9, 0.0), (0.75, -0.1), (0.5, -0.3)], "dark")])
    eyes = [circle((1.1, -0.3), 0.28, "white"), circle((1.1, 0.35), 0.24, "white")]
    r.attach("face", "face", eyes + [circle((1.08, -0.42), 0.12, "eye", ow=0), circle((1.08, 0.24), 0.1, "eye", ow=0),
                                     crescent((0.75, -0.1), 0.1, 0.3, 200, 340, "mouth")])
    r.attach("face", "faceAngry", eyes + [circle((1.05, -0.42), 0.12, "eye", ow=0), circle((1.05, 0.24), 0.1, "eye", ow=0),
                                          capsule((1.45, -0.1), (1.3, -0.55), 0.05, "eye", ow=0),
                                          circle((0.6, -0.15), 0.18, "mouth", ow=0.04)])
    r.attach("face", "faceHit", [capsule((0.95, -0.5), (1.25, -0.15), 0.05, "eye", ow=0),
                                 capsule((0.95, -0.15), (1.25, -0.5), 0.05, "eye", ow=0),
                                 capsule((0.95, 0.2), (1.25, 0.5), 0.05, "eye", ow=0),
                                 capsule((0.95, 0.5), (1.25, 0.2), 0.05, "eye", ow=0), circle((0.6, -0.1), 0.14, "mouth")])
    r.attach("fxFront", "impactMid", [star((1.9, 1.2), 0.6, 0.27, 8, "flash", ow=0.05)])
    an = r.anim("idle", 1.0)
    an.scale("body", [(0, 1, 1, "inOutSine"), (0.5, 0.9, 1.1, "inOutSine"), (1.0, 1, 1)])
    an.rot("top", [(0, 0, "inOutSine"), (0.5, 8, "inOutSine"), (1.0, 0)])
    an.show("face", [(0, "face")]).show("fxFront", [(0, "")])
    an = r.anim("hit", 0.45)
    an.scale("body", [(0, 1, 1, "outQuad"), (0.1, 0.7, 1.25, "outBack"), (0.45, 1, 1)])
    an.rot("body", [(0, 0, "outQuad"), (0.1, 14, "inOutSine"), (0.45, 0)])
    an.show("face", [(0, "faceHit"), (0.38, "face")]).show("fxFront", [(0, "")])
    an = attack(r, "attack", 0.9, [0.45], 1.4, "bossHit3")
    an.scale("body", [(0, 1, 1, "outQuad"), (0.2, 0.7, 1.2, "outBack"), (0.32, 1.3, 0.8, "inQuad"),
                      (0.45, 0.6, 1.35, "outBack"), (0.65, 1.05, 0.95, "inOutSine"), (0.9, 1, 1)])
    an.move("body", [(0, 0, 0, "outQuad"), (0.2, -0.2, 0, "outQuad"), (0.32, 0.7, 1.0, "inQuad"), (0.45, 1.2, 0, "outQuad"),
                     (0.65, 1.0, 0, "inOutSine"), (0.9, 0, 0)])
    an.rot("body", [(0, 0), (0.2, 12, "outQuad"), (0.32, -20, "inQuad"), (0.45, -6, "outQuad"), (0.9, 0)])
    an.show("face", [(0, "faceAngry"), (0.8, "face")])
    fx(an, "fxFront", [(0.45, 0.58, "impactMid")])
    return r


def spider():
    pal = dict(COMMON, skin="#8A5CF6", dark="#5B35C4", spot="#FFD23F", eyeRed="#FF3B5C", fang="#FFF8E1")
    r = Rig("monster_spider", pal)
    r.bone("root")
    body_y, leg_len, foot_len = 1.0, 0.9, 1.5
    r.bone("body", "root", 1.0, y=body_y, rotation=0)
    r.bone("head", "body", 0.6, x=0.9)
    r.bone("abdomen", "body", 1.2, x=-0.2, rotation=170)
    legs = []
    for i, (x, knee, side) in enumerate(((0.7, 30, "B"), (0.3, 150, "B"), (0.6, 35, "F"), (0.15, 148, "F"))):
        up, low = "leg%d%s" % (i, side), "foot%d%s" % (i, side)
        ky = body_y + leg_len * math.sin(math.radians(knee))
        drop = max(-1.0, (0.05 - ky) / foot_len)
        b = math.degrees(math.asin(drop))
        if knee > 90:
            b = -180 - b
        r.bone(up, "body", leg_len, x=x, rotation=knee)
        r.bone(low, up, foot_len, x=leg_len, rotation=b - knee)
        legs.append((up, low, side))
    for up, low, side in legs:
        if side == "B":
            r.slot(up, up, "leg")
            r.slot(low, low, "foot")
    r.slot("abdomen", "abdomen", "abdomen")
    r.slot("torso", "body", "torso")
    r.slot("head", "head", "head")
    for up, low, side in legs:
        if side == "F":
            r.slot(up, up, "leg")
            r.slot(low, low, "foot")
    r.slot("fxFront", "root")
    for up, low, side in legs:
        fill = "skin" if side == "F" else "dark"
        r.attach(up, "leg", [capsule((0, 0), (leg_len, 0), 0.12, fill)])
        r.attach(low, "foot", [capsule((0, 0), (foot_len, 0), 0.1, fill), circle((foot_len, 0), 0.07, "dark", ow=0.04)])
    r.attach("abdomen", "abdomen", [circle((0.7, 0), 0.8, "skin"), circle((0.8, -0.2), 0.2, "spot", ow=0),
                                    circle((0.4, 0.35), 0.14, "spot", ow=0), circle((1.1, 0.3), 0.12, "spot", ow=0)])
    r.attach("torso", "torso", [capsule((-0.1, 0), (0.8, 0), 0.45, "skin")])
    head = [circle((0.35, 0), 0.5, "skin"), poly([(0.6, -0.3), (0.95, -0.55), (0.72, -0.2)], "fang", ow=0.04),
            poly([(0.75, -0.15), (1.0, -0.45), (0.8, -0.05)], "fang", ow=0.04)]
    r.attach("head", "head", head + [circle((0.55, 0.2), 0.12, "eyeRed", ow=0.04), circle((0.7, 0.05), 0.1, "eyeRed", ow=0.04),
                                     circle((0.4, 0.3), 0.08, "eyeRed", ow=0.04)])
    r.attach("head", "headHit", head + [capsule((0.45, 0.1), (0.7, 0.3), 0.04, "eye", ow=0),
                                        capsule((0.45, 0.3), (0.7, 0.1), 0.04, "eye", ow=0)])
    r.attach("fxFront", "impactMid", [star((2.3, 1.3), 0.6, 0.27, 8, "flash", ow=0.05)])
    walk = {}
    an = r.anim("idle", 0.8)
    an.poses([(0, dict(walk, **{"@body": (0, 0)}), "inOutSine"),
              (0.4, dict(walk, leg2F=8, leg0B=-8, leg3F=-6, leg1B=6, abdomen=6, **{"@body": (0, -0.08)}), "inOutSine"),
              (0.8, dict(walk, **{"@body": (0, 0)}), None)])
    reset(an)
    an = r.anim("hit", 0.45)
    an.poses([(0, {}, "outQuad"), (0.1, {"body": 15, "abdomen": -10, "leg2F": 25, "leg3F": 20, "@body": (-0.25, 0.1)},
                                   "inOutSine"), (0.45, {}, None)])
    reset(an, "headHit")
    an.show("head", [(0, "headHit"), (0.38, "head")])
    an = attack(r, "attack", 0.9, [0.42], 1.5, "bossHit3")
    rear = {"body": 28, "head": 10, "abdomen": -20, "leg2F": -40, "foot2F": -40, "leg3F": -30, "leg0B": 10,
            "@body": (-0.2, 0.2)}
    strike = {"body": -14, "head": -14, "abdomen": 10, "leg2F": 40, "foot2F": 30, "leg3F": 20, "@body": (0.7, -0.25)}
    an.poses([(0, {}, "outQuad"), (0.28, rear, "inQuad"), (0.42, strike, "outQuad"),
              (0.62, dict(strike, body=-10), "inOutSine"), (0.9, {}, None)])
    reset(an)
    fx(an, "fxFront", [(0.42, 0.56, "impactMid")])
    return r


def giant(name, pal, body_art, head_art, fist_art, attack_kind, s=2.2):
    r = Rig(name, dict(COMMON, **pal))
    humanoid(r, s, 1.55, 1.5, 0.9, 0.9, 0.85, 0.65, 0.6, spread=0.12)
    limbs(r, s, 0.3, "skin", "back")
    r.attach("torso", "torso", body_art(s))
    faces = head_art(s)
    for n, prims in faces.items():
        r.attach("head", n, prims)
    r.attach("hand", "hand", fist_art(s))
    r.attach("fxFront", "impactLow", [star((2.6 * s / 2.2 + 1.5, 0.5), 1.3, 0.5, 10, "flash", ow=0.07)])
    r.attach("fxFront", "impactHigh", [star((4.2, 4.2), 1.1, 0.45, 9, "flash", ow=0.07)])
    r.attach("fxFront", "shockwave", [crescent((3.0, 0.1), 1.0, 2.4, 170, 10, "swoosh")])
    rest = {"upperArmF": 15, "forearmF": 25, "upperArmB": -12, "forearmB": 20, "thighF": 8, "thighB": -8}
    rest2 = dict(rest, body=-3, head=5, upperArmF=10, forearmF=30, **{"@body": (0, -0.15)})
    an = breathe(r, "idle", 1.8, rest, rest2)
    reset(an)
    an = r.anim("hit", 0.5)
    an.poses([(0, rest, "outQuad"),
              (0.12, dict(rest, body=16, head=14, upperArmF=50, upperArmB=-40, **{"@body": (-0.4, 0)}), "inOutSine"),
              (0.5, rest, None)])
    reset(an, "headHit")
    an.show("head", [(0, "headHit"), (0.42, "head")])
    if attack_kind == "slam":
        an = attack(r, "attack", 1.3, [0.7], 3.0, "bossHit1")
        up = dict(rest, body=12, head=12, upperArmF=165, forearmF=15, upperArmB=190, forearmB=-10, **{"@body": (-0.2, 0.2)})
        down = dict(rest, body=-30, head=-12, upperArmF=60, forearmF=-15, upperArmB=80, forearmB=-15, thighF=30,
                    shinF=-35, **{"@body": (0.6, -0.6)})
        an.poses([(0, rest, "outQuad"), (0.45, up, "inQuad"), (0.7, down, "outQuad"),
                  (1.0, dict(down, body=-26), "inOutSine"), (1.3, rest, None)])
        reset(an)
        fx(an, "fxFront", [(0.7, 0.86, "impactLow"), (0.7, 0.92, "shockwave")])
    else:
        an = attack(r, "attack", 1.1, [0.5], 3.0, "bossHit2")
        wind = dict(rest, body=14, head=8, upperArmF=-40, forearmF=80, upperArmB=70, **{"@body": (-0.3, 0)})
        punch = dict(rest, body=-20, head=-6, upperArmF=95, forearmF=-25, upperArmB=-40, thighF=25, shinF=-20,
                     **{"@body": (0.7, -0.3)})
        an.poses([(0, rest, "outQuad"), (0.35, wind, "inQuad"), (0.5, punch, "outQuad"),
                  (0.8, dict(punch, body=-16), "inOutSine"), (1.1, rest, None)])
        reset(an)
        fx(an, "fxFront", [(0.5, 0.66, "impactHigh")])
    return r


def golem():
    def body(s):
        return [rrect((0.75 * s, 0), (1.7 * s, 1.6 * s), 0.3 * s, "skin"),
                rrect((1.05 * s, -0.2 * s), (0.7 * s, 0.9 * s), 0.15 * s, "back"),
                circle((0.95 * s, -0.35 * s), 0.22 * s, "rune", ow=0.08), rrect((0.2 * s, 0.3 * s), (0.35 * s, 0.5 * s),
                                                                               0.1 * s, "moss", ow=0)]

    def head(s):
        base = [rrect((0.45 * s, 0), (1.0 * s, 1.0 * s), 0.22 * s, "skin"), rrect((0.8 * s, 0.1 * s),
                                                                                  (0.25 * s, 0.9 * s), 0.08 * s, "back")]
        return {"head": base + [rrect((0.5 * s, -0.3 * s), (0.14 * s, 0.3 * s), 0.05 * s, "rune", ow=0.06)],
                "headHit": base + [capsule((0.42 * s, -0.42 * s), (0.6 * s, -0.2 * s), 0.05 * s, "eye", ow=0),
                                   capsule((0.42 * s, -0.2 * s), (0.6 * s, -0.42 * s), 0.05 * s, "eye", ow=0)]}

    def fist(s):
        return [rrect((0.1 * s, 0), (0.75 * s, 0.8 * s), 0.2 * s, "skin"), rrect((0.25 * s, -0.1 * s),
                                                                                 (0.3 * s, 0.4 * s), 0.1 * s, "back")]

    return giant("boss_golem", {"skin": "#9AA7BD", "back": "#6C7890", "rune": "#39E6FF", "moss": "#7ED957"}, body, head,
                 fist, "slam")


def brute():
    def body(s):
        return [capsule((0.3 * s, 0), (1.2 * s, 0), 0.85 * s, "skin"), circle((0.6 * s, -0.3 * s), 0.55 * s, "belly", ow=0),
                rrect((0.05 * s, 0), (0.5 * s, 1.7 * s), 0.15 * s, "cloth"),
                rrect((0.05 * s, 0), (0.14 * s, 1.75 * s), 0.05 * s, "gold")]

    def head(s):
        base = [circle((0.5 * s, 0), 0.6 * s, "skin"),
                poly([(0.85 * s, 0.2 * s), (1.35 * s, 0.05 * s), (1.0 * s, -0.05 * s)], "horn"),
                poly([(0.8 * s, -0.3 * s), (1.3 * s, -0.5 * s), (0.95 * s, -0.15 * s)], "horn"),
                poly([(0.15 * s, -0.45 * s), (0.42 * s, -0.55 * s), (0.28 * s, -0.4 * s)], "tooth", ow=0.05)]
        return {"head": base + [circle((0.62 * s, -0.35 * s), 0.1 * s, "eyeGlow", ow=0.06),
                                capsule((0.82 * s, -0.18 * s), (0.75 * s, -0.5 * s), 0.05 * s, "eye", ow=0)],
                "headHit": base + [capsule((0.52 * s, -0.46 * s), (0.72 * s, -0.24 * s), 0.05 * s, "eye", ow=0),
                                   capsule((0.52 * s, -0.24 * s), (0.72 * s, -0.46 * s), 0.05 * s, "eye", ow=0)]}

    def fist(s):
        return [circle((0.15 * s, 0), 0.38 * s, "skin"), rrect((-0.05 * s, 0), (0.22 * s, 0.8 * s), 0.06 * s, "gunmetal")]

    return giant("boss_brute", {"skin": "#E8574A", "back": "#B83E34", "belly": "#F7A089", "cloth": "#2B2B3A",
                                "gold": "#F5C542", "horn": "#F5E6C8", "eyeGlow": "#FFE14D", "gunmetal": "#3D4653"},
                 body, head, fist, "punch")


RAINBOW = ["#FF4D4D", "#FF9F1C", "#FFE14D", "#5EDC5E", "#4DA6FF", "#A66BFF"]


def rainbow_boss():
    s = 2.2

    def body(s):
        return [capsule((0.35 * s, 0), (1.1 * s, 0), 0.95 * s, "skin"), circle((0.55 * s, -0.35 * s), 0.6 * s, "belly", ow=0),
                circle((0.35 * s, 0.75 * s), 0.45 * s, "skin")]

    def head(s):
        mane = [circle((0.55 * s + 0.18 * s * i, 0.45 * s - 0.02 * s * i), 0.3 * s, c, ow=0.05)
                for i, c in enumerate(RAINBOW)]
        base = mane[::-1] + [circle((0.5 * s, 0), 0.6 * s, "skin"),
                             poly([(0.95 * s, -0.1 * s), (1.6 * s, -0.35 * s), (1.0 * s, -0.32 * s)], "gold"),
                             circle((0.3 * s, -0.45 * s), 0.1 * s, "cheek", ow=0)]
        return {"head": base + [circle((0.62 * s, -0.35 * s), 0.1 * s, "eye"),
                                crescent((0.25 * s, -0.3 * s), 0.05 * s, 0.2 * s, 200, 330, "mouth")],
                "headHit": base + [capsule((0.52 * s, -0.46 * s), (0.72 * s, -0.24 * s), 0.05 * s, "eye", ow=0),
                                   capsule((0.52 * s, -0.24 * s), (0.72 * s, -0.46 * s), 0.05 * s, "eye", ow=0)],
                "headSmug": base + [capsule((0.56 * s, -0.26 * s), (0.66 * s, -0.44 * s), 0.04 * s, "eye", ow=0),
                                    crescent((0.25 * s, -0.3 * s), 0.05 * s, 0.22 * s, 190, 340, "mouth")]}

    def fist(s):
        return [circle((0.12 * s, 0), 0.32 * s, "skin")]

    r = giant("boss_rainbow", {"skin": "#FFF0F7", "back": "#F5CFE3", "belly": "#FFFFFF", "gold": "#F5C542",
                               "cheek": "#FF9DB8"}, body, head, fist, "punch", s=s)
    # the fart: a rainbow pouring out behind, grown by its bone's scale
    r.bone("tail", "body", 1.0, x=0.2 * s, y=0.9 * s, rotation=90)
    r.slot("rainbow", "tail", "")
    r.slots.remove(r.slot_names["rainbow"])
    r.slots.insert(0, r.slot_names["rainbow"])
    bands = []
    for i, c in enumerate(RAINBOW):
        w = 0.22
        y = (i - 2.5) * w
        bands.append(poly([(0, y - w / 2), (5.0, y * 2.2 - w), (5.4, y * 2.2), (5.0, y * 2.2 + w), (0, y + w / 2)], c, ow=0))
    bands.append(circle((5.3, 0), 0.9, "white", ow=0.08))
    bands.append(circle((4.6, 0.9), 0.6, "white", ow=0.08))
    bands.append(circle((4.6, -0.9), 0.6, "white", ow=0.08))
    r.attach("rainbow", "rainbow", bands)
    rest = {"upperArmF": 15, "forearmF": 25, "upperArmB": -12, "forearmB": 20, "thighF": 8, "thighB": -8}
    an = attack(r, "fart", 1.6, [0.7], 6.0, "bossHit3")
    bend = dict(rest, body=-40, head=-20, upperArmF=60, upperArmB=80, thighF=40, thighB=30, shinF=-30, shinB=-20,
                **{"@body": (0.4, -0.3)})
    an.poses([(0, rest, "outQuad"), (0.4, bend, "outBack"), (0.7, dict(bend, body=-46, head=-10), "inOutSine"),
              (1.3, dict(bend, body=-42), "inOutSine"), (1.6, rest, None)])
    an.scale("tail", [(0, 0.05, 0.3), (0.55, 0.05, 0.3, "outBack"), (0.7, 1.0, 1.0, "inOutSine"), (1.2, 1.1, 1.1, "inQuad"),
                      (1.45, 0.05, 0.4)])
    an.show("rainbow", [(0, ""), (0.55, "rainbow"), (1.45, "")])
    reset(an, "headSmug")
    for n in ("idle", "hit", "attack"):
        r.anims[n].show("rainbow", [(0, "")])
    return r


def all_rigs():
    return [girl(), slime(), ogre(), spider(), golem(), brute(), rainbow_boss()]
