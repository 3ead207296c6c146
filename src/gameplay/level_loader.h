#pragma once
// The level files (assets/levels/levelN.json): what a level is made of, read into plain data. Building
// the scene objects from it is level_builder's job.
//
// A level file is one JSON object (lengths in metres; the track runs along +X with Y up; rotations are
// Euler angles in degrees):
//
//   {
//     "level": 3,                                   the level number (must match the file name)
//     "objective": "Collect 25 coins",              shown before the level starts
//     "start": {"position": [0, 0.3, 0], "rotation": [0, 0, 0]},
//                                                   coin levels only: their own start point (the finish
//                                                   levels share the scene's start point)
//     "coin_target": {"text": "25", "win": 25},     coin levels only: the target shown, the count that wins
//     "pieces": [                                   the level's geometry
//       {"shape": "box" | "wedge" | "cylinder" | "sphere",
//        "name": "Road", "position": [x, y, z], "rotation": [x, y, z],
//        "size": [x, y, z],                          box and wedge: edge lengths; cylinder: [diameter,
//                                                    height, diameter] along Y; sphere: [diameter, ...]
//        "tag": "levelFail",                         optional; untagged pieces become ground ("Grass")
//        "trigger": true,                            optional; a volume the bike passes through
//        "plank": true,                              optional; falls 0.2 s after it is touched
//        "color": [r, g, b, a],                      optional, 0..1; a trigger is drawn only with a colour
//        "animation": {"kind": "container_down", "move": [x, y, z], "turn": [x, y, z], "seconds": 1,
//                      "target": "Ramp"}}            optional; see PieceAnimation
//     ],
//     "coins": [[x, y, z], {"from": [x, y, z], "to": [x, y, z], "count": 10}],
//                                                   single coins and evenly spaced rows (ends included)
//     "fuel": [[x, y, z]],                          fuel cans
//     "checkpoints": [[x, y, z]],                   the checkpoint chain, in order
//     "parking": [{"position": [x, y, z], "size": [x, y, z], "wins": true}]
//                                                   parking zones; "wins": a full bar wins the level
//     "atmosphere": {                               optional; the sky and light while the level is shown
//       "sky": {"top": [r, g, b], "horizon": [r, g, b], "ground": [r, g, b], "clouds": 0.5, "exposure": 1},
//       "ambient": [r, g, b],
//       "fog": {"color": [r, g, b], "start": 40, "end": 250},       no "fog": none
//       "sun": {"color": [r, g, b], "intensity": 1, "rotation": [x, y, z]},
//       "fill": {"color": [r, g, b], "intensity": 0.3, "rotation": [x, y, z]}},   a second light, dimmer
//     "models": {"pine": [part, ...]},              optional; scenery made of decor pieces in their own
//                                                   frame, placed by pieces that name the model
//     "terrain": [{"x": [x0, step], "z": [z0, z1, ...], "heights": [[y, ...] per z], "color": [r, g, b],
//                  "color_alt": [r, g, b], "cliff": [r, g, b], "peak": [r, g, b], "peak_above": y,
//                  "texture": "grain", "glow": false}]
//                                                   optional; height fields of land around the track,
//                                                   drawn only: rows along X at each z, coloured by a
//                                                   blend of color/color_alt, cliff on steep ground and
//                                                   peak above peak_above
//   }
//
// Scenery pieces (drawn only, never touched: no collider) say "decor": true, or "model": "pine" (an
// instance of that model: "size" scales it and "color" tints it). Only decor may be a "cone" (a point at
// the top) or a "rock" (a rough lump); decor takes no tag, trigger, plank or animation. Any drawn piece may
// say "glow": true (drawn at its own colour, unlit) and "texture": a pattern (see scenery_geometry.h).
//
// Anything wrong in a file (bad JSON, a missing or mistyped field, a non-finite number, a negative size,
// an unknown shape, a list longer than its cap below) is reported as a problem with its place and skipped;
// the rest of the level still loads.
// An unknown texture on a track piece only loses the texture, so a typo never changes how a level plays.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/gameplay/level_data.h"

namespace ks {
class Log;
}

/// Reads a level from its JSON. Problems are appended to `problems` (one line each, naming the field);
/// what is wrong is left out.
LevelData parse_level(const nlohmann::json& doc, std::vector<std::string>& problems);

/// Reads the text of level `level`'s file: its JSON, then parse_level, then the level number it says
/// against the one it is. Null when the text is not JSON (one problem says so).
std::optional<LevelData> parse_level_text(std::string_view text, int level,
                                          std::vector<std::string>& problems);

/// The file of level `level` in `dir` ("level7.json").
[[nodiscard]] std::filesystem::path level_file(const std::filesystem::path& dir, int level);

/// Loads level `level` from `dir`. Null when the file is missing or is not JSON; every problem is logged
/// as an error line starting with the file's name.
std::optional<LevelData> load_level(const std::filesystem::path& dir, int level, ks::Log& log);
/// The same, without a copy: the data as last read from the file, shared with the loader's own record of
/// it (a scene's scenery keeps it, so each level is held once).
std::shared_ptr<const LevelData> load_level_shared(const std::filesystem::path& dir, int level, ks::Log& log);
