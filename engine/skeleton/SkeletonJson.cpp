/*
 * Turns rig JSON into SkeletonData and caches the results by file. Parser walks the document in
 * dependency order, resolving names to indexes, and throws a JsonError at the first problem;
 * ParseSkeletonData turns that into null plus a message. LoadSkeletonData puts a mutex-guarded
 * cache in front of the file reader, where a shared future lets several threads wait for one
 * parse. The preload functions fill that cache from several threads and return when all their
 * files are done.
 */
#include "engine/skeleton/SkeletonJson.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

namespace tb {
namespace {

using nlohmann::json;

// Thrown only inside this file and caught by ParseSkeletonData.
struct JsonError {
  // JSON pointer to the offending value; empty means the document root.
  std::string pointer;
  std::string reason;
};

// Makes a key usable inside a JSON pointer, where "/" separates steps and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c". One pass over the input means that the added "~" is not escaped
// again.
std::string Escape(std::string_view key) {
  std::string s;
  for (char ch : key) {
    if (ch == '~')
      s += "~0";
    else if (ch == '/')
      s += "~1";
    else
      s += ch;
  }
  return s;
}
std::string At(const std::string& base, std::string_view key) { return base + "/" + Escape(key); }
std::string At(const std::string& base, size_t i) { return base + "/" + std::to_string(i); }

// Being noreturn, this lets value-returning functions such as ParseColor end in a Fail without a
// return after it.
[[noreturn]] void Fail(const std::string& ptr, std::string reason) { throw JsonError{ptr, std::move(reason)}; }

// Rejects fields outside the list, so a misspelt optional field is reported instead of silently
// taking its default. Missing fields are not noticed here; callers check the required ones
// themselves.
void ExpectObject(const json& j, const std::string& ptr, std::initializer_list<std::string_view> allowed) {
  if (!j.is_object()) Fail(ptr, "expected an object");
  for (const auto& [key, value] : j.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) Fail(At(ptr, key), "unknown field");
  }
}

const json& ExpectArray(const json& j, const std::string& ptr) {
  if (!j.is_array()) Fail(ptr, "expected an array");
  return j;
}

// The fallback covers an absent field only. A field that is present with another type, null
// included, is an error.
float Number(const json& obj, const std::string& ptr, std::string_view key, float fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_number()) Fail(At(ptr, key), "expected a number");
  return it->get<float>();
}

float RequiredNumber(const json& obj, const std::string& ptr, std::string_view key) {
  if (!obj.contains(key)) Fail(At(ptr, key), "required");
  // The fallback of 0 is never used, since the field is known to exist here.
  return Number(obj, ptr, key, 0);
}

std::string Text(const json& obj, const std::string& ptr, std::string_view key, std::string fallback = {}) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_string()) Fail(At(ptr, key), "expected a string");
  return it->get<std::string>();
}

// Used where an empty string could not serve as a name. Text alone accepts an empty value, which
// is how a slot's attachment can be left blank.
std::string RequiredName(const json& obj, const std::string& ptr, std::string_view key) {
  if (!obj.contains(key)) Fail(At(ptr, key), "required");
  std::string s = Text(obj, ptr, key);
  if (s.empty()) Fail(At(ptr, key), "must not be empty");
  return s;
}

