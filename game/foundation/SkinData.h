// The skin catalogue records: one list per skin type (head, body, set,
// weapon), authored under assets/skins/. The data manager holds the four lists
// because their sizes size the save record's unlock lists.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/storage/Json.h"

namespace tb {

/// Colours are authored as "#RRGGBB" or "#RRGGBBAA".
void ReadJson(JsonReader& r, const Json& j, Color& out);
void WriteJson(Json& out, const Color& c);

enum class SkinType : int { Head = 0, Body = 1, Set = 2, Weapon = 3 };
enum class PaymentMethod : int { Coin = 0, Diamond = 1, WatchAds = 2, Spin = 3 };

struct SkinData {
  int id = 0;          // index into the unlock list of its type
  std::string sprite;  // name of the shop icon
  int price = 0;       // in the currency of method
  PaymentMethod method = PaymentMethod::Coin;
  Color color;       // tint of the icon
  std::string name;  // shown name (authoring and tools)

  bool operator==(const SkinData&) const = default;
  TB_JSON_FIELDS(id, sprite, price, method, color, name)
};

struct ListSkinData {
  SkinType type = SkinType::Head;
  std::vector<SkinData> skinDatas;  // display order

  bool operator==(const ListSkinData&) const = default;
  TB_JSON_FIELDS(type, skinDatas)
};

}  // namespace tb
