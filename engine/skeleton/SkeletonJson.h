// Reads rig JSON into SkeletonData. The format, by example:
//   { "name": "stickman",
//     "palette": { "skin": "#3FA9F5", "line": "#1D2433" },      // optional colour names
//     "bones": [ { "name": "root" },
//                { "name": "body", "parent": "root", "length": 1.2, "x": 0, "y": 1.7,
//                  "rotation": 90, "scaleX": 1, "scaleY": 1 } ],  // parents come first
//     "slots": [ { "name": "torso", "bone": "body", "attachment": "torso", "color": "#FFFFFF" } ],
//     "skins": { "default": { "torso": { "torso": [ primitive, ... ] } } },  // slot -> name -> list
//     "animations": { "idle": {
//         "duration": 1.2,                                         // default: the last key
//         "bones": { "body": { "rotate": [ { "time": 0, "angle": 5, "ease": "inOutSine" } ],
//                              "translate": [ { "time": 0, "x": 0, "y": -0.05 } ],
//                              "scale": [ { "time": 0, "x": 1, "y": 1 } ] } },
//         "slots": { "head": { "attachment": [ { "time": 0, "name": "headHit" } ] } },
//         "events": [ { "time": 0.25, "name": "hit" } ] } } }
// A primitive is { "type": "circle" | "capsule" | "roundRect" | "polygon", "center": [x, y],
// "radius", "from", "to", "size": [w, h], "corner", "rotation", "points": [[x, y], ...],
// "fill", "outline", "outlineWidth" }; colours are "#RRGGBB", "#RRGGBBAA" or a palette name.
// Eases: linear, stepped, inSine, outSine, inOutSine, inQuad, outQuad, inOutQuad, inBack, outBack.
// Unknown fields are errors so that typos do not pass silently.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/skeleton/SkeletonData.h"

namespace tb {

/// Null on failure, with *error set to "/json/pointer: reason".
std::shared_ptr<const SkeletonData> ParseSkeletonData(const nlohmann::json& j, std::string* error);
/// Reads a rig file; errors read "path: /json/pointer: reason".
std::shared_ptr<const SkeletonData> LoadSkeletonData(const std::string& path, std::string* error);
/// The same, always reading the file (LoadSkeletonData reuses a parse while the file is unchanged).
std::shared_ptr<const SkeletonData> LoadSkeletonDataUncached(const std::string& path, std::string* error);
/// Parses the files into LoadSkeletonData's cache on up to one thread per core; returns when all
/// are in. Run it on a worker at start-up: a later load of a file waits for the parse under way.
void PreloadSkeletonData(const std::vector<std::string>& paths);
/// Every .json file of the folder, the same way.
void PreloadSkeletonFolder(const std::string& dir);
/// Forgets every parse (benchmarks of a first load).
void ClearSkeletonDataCache();

}  // namespace tb
