"""Small kit for authoring rigs as code: primitives, bones, slots, skins and
pose-keyed animations, written out in the engine's rig JSON format."""
import json
import math

OW = 0.06  # outline width of every shape, in rig units


def _prim(kind, fill, ow, outline="line", **kw):
    d = {"type": kind}
    d.update(kw)
    d["fill"] = fill
    if ow:
        d["outline"] = outline
        d["outlineWidth"] = ow
    return d


def circle(c, r, fill, ow=OW, outline="line"):
    return _prim("circle", fill, ow, outline, center=[round(c[0], 3), round(c[1], 3)], radius=round(r, 3))


def capsule(a, b, r, fill, ow=OW, outline="line"):
    return _prim("capsule", fill, ow, outline, **{"from": [round(a[0], 3), round(a[1], 3)],
                                                   "to": [round(b[0], 3), round(b[1], 3)], "radius": round(r, 3)})


def rrect(c, size, corner, fill, rot=0, ow=OW, outline="line"):
    kw = {"center": [round(c[0], 3), round(c[1], 3)], "size": [round(size[0], 3), round(size[1], 3)],
          "corner": round(corner, 3)}
    if rot:
        kw["rotation"] = round(rot, 2)
    return _prim("roundRect", fill, ow, outline, **kw)


def poly(points, fill, ow=OW, outline="line"):
    return _prim("polygon", fill, ow, outline, points=[[round(x, 3), round(y, 3)] for x, y in points])


def crescent(center, r_in, r_out, a0, a1, fill, n=14, ow=0):
    """A tapered arc from angle a0 to a1 (degrees): the shape of a swing."""
    cx, cy = center
    outer, inner = [], []
    for i in range(n + 1):
        t = i / n
        a = math.radians(a0 + (a1 - a0) * t)
        r = r_out - (r_out - r_in) * math.sin(math.pi * t)
        outer.append((cx + r_out * math.cos(a), cy + r_out * math.sin(a)))
        inner.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(outer + inner[::-1][1:-1], fill, ow)


def star(center, r_out, r_in, points, fill, rot=0, ow=OW):
    pts = []
    for i in range(points * 2):
        a = math.radians(rot + 90 + i * 180 / points)
        r = r_out if i % 2 == 0 else r_in
        pts.append((center[0] + r * math.cos(a), center[1] + r * math.sin(a)))
    return poly(pts, fill, ow)


def transform(prims, angle=0.0, scale=1.0, offset=(0.0, 0.0)):
    """Rotates (degrees), scales and moves a list of primitives."""
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def p(v):
        x, y = v[0] * scale, v[1] * scale
        return [round(ca * x - sa * y + offset[0], 3), round(sa * x + ca * y + offset[1], 3)]

    out = []
    for q in prims:
        q = dict(q)
        for key in ("center", "from", "to"):
            if key in q:
                q[key] = p(q[key])
        if "points" in q:
            q["points"] = [p(v) for v in q["points"]]
        for key in ("radius", "corner"):
            if key in q:
                q[key] = round(q[key] * scale, 3)
        if "size" in q:
            q["size"] = [round(q["size"][0] * scale, 3), round(q["size"][1] * scale, 3)]
        if q["type"] == "roundRect":
            q["rotation"] = round(q.get("rotation", 0) + angle, 2)
        out.append(q)
    return out


def bounds(prims):
    xs, ys = [], []
    for q in prims:
        pad = q.get("radius", 0)
        pts = [q[k] for k in ("center", "from", "to") if k in q] + q.get("points", [])
        if q["type"] == "roundRect":
            w, h = q["size"]
            r = math.hypot(w, h) / 2
            pts = [[q["center"][0] + sx * r, q["center"][1] + sy * r] for sx in (-1, 1) for sy in (-1, 1)]
        for x, y in pts:
            xs += [x - pad, x + pad]
            ys += [y - pad, y + pad]
    return min(xs), min(ys), max(xs), max(ys)


def spans(keys):
    """(start, end, name) spans to attachment keys; where spans overlap the later start shows."""
    times = sorted({0.0} | {k[0] for k in keys} | {k[1] for k in keys})
    out, last = [], None
    for t in times:
        live = [k for k in keys if k[0] <= t < k[1]]
        name = max(live, key=lambda k: k[0])[2] if live else ""
        if name != last:
            out.append((t, name))
            last = name
    return out


def wrap(a):
    while a > 180:
        a -= 360
    while a <= -180:
        a += 360
    return a