Vec2 Point(const json& j, const std::string& ptr) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) Fail(ptr, "expected [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

Vec2 PointField(const json& obj, const std::string& ptr, std::string_view key, Vec2 fallback) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : Point(*it, At(ptr, key));
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

class Parser {
 public:
  // The order matters: colours are looked up in the palette, slots name bones, skins name slots,
  // and animations name both bones and slots. Moving a section ahead of one it refers to would
  // make its lookups fail.
  std::shared_ptr<SkeletonData> Run(const json& root) {
    auto data = std::make_shared<SkeletonData>();
    d_ = data.get();
    ExpectObject(root, "", {"name", "palette", "bones", "slots", "skins", "animations"});
    d_->name = Text(root, "", "name");
    if (auto it = root.find("palette"); it != root.end()) Palette(*it, "/palette");
    // Checked before the subscript below, because operator[] on a const json object must not be
    // given a missing key.
    if (!root.contains("bones")) Fail("/bones", "required");
    Bones(root["bones"], "/bones");
    if (auto it = root.find("slots"); it != root.end()) Slots(*it, "/slots");
    // Added even when the file has no skins, so defaultSkin() has an element to return. It must
    // come after Slots, as EmptySkin takes its size from the slot list.
    d_->skins.push_back(EmptySkin("default"));
    if (auto it = root.find("skins"); it != root.end()) Skins(*it, "/skins");
    if (auto it = root.find("animations"); it != root.end()) Animations(*it, "/animations");
    return data;
  }

 private:
  void Palette(const json& j, const std::string& ptr) {
    if (!j.is_object()) Fail(ptr, "expected an object");
    for (const auto& [name, value] : j.items()) {
      if (!value.is_string()) Fail(At(ptr, name), "expected a colour");
      // Palette entries must be hex colours: passing false here stops one entry from naming
      // another.
      const Color c = ParseColor(value.get<std::string>(), At(ptr, name), false);
      // Indexes are stored as int16_t. The check runs before the push, so the highest index handed
      // out is 32766.
      if (d_->palette.size() >= 32767) Fail(At(ptr, name), "too many colours");
      palette_[name] = static_cast<int16_t>(d_->palette.size());
      d_->palette.push_back({name, c});
    }
  }

  // Reads a hex colour or, where allowed, a palette name. The index is written only when a name
  // matched, so a hex colour leaves the caller's -1 in place and Recolored will pass it by.
  Color ParseColor(const std::string& s, const std::string& ptr, bool allowPalette, int16_t* paletteIndex = nullptr) {
    // Hex is tried first, so a palette name made of "#" and six or eight more characters can't be
    // reached by reference.
    if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
      uint32_t v = 0;
      for (size_t i = 1; i < s.size(); ++i) {
        const int h = HexDigit(s[i]);
        if (h < 0) Fail(ptr, "bad colour \"" + s + "\"");
        // Each digit shifts the earlier ones up four bits, so "#FF8000" ends as 0xFF8000. Eight
        // digits exactly fill the 32 bits.
        v = (v << 4) | static_cast<uint32_t>(h);
      }
      if (s.size() == 7) return Color::Hex(v);
      // With eight digits the lowest byte is alpha: "#FF000080" gives colour 0xFF0000 and alpha
      // 128 / 255, about 0.5.
      return Color::Hex(v >> 8, (v & 0xFF) / 255.0f);
    }
    if (allowPalette) {
      if (auto it = palette_.find(s); it != palette_.end()) {
        if (paletteIndex) *paletteIndex = it->second;
        return d_->palette[it->second].color;
      }
    }
    Fail(ptr, "bad colour \"" + s + "\" (expected #RRGGBB, #RRGGBBAA or a palette name)");
  }

  Color ColorField(const json& obj, const std::string& ptr, std::string_view key, Color fallback,
                   int16_t* paletteIndex) {
    auto it = obj.find(key);
    // A defaulted colour has no palette index either, so a recolour does not touch it.
    if (it == obj.end()) return fallback;
    if (!it->is_string()) Fail(At(ptr, key), "expected a colour");
    return ParseColor(it->get<std::string>(), At(ptr, key), true, paletteIndex);
  }

  void Bones(const json& j, const std::string& ptr) {
    ExpectArray(j, ptr);
    if (j.empty()) Fail(ptr, "a rig needs at least one bone");
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string p = At(ptr, i);
      const json& b = j[i];
      ExpectObject(b, p, {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"});
      BoneData bone;
      bone.name = RequiredName(b, p, "name");
      // Names must be unique because slots, skins and animations find their targets by name, and
      // FindBone would return just the first of two.
      if (d_->FindBone(bone.name) >= 0) Fail(At(p, "name"), "duplicate bone \"" + bone.name + "\"");
      if (b.contains("parent")) {
        const std::string parent = Text(b, p, "parent");
        // Only bones already pushed can be found, so a bone naming itself or a later one fails.
        // This guarantees that a parent's index is lower than its child's. A bone without the
        // field keeps -1 and is a root.
        bone.parent = d_->FindBone(parent);
        if (bone.parent < 0) Fail(At(p, "parent"), "unknown bone \"" + parent + "\" (parents come first)");
      }
      bone.length = Number(b, p, "length", 0);
      if (bone.length < 0) Fail(At(p, "length"), "must not be negative");
      bone.x = Number(b, p, "x", 0);
      bone.y = Number(b, p, "y", 0);
      bone.rotation = Number(b, p, "rotation", 0);
      bone.scaleX = Number(b, p, "scaleX", 1);
      bone.scaleY = Number(b, p, "scaleY", 1);
      d_->bones.push_back(std::move(bone));
    }
  }

  void Slots(const json& j, const std::string& ptr) {
    ExpectArray(j, ptr);
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string p = At(ptr, i);
      const json& s = j[i];
      ExpectObject(s, p, {"name", "bone", "attachment", "color"});
      SlotData slot;
      slot.name = RequiredName(s, p, "name");
      if (d_->FindSlot(slot.name) >= 0) Fail(At(p, "name"), "duplicate slot \"" + slot.name + "\"");
      const std::string bone = RequiredName(s, p, "bone");
      slot.bone = d_->FindBone(bone);
      if (slot.bone < 0) Fail(At(p, "bone"), "unknown bone \"" + bone + "\"");
      // Not checked against the skins, which are parsed later; an unknown name is accepted here.
      slot.attachment = Text(s, p, "attachment");
      slot.color = ColorField(s, p, "color", Color::White(), &slot.colorPalette);
      d_->slots.push_back(std::move(slot));
    }
  }

  Skin EmptySkin(std::string name) const {
    Skin s;
    s.name = std::move(name);
    // One map per slot, empty ones included, so any index from FindSlot is valid in every skin.
    s.slots.resize(d_->slots.size());
    return s;
  }

  void Skins(const json& j, const std::string& ptr) {
    if (!j.is_object()) Fail(ptr, "expected an object");
    for (const auto& [skinName, skinJson] : j.items()) {
      const std::string sp = At(ptr, skinName);
      if (!skinJson.is_object()) Fail(sp, "expected an object");
      // "default" fills the skin Run has already added, keeping it at index 0, and other names are
      // appended. The append may move the vector's elements, so this pointer must not be kept
      // beyond the current pass of the loop.
      Skin* skin = skinName == "default" ? &d_->skins.front() : &d_->skins.emplace_back(EmptySkin(skinName));
      for (const auto& [slotName, slotJson] : skinJson.items()) {
        const std::string slotPtr = At(sp, slotName);
        const int slot = d_->FindSlot(slotName);
        if (slot < 0) Fail(slotPtr, "unknown slot \"" + slotName + "\"");
        if (!slotJson.is_object()) Fail(slotPtr, "expected an object");
        for (const auto& [attName, attJson] : slotJson.items()) {
          Attachment att;
          att.name = attName;
          const std::string ap = At(slotPtr, attName);
          ExpectArray(attJson, ap);
          for (size_t i = 0; i < attJson.size(); ++i) att.primitives.push_back(ParsePrimitive(attJson[i], At(ap, i)));
          skin->slots[slot].emplace(attName, std::move(att));
        }
      }
    }
  }

  // The field list is shared by all types. A field the chosen type has no use for, such as
  // "radius" on a polygon, passes the check and is then not read.
  Primitive ParsePrimitive(const json& j, const std::string& p) {
    ExpectObject(j, p,
                 {"type", "center", "radius", "from", "to", "size", "corner", "rotation", "points", "fill", "outline",
                  "outlineWidth"});
    Primitive prim;
    const std::string type = RequiredName(j, p, "type");
    prim.center = PointField(j, p, "center", {});
    prim.fill = ColorField(j, p, "fill", Color::White(), &prim.fillPalette);
    prim.outline = ColorField(j, p, "outline", Color::Black(), &prim.outlinePalette);
    prim.outlineWidth = Number(j, p, "outlineWidth", 0);
    if (prim.outlineWidth < 0) Fail(At(p, "outlineWidth"), "must not be negative");
    // For sizes that must exist and be above zero; a missing value and a value of 0 give different
    // messages.
    auto positive = [&](std::string_view key) {
      const float v = RequiredNumber(j, p, key);
      if (v <= 0) Fail(At(p, key), "must be positive");
      return v;
    };
    if (type == "circle") {
      prim.shape = Primitive::Shape::Circle;
      prim.radius = positive("radius");
    } else if (type == "capsule") {
      prim.shape = Primitive::Shape::Capsule;
      // Asked for explicitly, since PointField would quietly put a missing end at the fallback
      // point.
      if (!j.contains("from")) Fail(At(p, "from"), "required");
      if (!j.contains("to")) Fail(At(p, "to"), "required");
      prim.from = PointField(j, p, "from", {});
      prim.to = PointField(j, p, "to", {});
      prim.radius = positive("radius");
    } else if (type == "roundRect") {
      prim.shape = Primitive::Shape::RoundedRect;
      if (!j.contains("size")) Fail(At(p, "size"), "required");
      prim.size = PointField(j, p, "size", {});
      if (prim.size.x <= 0 || prim.size.y <= 0) Fail(At(p, "size"), "must be positive");
      // A corner can't exceed half the shorter side: size [4, 2] with corner 3 gives 1. Negative
      // corners become 0. The size check above must come first, because std::clamp needs its upper
      // bound to be no lower than its lower one.
      prim.cornerRadius = std::clamp(Number(j, p, "corner", 0), 0.0f, std::min(prim.size.x, prim.size.y) * 0.5f);
      prim.rotation = Number(j, p, "rotation", 0);
    } else if (type == "polygon") {
      prim.shape = Primitive::Shape::Polygon;
      if (!j.contains("points")) Fail(At(p, "points"), "required");
      const json& pts = ExpectArray(j["points"], At(p, "points"));
      if (pts.size() < 3) Fail(At(p, "points"), "a polygon needs at least 3 points");
      for (size_t i = 0; i < pts.size(); ++i) prim.points.push_back(Point(pts[i], At(At(p, "points"), i)));
    } else {
      Fail(At(p, "type"), "unknown primitive \"" + type + "\" (circle, capsule, roundRect, polygon)");
    }
    return prim;
  }

  static KeyEase ParseEase(const std::string& s, const std::string& ptr) {
    // Built once, on first use, and shared by all parsers. Names are matched exactly, case
    // included.
    static const std::map<std::string, KeyEase, std::less<>> kEases = {
        {"linear", KeyEase::Linear},   {"stepped", KeyEase::Stepped},     {"inSine", KeyEase::InSine},
        {"outSine", KeyEase::OutSine}, {"inOutSine", KeyEase::InOutSine}, {"inQuad", KeyEase::InQuad},
        {"outQuad", KeyEase::OutQuad}, {"inOutQuad", KeyEase::InOutQuad}, {"inBack", KeyEase::InBack},
        {"outBack", KeyEase::OutBack}};
    auto it = kEases.find(s);
    if (it == kEases.end()) Fail(ptr, "unknown ease \"" + s + "\"");
    return it->second;
  }

  // Checks time and order of one key; returns its time.
  float KeyTime(const json& k, const std::string& p, float previous, bool first) {
    const float t = RequiredNumber(k, p, "time");
    if (t < 0) Fail(At(p, "time"), "must not be negative");
    // Equal times are allowed, so two keys may share a moment. The first key has nothing before it
    // to compare with.
    if (!first && t < previous) Fail(At(p, "time"), "keys must be in time order");
    return t;
  }

  // Collects the animations in a local vector and publishes it as const at the end, so recoloured
  // copies can share it. Every key time met on the way feeds the duration.
  void Animations(const json& j, const std::string& ptr) {
    if (!j.is_object()) Fail(ptr, "expected an object");
    std::vector<Animation> all;
    for (const auto& [animName, a] : j.items()) {
      const std::string p = At(ptr, animName);
      ExpectObject(a, p, {"duration", "bones", "slots", "events"});
      Animation anim;
      anim.name = animName;
      // Latest key time over bones, slots and events together.
      float last = 0;
      if (auto it = a.find("bones"); it != a.end()) {
        const std::string bp = At(p, "bones");
        if (!it->is_object()) Fail(bp, "expected an object");
        for (const auto& [boneName, tl] : it->items()) {
          const std::string tp = At(bp, boneName);
          const int bone = d_->FindBone(boneName);
          if (bone < 0) Fail(tp, "unknown bone \"" + boneName + "\"");
          ExpectObject(tl, tp, {"rotate", "translate", "scale"});
          for (const auto& [kindName, keys] : tl.items()) {
            BoneTimeline t;
            t.bone = bone;
            // ExpectObject has let through just three names, so whatever is neither rotate nor
            // translate is scale.
            t.kind = kindName == "rotate"      ? BoneTimeline::Kind::Rotate
                     : kindName == "translate" ? BoneTimeline::Kind::Translate
                                               : BoneTimeline::Kind::Scale;
            const std::string kp = At(tp, kindName);
            ExpectArray(keys, kp);
            if (keys.empty()) Fail(kp, "a timeline needs at least one key");
            for (size_t i = 0; i < keys.size(); ++i) {
              const std::string ip = At(kp, i);
              const json& k = keys[i];
              BoneKey key;
              if (t.kind == BoneTimeline::Kind::Rotate) {
                ExpectObject(k, ip, {"time", "angle", "ease"});
                key.x = Number(k, ip, "angle", 0);
              } else {
                ExpectObject(k, ip, {"time", "x", "y", "ease"});
                // A left-out axis takes the value that changes nothing: 1 for scale, which
                // multiplies, and 0 for translation, which adds. A scale key with only "x": 2
                // therefore becomes (2, 1).
                const float def = t.kind == BoneTimeline::Kind::Scale ? 1.0f : 0.0f;
                key.x = Number(k, ip, "x", def);
                key.y = Number(k, ip, "y", def);
              }
              // Compares with the key pushed last, so it has to run before this key is pushed.
              key.time = KeyTime(k, ip, t.keys.empty() ? 0 : t.keys.back().time, t.keys.empty());
              if (k.contains("ease")) key.ease = ParseEase(Text(k, ip, "ease"), At(ip, "ease"));
              last = std::max(last, key.time);
              t.keys.push_back(key);
            }
            anim.bones.push_back(std::move(t));
          }
        }
      }
      if (auto it = a.find("slots"); it != a.end()) {
        const std::string sp = At(p, "slots");
        if (!it->is_object()) Fail(sp, "expected an object");
        for (const auto& [slotName, tl] : it->items()) {
          const std::string tp = At(sp, slotName);
          const int slot = d_->FindSlot(slotName);
          if (slot < 0) Fail(tp, "unknown slot \"" + slotName + "\"");
          ExpectObject(tl, tp, {"attachment"});
          AttachmentTimeline t;
          t.slot = slot;
          const std::string kp = At(tp, "attachment");
          const json& keys = ExpectArray(tl["attachment"], kp);
          if (keys.empty()) Fail(kp, "a timeline needs at least one key");
          for (size_t i = 0; i < keys.size(); ++i) {
            const std::string ip = At(kp, i);
            ExpectObject(keys[i], ip, {"time", "name"});
            AttachmentKey key;
            key.time = KeyTime(keys[i], ip, t.keys.empty() ? 0 : t.keys.back().time, t.keys.empty());
            // The name must be written even when blank, so that hiding a slot is a deliberate
            // choice and not a forgotten field.
            if (!keys[i].contains("name")) Fail(At(ip, "name"), "required (empty hides the slot)");
            key.name = Text(keys[i], ip, "name");
            last = std::max(last, key.time);
            t.keys.push_back(std::move(key));
          }
          anim.attachments.push_back(std::move(t));
        }
      }
      if (auto it = a.find("events"); it != a.end()) {
        const std::string ep = At(p, "events");
        ExpectArray(*it, ep);
        for (size_t i = 0; i < it->size(); ++i) {
          const std::string ip = At(ep, i);
          ExpectObject((*it)[i], ip, {"time", "name"});
          EventKey e;
          e.time = KeyTime((*it)[i], ip, anim.events.empty() ? 0 : anim.events.back().time, anim.events.empty());
          e.name = RequiredName((*it)[i], ip, "name");
          last = std::max(last, e.time);
          anim.events.push_back(std::move(e));
        }
      }
      // With the last key at 0.8, a missing duration becomes 0.8, 1.0 leaves a hold at the end,
      // and 0.6 is rejected because keys would lie past the end. An animation without keys or
      // duration lasts 0.
      anim.duration = Number(a, p, "duration", last);
      if (anim.duration < last) Fail(At(p, "duration"), "shorter than the last key");
      all.push_back(std::move(anim));
    }
    d_->animations = std::make_shared<const std::vector<Animation>>(std::move(all));
  }

  // Borrowed from the shared_ptr inside Run, and meaningful only while Run is working.
  SkeletonData* d_ = nullptr;
  std::map<std::string, int16_t, std::less<>> palette_;  // name -> index in d_->palette
};

}  // namespace

