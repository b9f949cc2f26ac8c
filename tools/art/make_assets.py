#!/usr/bin/env python3
"""Writes the battle's rigs and animation catalogues under assets/.

    python3 tools/art/make_assets.py [assets dir]

The JSON it writes is the content the game loads; edit the art here and run it again."""
import os
import sys

import creatures
import hero
from rigkit import dump

IDLE_BY_TYPE = None


def ref(name, next_time=0.0):
    return {"anim": name, "timeToNextAnim": next_time}


def attack_record(anim, blows, rng, dur, clip):
    gaps = [round(b - a, 4) for a, b in zip([0.0] + blows[:-1], blows)]
    return {"anim": anim, "attackTime": gaps, "range": rng, "duration": dur, "attackAudio": clip}


LIST_NAMES = ["baseAttackAnimData", "swordAttackAnimData", "axeAttackAnimData", "scytherAttackAnimData",
              "hammerAttackAnimData", "bladeAttackAnimData", "gunAttackAnimData", "bigGunAttackAnimData",
              "machineGunAttackAnimData"]  # in weapon type order


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rigs = os.path.join(out, "rigs")
    os.makedirs(rigs, exist_ok=True)
    os.makedirs(os.path.join(out, "weapons"), exist_ok=True)

    h = hero.build_rig()
    dump(h.json(), os.path.join(rigs, "hero.json"))
    made = {}
    for r in creatures.all_rigs():
        dump(r.json(), os.path.join(rigs, r.name + ".json"))
        made[r.name] = r

    attacks = {"rig": "rigs/hero.json"}
    for t, name in enumerate(LIST_NAMES):
        attacks[name] = [attack_record(*a) for a in hero.ATTACKS[t]]
    dump(attacks, os.path.join(out, "attacks.json"))

    art = {"palette": hero.PALETTE, "weapons": []}
    for wid, skin, wtype, drawing, muzzle in hero.WEAPONS:
        art["weapons"].append({"weaponID": wid, "skin": skin, "sprite": "weapon_%02d" % wid,
                               "drawing": hero.sprite_of(drawing)})
    dump(art, os.path.join(out, "weapons", "art.json"))

    fart = creatures.ATTACKS["boss_rainbow"]["fart"]
    config = {
        "rig": "rigs/hero.json", "girlRig": "rigs/girl.json", "rainbowRig": "rigs/boss_rainbow.json",
        "allWeaponSkinsStr": [w[1] for w in hero.WEAPONS],
        "baseIdleAnim": ref("idle"), "swordIdleAnim": ref("idle_sword"), "scytherIdleAnim": ref("idle_scythe"),
        "gunIdleAnim": ref("idle_gun"), "bigGunIdleAnim": ref("idle_bigGun"), "baseRunAnim": ref("run"),
        "bigGunRunAnim": ref("run_bigGun"), "machineGunRunAnim": ref("run_machineGun"),
        "baseJumpDownAnim": ref("jump_down", 0.5), "baseJumpUpAnim": ref("jump_up"),
        "machineGunJumpDownAnim": ref("jump_down_machineGun", 0.5), "machineGunJumpUpAnim": ref("jump_up_machineGun"),
        "danceAnim": ref("dance"), "danceClubAnim": ref("dance_club"), "danceWinAnim": ref("dance_win"),
        "getHitAnim": ref("hit"), "changeAnim": ref("change"), "cryAnim": ref("cry"),
        "girlIdle": ref("idle"), "girlDance": ref("dance"), "girlDrag": ref("drag"), "girlHelp": ref("help"),
        "rainbowFartAnimData": attack_record("fart", *fart),
    }
    dump(config, os.path.join(out, "anim_config.json"))

    def actor(name, rig, ragdoll="body"):
        a = creatures.ATTACKS[rig]["attack" if "attack" in creatures.ATTACKS[rig] else "kick"]
        return {"name": name, "rig": "rigs/%s.json" % rig, "idleAnim": ref("idle"),
                "getHitAnim": ref("hit" if "hit" in made[rig].anims else "idle"),
                "attackAnimData": attack_record("attack" if "attack" in made[rig].anims else "kick", *a),
                "ragdollBone": ragdoll}

    actors = {"monsters": [actor("slime", "monster_slime"), actor("ogre", "monster_ogre"),
                           actor("spider", "monster_spider")],
              "bosses": [actor("golem", "boss_golem"), actor("brute", "boss_brute")],
              "rainbowBoss": actor("rainbow", "boss_rainbow"),
              "girl": actor("girl", "girl")}
    dump(actors, os.path.join(out, "actors.json"))


if __name__ == "__main__":
    main()