class Anim:
    """Keys are (time, value..., ease); ease may be left out (linear)."""

    def __init__(self, rig, name, duration):
        self.rig, self.name, self.duration = rig, name, duration
        self.bones, self.slots, self.events = {}, {}, []

    def _keys(self, bone, kind, keys, fields):
        assert bone in self.rig.bone_names, (self.name, bone)
        out = []
        for k in keys:
            d = {"time": round(k[0], 4)}
            for f, v in zip(fields, k[1:1 + len(fields)]):
                d[f] = round(v, 3)
            if len(k) > 1 + len(fields) and k[1 + len(fields)]:
                d["ease"] = k[1 + len(fields)]
            out.append(d)
        self.bones.setdefault(bone, {})[kind] = out
        return self

    def rot(self, bone, keys):
        return self._keys(bone, "rotate", keys, ["angle"])

    def move(self, bone, keys):
        return self._keys(bone, "translate", keys, ["x", "y"])

    def scale(self, bone, keys):
        return self._keys(bone, "scale", keys, ["x", "y"])

    def show(self, slot, keys):
        assert slot in self.rig.slot_names, (self.name, slot)
        self.slots[slot] = {"attachment": [{"time": round(t, 4), "name": n} for t, n in keys]}
        return self

    def event(self, t, name):
        self.events.append({"time": round(t, 4), "name": name})
        return self

    def hit(self, *times):
        for t in times:
            self.event(t, "hit")
        return self

    def poses(self, seq):
        """seq: (time, pose, ease). A pose maps bone -> angle, "@bone" -> (x, y) translation,
        "%bone" -> (sx, sy) scale; bones a pose leaves out sit at 0 (or 1 for scale)."""
        seq = [(t, self.rig.resolve(p), e) for t, p, e in seq]
        names = []
        for _, p, _ in seq:
            for k in p:
                if k not in names and not k.startswith("!"):
                    names.append(k)
        for k in names:
            if k.startswith("@"):
                self.move(k[1:], [(t, *p.get(k, (0, 0)), e) for t, p, e in seq])
            elif k.startswith("%"):
                self.scale(k[1:], [(t, *p.get(k, (1, 1)), e) for t, p, e in seq])
            else:
                # unwrap so that consecutive keys take the short way round
                keys, prev = [], None
                for t, p, e in seq:
                    a = p.get(k, 0.0)
                    if prev is not None and not p.get("!" + k):
                        a = prev + wrap(a - prev)
                    keys.append((t, a, e))
                    prev = a
                self.rot(k, keys)
        return self

    def json(self):
        d = {"duration": round(self.duration, 4)}
        if self.bones:
            d["bones"] = self.bones
        if self.slots:
            d["slots"] = self.slots
        if self.events:
            d["events"] = sorted(self.events, key=lambda e: e["time"])
        return d


class Rig:
    def __init__(self, name, palette):
        self.name, self.palette = name, dict(palette)
        self.bones, self.slots, self.skins, self.anims = [], [], {"default": {}}, {}
        self.bone_names, self.slot_names = {}, {}
        self.resolvers = []

    def bone(self, name, parent=None, length=0, x=0, y=0, rotation=0, scaleX=1, scaleY=1):
        b = {"name": name}
        if parent:
            assert parent in self.bone_names
            b["parent"] = parent
        for k, v, dflt in (("length", length, 0), ("x", x, 0), ("y", y, 0), ("rotation", rotation, 0),
                           ("scaleX", scaleX, 1), ("scaleY", scaleY, 1)):
            if v != dflt:
                b[k] = round(v, 3)
        self.bone_names[name] = b
        self.bones.append(b)

    def slot(self, name, bone, attachment=""):
        assert bone in self.bone_names
        s = {"name": name, "bone": bone}
        if attachment:
            s["attachment"] = attachment
        self.slot_names[name] = s
        self.slots.append(s)

    def attach(self, slot, name, prims, skin="default"):
        assert slot in self.slot_names, slot
        self.skins.setdefault(skin, {}).setdefault(slot, {})[name] = prims

    def skin(self, name):
        self.skins.setdefault(name, {})

    def anim(self, name, duration):
        a = Anim(self, name, duration)
        self.anims[name] = a
        return a

    def resolve(self, pose):
        p = dict(pose)
        for fn in self.resolvers:
            p = fn(p)
        return p

    def json(self):
        return {"name": self.name, "palette": self.palette, "bones": self.bones, "slots": self.slots,
                "skins": self.skins, "animations": {n: a.json() for n, a in self.anims.items()}}


def two_bone(hip, target, l1, l2, bend=1):
    """World angles (degrees) of a two-bone limb from hip reaching target; bend=1 puts the knee
    counter-clockwise of the hip-target line."""
    dx, dy = target[0] - hip[0], target[1] - hip[1]
    d = max(0.05, min(math.hypot(dx, dy), l1 + l2 - 1e-3))
    phi = math.degrees(math.atan2(dy, dx))
    a = math.degrees(math.acos(max(-1, min(1, (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d)))))
    upper = phi + bend * a
    kx = hip[0] + l1 * math.cos(math.radians(upper))
    ky = hip[1] + l1 * math.sin(math.radians(upper))
    lower = math.degrees(math.atan2(target[1] - ky, target[0] - kx))
    return upper, lower


def dump(obj, path):
    """Indented JSON with short leaves kept on one line."""

    def enc(o, ind):
        flat = json.dumps(o, separators=(", ", ": "))
        if len(flat) + ind <= 118 or not isinstance(o, (dict, list)):
            return flat
        pad = " " * (ind + 2)
        if isinstance(o, dict):
            items = [pad + json.dumps(k) + ": " + enc(v, ind + 2) for k, v in o.items()]
            return "{\n" + ",\n".join(items) + "\n" + " " * ind + "}"
        items = [pad + enc(v, ind + 2) for v in o]
        return "[\n" + ",\n".join(items) + "\n" + " " * ind + "]"

    with open(path, "w") as f:
        f.write(enc(obj, 0) + "\n")