// Returns null on failure and fills error if one was given; on success error is left untouched.
// The message starts with the place, as in "/bones/2/name: required", or "/" for the root.
std::shared_ptr<const SkeletonData> ParseSkeletonData(const json& j, std::string* error) {
  try {
    // A new Parser per call, so palette names do not carry over from one rig to the next.
    return Parser().Run(j);
  } catch (const JsonError& e) {
    if (error) *error = (e.pointer.empty() ? "/" : e.pointer) + ": " + e.reason;
  } catch (const json::exception& e) {
    if (error) *error = std::string("/: ") + e.what();
  }
  return nullptr;
}

namespace {
// Rigs are immutable once parsed; every battle (and every replay) asks for the same files.
// A parse under way is shared: a caller asking for a file a preloading worker is reading
// waits for that parse instead of starting its own.
struct Loaded {
  // Null when the load failed; error then says why.
  std::shared_ptr<const SkeletonData> data;
  std::string error;
};
// One file's entry. Time and size together tell whether the file on disk is still the one that was
// read.
struct CachedRig {
  std::filesystem::file_time_type mtime;
  uintmax_t size = 0;
  // May still be pending. Each caller takes its own copy, so replacing or erasing the entry does
  // not disturb those already waiting.
  std::shared_future<Loaded> result;
};
// Guards the map and is held just for lookups and changes, never during a parse, so different
// files can load side by side.
std::mutex rigCacheMutex;
std::map<std::string, CachedRig>& RigCache() {
  static std::map<std::string, CachedRig> cache;
  return cache;
}
}  // namespace

