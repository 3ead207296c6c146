#pragma once
// The level files (assets/levels/levelN.json): what a level is made of, read into plain data. Building
// the scene objects from it is level_builder's job.
//
// A level file is one JSON object (lengths in metres; the track runs along +X with Y up; rotations are
// Euler angles in degrees):
//
//   {
//     "level": 3,                                   the level number, 1..32 (must match the file name)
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
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {
class Log;
}

enum class PieceShape { Box, Wedge, Cylinder, Sphere, Cone, Rock };

/// The most a level file may hold of each list. The shipped levels use a tenth of these or less (their
/// busiest: 1145 pieces, 110 coins, 9 checkpoints, 1671 placed model parts, 9206 heights); what goes past
/// a cap is left out with a problem naming the list, so a hostile or broken file cannot make a level that
/// takes minutes to load or to step.
inline constexpr std::uintmax_t kMaxLevelFileBytes = 16u << 20;
inline constexpr std::size_t kMaxPieces = 10000;
inline constexpr std::size_t kMaxLevelCoins = 2000;  // after rows are spread into coins
inline constexpr std::size_t kMaxFuel = 200;
inline constexpr std::size_t kMaxCheckpoints = 200;
inline constexpr std::size_t kMaxParking = 50;
inline constexpr std::size_t kMaxModels = 200;
inline constexpr std::size_t kMaxModelParts = 500;          // parts of one model
inline constexpr std::size_t kMaxPlacedModelParts = 50000;  // over every instance of every model
inline constexpr std::size_t kMaxTerrainPatches = 32;
inline constexpr std::size_t kMaxTerrainSamples = 1u << 18;  // heights over every patch

/// How a piece moves when the bike reaches it. The move (metres) and turn (degrees) are what the animated
/// piece does over `seconds`: it goes there and stays, except a swinging ramp, which comes back.
struct PieceAnimation {
  enum class Kind {
    None,
    ContainerDown,    // "container_down": this piece goes when the bike lands on it
    ContainerRotate,  // "container_rotate": this piece turns when the bike hits it
    ContainerUp,      // "container_up": hitting this piece lifts the target
    RampReset,        // "ramp_reset": passing through this trigger swings the target and brings it back
    RampDown,         // "ramp_down": the first contact with this piece drops the target
  } kind = Kind::None;
  glm::vec3 move{0.0f};
  glm::vec3 turn{0.0f};
  float seconds = 1.0f;
  std::string target;  // the name of another piece of the level (the last three kinds)
};

struct LevelPiece {
  std::string name;
  PieceShape shape = PieceShape::Box;
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};
  glm::vec3 size{1.0f};
  std::string tag;  // empty: untagged
  bool trigger = false;
  bool plank = false;
  glm::vec4 color{0.55f, 0.55f, 0.55f, 1.0f};
  bool has_color = false;  // the file gave one
  PieceAnimation animation;
  bool decor = false;   // drawn only: no collider, merged with the level's other scenery
  bool glow = false;    // drawn unlit, at its own colour
  std::string texture;  // a pattern's name; empty: plain
  std::string model;    // decor only: the model this piece places (its shape is then unused)
};

/// A height field of land, drawn only. heights[row][column] is the height at x0 + column * step, z[row].
struct TerrainPatch {
  float x0 = 0.0f;
  float step = 1.0f;
  std::vector<float> z;                     // rising
  std::vector<std::vector<float>> heights;  // one row per z, all the same length (at least 2)
  glm::vec4 color{0.4f, 0.55f, 0.3f, 1.0f};
  glm::vec4 color_alt{0.4f, 0.55f, 0.3f, 1.0f};
  glm::vec4 cliff{0.45f, 0.4f, 0.35f, 1.0f};
  glm::vec4 peak{0.95f, 0.95f, 1.0f, 1.0f};
  float peak_above = 1.0e6f;
  std::string texture;
  bool glow = false;

  [[nodiscard]] int columns() const { return heights.empty() ? 0 : static_cast<int>(heights[0].size()); }
  [[nodiscard]] float x_at(int column) const { return x0 + step * static_cast<float>(column); }
};

/// The sky, fog and light a level is shown in.
struct Atmosphere {
  glm::vec3 sky_top{0.24f, 0.47f, 0.85f};
  glm::vec3 sky_horizon{0.78f, 0.87f, 0.96f};
  glm::vec3 sky_ground{0.36f, 0.33f, 0.3f};
  float clouds = 0.5f;
  float exposure = 1.0f;
  glm::vec3 ambient{0.42f, 0.45f, 0.52f};
  bool fog = false;
  glm::vec3 fog_color{0.7f, 0.78f, 0.88f};
  float fog_start = 40.0f;
  float fog_end = 250.0f;
  glm::vec3 sun_color{1.0f, 0.97f, 0.92f};
  float sun_intensity = 1.0f;
  glm::vec3 sun_rotation{50.0f, 30.0f, 0.0f};
  bool fill = false;  // a second, dimmer light: lights what the sun leaves in shade
  glm::vec3 fill_color{0.5f, 0.55f, 0.7f};
  float fill_intensity = 0.3f;
  glm::vec3 fill_rotation{30.0f, -30.0f, 0.0f};
};

struct ParkingZoneData {
  glm::vec3 position{0.0f};
  glm::vec3 size{4.0f, 3.0f, 4.0f};
  bool wins = false;
};

struct LevelData {
  int level = 0;
  std::string objective;
  bool has_start = false;
  glm::vec3 start_position{0.0f};
  glm::vec3 start_rotation{0.0f};
  std::string target_text;  // coin target; empty with win 0 when the level has none
  int target_win = 0;
  std::vector<LevelPiece> pieces;
  std::vector<glm::vec3> coins;
  std::vector<glm::vec3> fuel;
  std::vector<glm::vec3> checkpoints;
  std::vector<ParkingZoneData> parking;
  std::optional<Atmosphere> atmosphere;
  std::map<std::string, std::vector<LevelPiece>, std::less<>> models;  // parts in the model's frame
  std::vector<TerrainPatch> terrain;
};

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
