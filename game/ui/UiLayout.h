// Layouts as data: each screen and popup is assets/ui/<name>.json, a tree of
// nodes. Every node has a "name" and a "type" from the type registry, and may
// give "anchor" (a preset such as "top" or "stretch", or [minX, minY, maxX,
// maxY]), "pivot", "pos", "size", "style", "active", "alpha" (an opacity group)
// and "children"; the type adds its own fields. Layouts are read and checked
// at start-up (`file: /json/pointer: reason`); building one makes the node tree
// under a parent. The game registers its own widget types next to the
// built-in ones (panel, image, text, button, toggle, togglegroup, scroll,
// layout, mask, template, node).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace tb {

class Node;
class UiTheme;

struct UiNodeSpec {
  std::string name;
  std::string type;
  std::string pointer;    // JSON pointer of this node in its file
  nlohmann::json fields;  // the node's object without "children"
  std::vector<UiNodeSpec> children;

  /// A descendant by slash-separated names ("Panel/ButtonClose"); null when missing.
  const UiNodeSpec* Find(std::string_view path) const;
};

struct UiLayoutDoc {
  std::string name;  // file name without .json
  std::string file;  // path, for messages
  UiNodeSpec root;
};

/// One node type: the fields it adds, a check of their values and how it is built.
struct UiTypeInfo {
  /// Which table of the theme "style" names (none: the type takes no style).
  enum class StyleKind { None, Text, Box };
  StyleKind style = StyleKind::None;
  std::vector<std::string> fields;
  /// Appends problems as "pointer: reason" (the file is added by the caller).
  std::function<void(const UiNodeSpec&, const UiTheme&, std::vector<std::string>&)> check;
  /// Adds the type's components to a node that already has its RectTransform.
  std::function<void(Node*, const UiNodeSpec&, const UiTheme&)> build;
};

class UiTypes {
 public:
  /// Registers (or replaces) a type; the built-in types are always there.
  static void Register(const std::string& name, UiTypeInfo info);
  static const UiTypeInfo* Find(std::string_view name);
  static std::vector<std::string> Names();
};

class UiLayouts {
 public:
  /// Parses and checks one layout against the theme and the registry.
  static std::optional<UiLayoutDoc> Parse(std::string_view text, const std::string& file, const std::string& name,
                                          const UiTheme& theme, std::vector<std::string>& errors);
  /// Reads assets/ui: theme.json, then every other .json file as a layout, and checks the
  /// registered screens' bindings. False with one message per problem.
  static bool LoadAll(const std::string& assetsDir, std::vector<std::string>& errors);
  /// A loaded layout by name, or null (a forgotten one is parsed again from its text).
  static const UiLayoutDoc* Get(std::string_view name);
  static std::vector<std::string> Names();
  /// Adds a parsed layout; with its file's text it may be forgotten (ForgetParsed).
  static void Add(UiLayoutDoc doc, std::string text = {});
  /// Drops the parsed trees of layouts added with their text, once the start-up checks are
  /// done: a run builds a few screens, and each parses again when first asked for.
  static void ForgetParsed();
  static void Clear();

  /// Builds the tree under parent (null: a root of the active scene); returns its root.
  static Node* Build(const UiLayoutDoc& doc, Node* parent);
  static Node* Build(const UiNodeSpec& spec, Node* parent, const UiTheme& theme);
};

/// Anchor presets by name: min and max anchors.
std::optional<std::pair<Vec2, Vec2>> UiAnchorPreset(std::string_view name);

}  // namespace tb
