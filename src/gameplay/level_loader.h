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
//   }
//
// Anything wrong in a file (bad JSON, a missing or mistyped field, a non-finite number, a negative size,
// an unknown shape) is reported as a problem with its place and skipped; the rest of the level still loads.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace ks {
class Log;
}

enum class PieceShape { Box, Wedge, Cylinder, Sphere };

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
};

/// Reads a level from its JSON. Problems are appended to `problems` (one line each, naming the field);
/// what is wrong is left out.
LevelData parse_level(const nlohmann::json& doc, std::vector<std::string>& problems);

/// The file of level `level` in `dir` ("level7.json").
[[nodiscard]] std::filesystem::path level_file(const std::filesystem::path& dir, int level);

/// Loads level `level` from `dir`. Null when the file is missing or is not JSON; every problem is logged
/// as an error line starting with the file's name.
std::optional<LevelData> load_level(const std::filesystem::path& dir, int level, ks::Log& log);
