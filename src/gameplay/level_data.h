#pragma once
// What a level is made of, as plain data: its pieces, coins, fuel, checkpoints, parking, models, terrain
// and atmosphere, with the caps on each list. level_loader reads it from a level file; the level builder
// and the scenery geometry make scene objects and meshes from it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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