// Returns the cached rig while the file's time and size are unchanged, and otherwise reads it
// again. Keys are normalised as text only: a relative and an absolute path to the same file get
// separate entries.
std::shared_ptr<const SkeletonData> LoadSkeletonData(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(path, ec);
  // Skipped after a failed time query, as a successful second call would clear ec and hide the
  // failure.
  const uintmax_t size = ec ? 0 : std::filesystem::file_size(path, ec);
  // A file that can't be queried bypasses the cache; the plain reader then supplies the error
  // text.
  if (ec) return LoadSkeletonDataUncached(path, error);
  // "a//rigs/./x.json" and "a/rigs/x.json" are one file.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  std::promise<Loaded> promise;
  std::shared_future<Loaded> result;
  {
    std::lock_guard<std::mutex> lock(rigCacheMutex);
    auto it = RigCache().find(key);
    // A match may be a parse still in progress, in which case the future is waited on below,
    // outside the lock.
    if (it != RigCache().end() && it->second.mtime == mtime && it->second.size == size) {
      result = it->second.result;
    } else {
      // Publishes the future before parsing starts, so later callers find it and wait. This also
      // replaces the entry of a file that has changed since.
      RigCache()[key] = {mtime, size, promise.get_future().share()};
    }
  }
  // No future was copied, so this caller made the entry and owes the promise a value.
  if (!result.valid()) {
    Loaded loaded;
    loaded.data = LoadSkeletonDataUncached(path, &loaded.error);
    if (!loaded.data) {
      // Failures are not kept: the next ask reads the file again.
      std::lock_guard<std::mutex> lock(rigCacheMutex);
      // Erased before the promise is fulfilled, so a waiter that sees the failure and asks again
      // does not find this result. Callers already waiting still receive it.
      RigCache().erase(key);
    }
    promise.set_value(loaded);
    if (!loaded.data && error) *error = loaded.error;
    return loaded.data;
  }
  // Blocks until the owner has set the value. The reference stays valid because result keeps the
  // shared state alive.
  const Loaded& loaded = result.get();
  if (!loaded.data && error) *error = loaded.error;
  return loaded.data;
}

// Loads the files on several threads and returns when all are done. Results stay in the cache;
// errors are dropped here and show up again when a file is asked for later.
void PreloadSkeletonData(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add hands each index to one thread, so no path is taken twice. With 3 paths the
    // threads get 0, 1 and 2, and each stops at its first number of 3 or more.
    for (size_t i; (i = next.fetch_add(1)) < paths.size();) LoadSkeletonData(paths[i], nullptr);
  };
  // hardware_concurrency may return 0, hence the minimum of one.
  const size_t threads = std::min<size_t>(paths.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 2 paths on 8 cores start one extra thread.
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The workers use next and paths by reference, so they must finish before this function returns.
  for (std::thread& t : pool) t.join();
}

void PreloadSkeletonFolder(const std::string& dir) {
  std::vector<std::string> paths;
  std::error_code ec;
  // Looks at the folder itself, not its subfolders. If it can't be opened, ec takes the error, the
  // loop has no entries and nothing is loaded.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") paths.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes the order in which files are handed out
  // repeatable.
  std::sort(paths.begin(), paths.end());
  PreloadSkeletonData(paths);
}

// Rigs still in use survive through their own shared_ptr, and a parse under way still answers its
// waiters. The next load of any path reads the file again.
void ClearSkeletonDataCache() {
  std::lock_guard<std::mutex> lock(rigCacheMutex);
  RigCache().clear();
}

std::shared_ptr<const SkeletonData> LoadSkeletonDataUncached(const std::string& path, std::string* error) {
  // Binary mode keeps line endings unconverted, so the byte position in a parse error matches the
  // file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": /: cannot open file";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  json j;
  try {
    j = json::parse(text.str());
  } catch (const json::parse_error& e) {
    if (error) *error = path + ": /: not valid JSON (byte " + std::to_string(e.byte) + ")";
    return nullptr;
  }
  std::string why;
  auto data = ParseSkeletonData(j, &why);
  // The path goes in front of the parser's message, as in "rigs/x.json: /bones: required".
  if (!data && error) *error = path + ": " + why;
  return data;
}

}  // namespace tb
