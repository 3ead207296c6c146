/*
 * Turns the JSON of a level file into a LevelData and keeps the result for later calls.
 * load_level_shared finds the file, answers from a process-wide cache while the file's time and
 * size still match, and otherwise reads it and hands the text to parse_level_text, which parses
 * the JSON and calls parse_level. There a single Reader checks the document list by list, with
 * models read before the pieces that place them and animation targets checked once the pieces are
 * in. A bad item is normally dropped or left at its defaults and described in a list of problems,
 * so one mistake does not cost the level; the loader then logs that list under the file's name.
 */
#include "src/gameplay/level_loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "src/gameplay/scenery_geometry.h"

namespace {

using nlohmann::json;

// Coin rows longer than this are a typing mistake, not a level.
constexpr int kMaxRowCoins = 500;
// Height fields past these sizes are a mistake too (a level's land is a few thousand samples).
constexpr std::size_t kMaxTerrainColumns = 4096;
constexpr std::size_t kMaxTerrainRows = 64;

// Checks and converts JSON values for one document. The methods that return bool share a contract:
// on true `out` holds the new value, on false `out` is untouched and a problem has been added.
// Callers can therefore pass a field that already holds its default. `where` is the path of the
// value inside the file, such as "pieces[3].size[1]", and grows as the checks go deeper.
struct Reader {
  // The caller's list, held by reference and only appended to, so it must outlive the Reader.
  std::vector<std::string>& problems;
  // Running total over the pieces of the level, compared with kMaxPlacedModelParts. It starts at 0
  // with the Reader, so the same Reader has to read the whole piece list for the cap to hold.
  std::size_t model_parts_placed = 0;

  void problem(const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); }

  /// How many items of `list` are read: all of them up to `cap`, with a problem saying what is left out.
  std::size_t capped(const json& list, const std::string& where, std::size_t cap) {
    // The cap is on entries read, not entries kept: with 201 fuel points and a cap of 200 the last
    // is never looked at, even if an earlier one turns out to be bad.
    if (list.size() <= cap) return list.size();
    problem(where, std::to_string(list.size()) + " items, more than the " + std::to_string(cap) +
                       " a level may have; the rest are left out");
    return cap;
  }

  // Accepts whole and fractional numbers from -1e6 to 1e6. The test is made on the double, before
  // narrowing to float, and needs isfinite as well because a NaN would pass the comparison with
  // 1.0e6.
  bool number(const json& v, const std::string& where, float& out) {
    if (!v.is_number()) {
      problem(where, "expected a number");
      return false;
    }
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1.0e6) {
      problem(where, "not a usable number");
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }

  bool vec3(const json& v, const std::string& where, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) {
      problem(where, "expected [x, y, z]");
      return false;
    }
    // Filled apart from `out`, so a bad third number cannot leave a half-changed vector behind.
    glm::vec3 r;
    for (int i = 0; i < 3; ++i)
      if (!number(v[static_cast<std::size_t>(i)], where + "[" + std::to_string(i) + "]", r[i])) return false;
    out = r;
    return true;
  }

  bool colour(const json& v, const std::string& where, glm::vec4& out) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
      problem(where, "expected [r, g, b] or [r, g, b, a]");
      return false;
    }
    // Starts at 1 throughout, so a colour given as three numbers is opaque.
    glm::vec4 r{1.0f};
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!number(v[i], where + "[" + std::to_string(i) + "]", r[static_cast<int>(i)])) return false;
      // Out-of-range channels are pulled in without a problem: [255, 0, 0] reads as [1, 0, 0],
      // since colours here run from 0 to 1 and not to 255.
      r[static_cast<int>(i)] = std::clamp(r[static_cast<int>(i)], 0.0f, 1.0f);
    }
    out = r;
    return true;
  }

  bool size(const json& v, const std::string& where, glm::vec3& out) {
    glm::vec3 s;
    if (!vec3(v, where, s)) return false;
    // A zero is refused as well as a negative, so a piece or parking zone that was given a size
    // has some extent on each axis.
    if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f) {
      problem(where, "sizes must be above 0");
      return false;
    }
    out = s;
    return true;
  }

  bool text(const json& v, const std::string& where, std::string& out) {
    if (!v.is_string()) {
      problem(where, "expected a text");
      return false;
    }
    out = v.get<std::string>();
    return true;
  }

  // Only JSON true and false count; 0, 1 and "true" are reported as problems.
  bool flag(const json& v, const std::string& where, bool& out) {
    if (!v.is_boolean()) {
      problem(where, "expected true or false");
      return false;
    }
    out = v.get<bool>();
    return true;
  }

  // Reads a plain list of positions. A bad entry is skipped and the rest still read, so an index
  // in `out` can be lower than the one in the file; the problem names the file's index.
  void points(const json& doc, const char* key, std::size_t cap, std::vector<glm::vec3>& out) {
    if (!doc.contains(key)) return;
    const json& list = doc[key];
    if (!list.is_array()) {
      problem(key, "expected a list");
      return;
    }
    const std::size_t n = capped(list, key, cap);
    for (std::size_t i = 0; i < n; ++i) {
      glm::vec3 p;
      if (vec3(list[i], std::string(key) + "[" + std::to_string(i) + "]", p)) out.push_back(p);
    }
  }

  // Reads single coins, written [x, y, z], and rows, written with from, to and count, into one
  // flat list. The cap has to be checked again as coins are added, because one entry can stand for
  // up to kMaxRowCoins of them.
  void coins(const json& doc, std::vector<glm::vec3>& out) {
    if (!doc.contains("coins")) return;
    const json& list = doc["coins"];
    if (!list.is_array()) {
      problem("coins", "expected a list");
      return;
    }
    // Each entry is at least one coin.
    for (std::size_t i = 0, entries = capped(list, "coins", kMaxLevelCoins); i < entries; ++i) {
      const std::string where = "coins[" + std::to_string(i) + "]";
      if (out.size() >= kMaxLevelCoins) {
        problem(where, "the level already has " + std::to_string(kMaxLevelCoins) +
                           " coins, as many as a level may have; the rest are left out");
        return;
      }
      const json& c = list[i];
      if (c.is_array()) {
        glm::vec3 p;
        if (vec3(c, where, p)) out.push_back(p);
        continue;
      }
      if (!c.is_object() || !c.contains("from") || !c.contains("to") || !c.contains("count")) {
        problem(where, "expected [x, y, z] or {\"from\", \"to\", \"count\"}");
        continue;
      }
      glm::vec3 from, to;
      if (!vec3(c["from"], where + ".from", from) || !vec3(c["to"], where + ".to", to)) continue;
      // The range is tested as long long before the value is taken as an int below, so a huge
      // count is refused here and not cut down to a small one.
      if (!c["count"].is_number_integer() || c["count"].get<long long>() < 1 ||
          c["count"].get<long long>() > kMaxRowCoins) {
        problem(where + ".count", "expected a whole number from 1 to " + std::to_string(kMaxRowCoins));
        continue;
      }
      const int n = c["count"].get<int>();
      // A row goes in whole or not at all. With 1990 coins already read, a row of 10 fits exactly,
      // while a row of 11 ends the reading, even if a shorter entry after it would have fitted.
      if (out.size() + static_cast<std::size_t>(n) > kMaxLevelCoins) {
        problem(where, "the level already has " + std::to_string(out.size()) +
                           " coins and a level may have " + std::to_string(kMaxLevelCoins) +
                           "; the row and the rest are left out");
        return;
      }
      for (int k = 0; k < n; ++k) {
        // Both ends of the row get a coin: count 5 from x 0 to x 10 gives t = 0, 0.25, 0.5, 0.75,
        // 1 and coins at 0, 2.5, 5, 7.5, 10. A row of one would divide by zero, so it takes t = 0
        // and sits at `from`.
        const float t = n == 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(n - 1);
        out.push_back(from + (to - from) * t);
      }
    }
  }

  // Reads how a piece moves. One bad field refuses the whole animation, and piece() then leaves
  // out the piece too. That the target exists cannot be checked here, as the target may come later
  // in the list; parse_level does it afterwards.
  bool animation(const json& a, const std::string& where, PieceAnimation& out) {
    using Kind = PieceAnimation::Kind;
    if (!a.is_object() || !a.contains("kind")) {
      problem(where, "expected {\"kind\", ...}");
      return false;
    }
    std::string kind;
    if (!text(a["kind"], where + ".kind", kind)) return false;
    PieceAnimation anim;
    if (kind == "container_down")
      anim.kind = Kind::ContainerDown;
    else if (kind == "container_rotate")
      anim.kind = Kind::ContainerRotate;
    else if (kind == "container_up")
      anim.kind = Kind::ContainerUp;
    else if (kind == "ramp_reset")
      anim.kind = Kind::RampReset;
    else if (kind == "ramp_down")
      anim.kind = Kind::RampDown;
    else {
      problem(where + ".kind", "unknown animation '" + kind + "'");
      return false;
    }
    if (a.contains("move") && !vec3(a["move"], where + ".move", anim.move)) return false;
    if (a.contains("turn") && !vec3(a["turn"], where + ".turn", anim.turn)) return false;
    if (a.contains("seconds")) {
      if (!number(a["seconds"], where + ".seconds", anim.seconds)) return false;
      if (anim.seconds <= 0.0f) {
        problem(where + ".seconds", "must be above 0");
        return false;
      }
    }
    // For the other two kinds a "target" in the file is not read and stays empty, which is how
    // parse_level knows there is nothing to look up.
    const bool needs_target =
        anim.kind == Kind::ContainerUp || anim.kind == Kind::RampReset || anim.kind == Kind::RampDown;
    if (needs_target && (!a.contains("target") || !text(a["target"], where + ".target", anim.target))) {
      // text() has already reported a target of the wrong type, so only a missing one needs a
      // problem here; without the test the first case would be reported twice.
      if (!a.contains("target")) problem(where, "needs the target piece's name");
      return false;
    }
    out = anim;
    return true;
  }

  // A piece of the level, or (`part`) of a model, which is decor by nature and places no other model.
  void piece(const json& p, const std::string& where, std::size_t index, std::vector<LevelPiece>& out,
             const LevelData& level, bool part) {
    if (!p.is_object()) {
      problem(where, "expected an object");
      return;
    }
    // Built up locally and added to `out` only at the very end, so each early return below drops
    // the piece with no trace but its problem. Fields the file leaves out keep the defaults of
    // LevelPiece.
    LevelPiece piece;
    std::string shape = "box";
    if (p.contains("shape") && !text(p["shape"], where + ".shape", shape)) return;
    if (shape == "box")
      piece.shape = PieceShape::Box;
    else if (shape == "wedge")
      piece.shape = PieceShape::Wedge;
    else if (shape == "cylinder")
      piece.shape = PieceShape::Cylinder;
    else if (shape == "sphere")
      piece.shape = PieceShape::Sphere;
    else if (shape == "cone")
      piece.shape = PieceShape::Cone;
    else if (shape == "rock")
      piece.shape = PieceShape::Rock;
    else {
      problem(where + ".shape", "unknown shape '" + shape + "'");
      return;
    }
    // Only a default: parts of a model start as decor, pieces of the level do not, and the file's
    // own "decor" is read over it.
    piece.decor = part;
    if (p.contains("decor") && !flag(p["decor"], where + ".decor", piece.decor)) return;
    if (p.contains("model")) {
      if (part) {
        problem(where + ".model", "a model's part cannot place another model");
        return;
      }
      if (!text(p["model"], where + ".model", piece.model)) return;
      // Works only because parse_level reads the models first; otherwise a piece that names a
      // model would be refused here as unknown.
      const auto model = level.models.find(piece.model);
      if (model == level.models.end()) {
        problem(where + ".model", "no model called '" + piece.model + "'");
        return;
      }
      // Every instance is drawn as all its parts: the sum is what the scenery costs.
      if (model_parts_placed + model->second.size() > kMaxPlacedModelParts) {
        problem(where + ".model", "the level already places " + std::to_string(model_parts_placed) +
                                      " model parts and may place " + std::to_string(kMaxPlacedModelParts) +
                                      "; this instance is left out");
        return;
      }
      // Set after "decor" was read, so placing a model makes the piece decor even where the file
      // says false. The decor rules below then apply to it: no tag, trigger, plank or animation.
      piece.decor = true;
    }
    if (p.contains("glow") && !flag(p["glow"], where + ".glow", piece.glow)) return;
    // A texture is the one field whose fault does not drop the piece: with a wrong type or an
    // unknown pattern it is kept and drawn plain.
    if (p.contains("texture") && text(p["texture"], where + ".texture", piece.texture) &&
        !is_pattern(piece.texture)) {
      problem(where + ".texture", "no pattern called '" + piece.texture + "'");
      piece.texture.clear();
    }
    if (!p.contains("position")) {
      problem(where, "has no position");
      return;
    }
    if (!vec3(p["position"], where + ".position", piece.position)) return;
    if (p.contains("rotation") && !vec3(p["rotation"], where + ".rotation", piece.rotation)) return;
    if (p.contains("size") && !size(p["size"], where + ".size", piece.size)) return;
    if (p.contains("name") && !text(p["name"], where + ".name", piece.name)) return;
    if (p.contains("tag") && !text(p["tag"], where + ".tag", piece.tag)) return;
    if (p.contains("trigger") && !flag(p["trigger"], where + ".trigger", piece.trigger)) return;
    if (p.contains("plank") && !flag(p["plank"], where + ".plank", piece.plank)) return;
    if (p.contains("color") && !colour(p["color"], where + ".color", piece.color)) return;
    piece.has_color = p.contains("color");
    if (p.contains("animation") && !animation(p["animation"], where + ".animation", piece.animation)) return;
    if (piece.plank && piece.trigger) {
      problem(where, "a plank cannot be a trigger");
      return;
    }
    // Has to wait until the fields are read, and until a model has had its say on `decor`.
    // Refusing the piece tells the level's author about a tag or trigger that would otherwise have
    // no effect.
    if (piece.decor && (!piece.tag.empty() || piece.trigger || piece.plank ||
                        piece.animation.kind != PieceAnimation::Kind::None)) {
      problem(where, "decor is only drawn: it takes no tag, trigger, plank or animation");
      return;
    }
    if (!piece.decor && (piece.shape == PieceShape::Cone || piece.shape == PieceShape::Rock)) {
      problem(where + ".shape", "only decor can be a " + shape);
      return;
    }
    // The index is the place in the file's list, counted from 0, so the eighth entry, if an
    // unnamed box, becomes "box7" whether or not earlier entries were left out. Names are not
    // checked for duplicates.
    if (piece.name.empty()) piece.name = shape + std::to_string(index);
    // Counted only now that the piece has passed the checks, so a refused instance uses up none of
    // the budget. The lookup cannot fail: the name was found above and the models have not changed
    // since.
    if (!piece.model.empty()) model_parts_placed += level.models.find(piece.model)->second.size();
    out.push_back(std::move(piece));
  }

  // Fills level.models, which piece() then searches by name. Parts go through piece() as well,
  // with `part` set, and so follow the same rules for shapes, sizes and colours.
  void models(const json& doc, LevelData& level) {
    if (!doc.contains("models")) return;
    const json& all = doc["models"];
    if (!all.is_object()) {
      problem("models", "expected {\"name\": [part, ...]}");
      return;
    }
    if (all.size() > kMaxModels)
      problem("models", std::to_string(all.size()) + " models, more than the " + std::to_string(kMaxModels) +
                            " a level may have; the rest are left out");
    std::size_t read = 0;
    for (const auto& [name, parts] : all.items()) {
      // Counts models looked at, including those refused. The JSON library keeps an object's keys
      // sorted, so past the cap it is the last names in that order that are left out, not the last
      // ones written in the file.
      if (read++ == kMaxModels) break;
      const std::string where = "models." + name;
      if (!parts.is_array() || parts.empty()) {
        problem(where, "expected a list of parts");
        continue;
      }
      std::vector<LevelPiece> out;
      const std::size_t n = capped(parts, where, kMaxModelParts);
      for (std::size_t i = 0; i < n; ++i)
        piece(parts[i], where + "[" + std::to_string(i) + "]", i, out, level, true);
      // A model whose parts were all refused is not stored, so pieces that place it get the "no
      // model" problem and do not become instances of nothing.
      if (!out.empty()) level.models.emplace(name, std::move(out));
    }
  }

  // For colours without alpha: a fourth number is still accepted and checked, then dropped.
  bool rgb(const json& v, const std::string& where, glm::vec3& out) {
    glm::vec4 c;
    if (!colour(v, where, c)) return false;
    out = glm::vec3(c);
    return true;
  }

  // Reads one height field. Unlike a list of pieces it is taken whole or refused, since leaving
  // out a bad height or row would break the grid that TerrainPatch promises: z rising and rows of
  // equal length.
  bool patch(const json& t, const std::string& where, TerrainPatch& out) {
    if (!t.is_object() || !t.contains("x") || !t.contains("z") || !t.contains("heights")) {
      problem(where, "expected {\"x\": [x0, step], \"z\": [...], \"heights\": [[...], ...]}");
      return false;
    }
    TerrainPatch patch;
    const json& x = t["x"];
    // The order matters: the array and its length are checked before x[0] and x[1] are touched. A
    // bad number gives two problems, its own and the general one below.
    if (!x.is_array() || x.size() != 2 || !number(x[0], where + ".x[0]", patch.x0) ||
        !number(x[1], where + ".x[1]", patch.step) || patch.step <= 0.0f) {
      problem(where + ".x", "expected [first x, step above 0]");
      return false;
    }
    const json& z = t["z"];
    const json& rows = t["heights"];
    if (!z.is_array() || z.size() < 2 || z.size() > kMaxTerrainRows) {
      problem(where + ".z", "expected 2 to " + std::to_string(kMaxTerrainRows) + " rows");
      return false;
    }
    if (!rows.is_array() || rows.size() != z.size()) {
      problem(where + ".heights", "expected one row of heights per z");
      return false;
    }
    for (std::size_t r = 0; r < z.size(); ++r) {
      float zr = 0.0f;
      if (!number(z[r], where + ".z[" + std::to_string(r) + "]", zr)) return false;
      // Equal values are refused too, so neighbouring rows always have a gap between them.
      if (!patch.z.empty() && zr <= patch.z.back()) {
        problem(where + ".z", "rows must go up in z");
        return false;
      }
      patch.z.push_back(zr);
      const json& row = rows[r];
      const std::string at = where + ".heights[" + std::to_string(r) + "]";
      // Comparing with rows[0] is enough, and is sound from the second row on, because the first
      // was checked to be an array of usable length when r was 0.
      if (!row.is_array() || row.size() < 2 || row.size() > kMaxTerrainColumns ||
          (r > 0 && row.size() != rows[0].size())) {
        problem(at, "expected 2 to " + std::to_string(kMaxTerrainColumns) + " heights, as many as each row");
        return false;
      }
      // Makes the row at its full length, zero-filled, for the loop below to fill in place. The
      // reference holds only until the next row is added, which may move the rows.
      std::vector<float>& heights = patch.heights.emplace_back(row.size());
      for (std::size_t c = 0; c < row.size(); ++c)
        if (!number(row[c], at + "[" + std::to_string(c) + "]", heights[c])) return false;
    }
    for (const char* key : {"color", "color_alt", "cliff", "peak"}) {
      // The string_view makes these comparisons of text; two plain `const char*` would be compared
      // by address.
      glm::vec4* slot = key == std::string_view("color")       ? &patch.color
                        : key == std::string_view("color_alt") ? &patch.color_alt
                        : key == std::string_view("cliff")     ? &patch.cliff
                                                               : &patch.peak;
      if (t.contains(key) && !colour(t[key], where + "." + key, *slot)) return false;
    }
    // Comes after the loop so that it copies the colour read from the file, not the default. A
    // patch that gives only "color" is thus one colour and does not mix in the default green.
    if (!t.contains("color_alt")) patch.color_alt = patch.color;
    if (t.contains("peak_above") && !number(t["peak_above"], where + ".peak_above", patch.peak_above))
      return false;
    if (t.contains("glow") && !flag(t["glow"], where + ".glow", patch.glow)) return false;
    if (t.contains("texture") && text(t["texture"], where + ".texture", patch.texture) &&
        !is_pattern(patch.texture)) {
      problem(where + ".texture", "no pattern called '" + patch.texture + "'");
      patch.texture.clear();
    }
    out = std::move(patch);
    return true;
  }

  // Reads the look of the level. An object, even an empty one, sets `out`, with defaults for what
  // it lacks; anything else leaves it empty, so a level without an atmosphere can be told from one
  // that uses the defaults.
  void atmosphere(const json& a, std::optional<Atmosphere>& out) {
    if (!a.is_object()) {
      problem("atmosphere", "expected {\"sky\", \"ambient\", \"fog\", \"sun\"}");
      return;
    }
    // Each part that reads well is kept; a bad one leaves its defaults.
    Atmosphere at;
    // Null means absent or not an object, and only the second is a problem. The pointer looks into
    // `a` and copies nothing.
    auto part = [&](const char* key) -> const json* {
      if (!a.contains(key)) return nullptr;
      if (!a[key].is_object()) {
        problem(std::string("atmosphere.") + key, "expected an object");
        return nullptr;
      }
      return &a[key];
    };
    // Reads a colour or a number by the type of the slot. The choice must be made at compile time,
    // since rgb() does not take a float nor number() a vector. The results are ignored on purpose:
    // a failed read leaves the slot at its default.
    auto field = [&](const json& o, const std::string& where, const char* key, auto& slot) {
      if (!o.contains(key)) return;
      const std::string w = where + "." + key;
      if constexpr (std::is_same_v<std::decay_t<decltype(slot)>, glm::vec3>)
        rgb(o[key], w, slot);
      else
        number(o[key], w, slot);
    };
    if (const json* sky = part("sky")) {
      field(*sky, "atmosphere.sky", "top", at.sky_top);
      field(*sky, "atmosphere.sky", "horizon", at.sky_horizon);
      field(*sky, "atmosphere.sky", "ground", at.sky_ground);
      field(*sky, "atmosphere.sky", "clouds", at.clouds);
      field(*sky, "atmosphere.sky", "exposure", at.exposure);
      at.clouds = std::clamp(at.clouds, 0.0f, 1.0f);
      at.exposure = std::clamp(at.exposure, 0.0f, 8.0f);
    }
    if (a.contains("ambient")) rgb(a["ambient"], "atmosphere.ambient", at.ambient);
    if (const json* fog = part("fog")) {
      // Being there is what turns fog on, so an empty "fog" object gives the default fog from 40
      // to 250.
      at.fog = true;
      field(*fog, "atmosphere.fog", "color", at.fog_color);
      field(*fog, "atmosphere.fog", "start", at.fog_start);
      field(*fog, "atmosphere.fog", "end", at.fog_end);
      // Checked after defaults are filled in, so one number alone can clash with the other's
      // default: "start": 300 without an "end" meets 250, and the fog is switched off.
      if (at.fog_end <= at.fog_start) {
        problem("atmosphere.fog", "ends before it starts");
        at.fog = false;
      }
    }
    if (const json* sun = part("sun")) {
      field(*sun, "atmosphere.sun", "color", at.sun_color);
      field(*sun, "atmosphere.sun", "intensity", at.sun_intensity);
      if (sun->contains("rotation")) vec3((*sun)["rotation"], "atmosphere.sun.rotation", at.sun_rotation);
      at.sun_intensity = std::clamp(at.sun_intensity, 0.0f, 8.0f);
    }
    if (const json* fill = part("fill")) {
      // As with fog, the second light is on when its object is present; there is no flag for it in
      // the file.
      at.fill = true;
      field(*fill, "atmosphere.fill", "color", at.fill_color);
      field(*fill, "atmosphere.fill", "intensity", at.fill_intensity);
      if (fill->contains("rotation")) vec3((*fill)["rotation"], "atmosphere.fill.rotation", at.fill_rotation);
      at.fill_intensity = std::clamp(at.fill_intensity, 0.0f, 8.0f);
    }
    out = at;
  }
};

}  // namespace

// Never fails as a whole: what could be read is returned and the rest is in `problems`. A document
// that is not an object gives an empty level. The order of the steps matters for models, pieces
// and animation targets; the other lists stand alone.
LevelData parse_level(const json& doc, std::vector<std::string>& problems) {
  LevelData level;
  Reader r{problems};
  if (!doc.is_object()) {
    r.problem("level", "expected a JSON object");
    return level;
  }
  if (doc.contains("level")) {
    if (doc["level"].is_number_integer())
      level.level = doc["level"].get<int>();
    else
      r.problem("level", "expected a whole number");
  }
  if (doc.contains("objective")) r.text(doc["objective"], "objective", level.objective);
  if (doc.contains("start")) {
    const json& s = doc["start"];
    if (!s.is_object() || !s.contains("position")) {
      r.problem("start", "expected {\"position\", \"rotation\"}");
    } else if (r.vec3(s["position"], "start.position", level.start_position)) {
      // The level has a start only if the position read well and the rotation is either absent or
      // good. With a bad rotation the position is already stored, so has_start is what to test,
      // not the position.
      level.has_start =
          !s.contains("rotation") || r.vec3(s["rotation"], "start.rotation", level.start_rotation);
    }
  }
  if (doc.contains("coin_target")) {
    const json& t = doc["coin_target"];
    // Read apart and stored together with the win count, so the level never has a target text
    // without a number to reach.
    std::string shown;
    if (!t.is_object() || !t.contains("text") || !t.contains("win")) {
      r.problem("coin_target", "expected {\"text\", \"win\"}");
    } else if (!t["win"].is_number_integer() || t["win"].get<long long>() < 1 ||
               t["win"].get<long long>() > 100000) {
      r.problem("coin_target.win", "expected a whole number above 0");
    } else if (r.text(t["text"], "coin_target.text", shown)) {
      level.target_text = shown;
      level.target_win = t["win"].get<int>();
    }
  }
  r.models(doc, level);
  if (doc.contains("pieces")) {
    if (!doc["pieces"].is_array())
      r.problem("pieces", "expected a list");
    else
      for (std::size_t i = 0, n = r.capped(doc["pieces"], "pieces", kMaxPieces); i < n; ++i)
        r.piece(doc["pieces"][i], "pieces[" + std::to_string(i) + "]", i, level.pieces, level, false);
  }
  // Animation targets name other pieces of the same level.
  for (LevelPiece& p : level.pieces) {
    if (p.animation.target.empty()) continue;
    // Run after the whole list is read, so a target may stand before or after its piece. The piece
    // itself does not count, nor does decor, which has no collider and takes no animation.
    const bool found = std::any_of(level.pieces.begin(), level.pieces.end(), [&](const LevelPiece& q) {
      return &q != &p && !q.decor && q.name == p.animation.target;
    });
    if (!found) {
      r.problem("pieces." + p.name + ".animation.target", "no piece called '" + p.animation.target + "'");
      // Only the animation is cleared; the piece stays in the level and stands still.
      p.animation = {};
    }
  }
  r.coins(doc, level.coins);
  r.points(doc, "fuel", kMaxFuel, level.fuel);
  r.points(doc, "checkpoints", kMaxCheckpoints, level.checkpoints);
  if (doc.contains("parking")) {
    const json& list = doc["parking"];
    if (!list.is_array()) {
      r.problem("parking", "expected a list");
    } else {
      for (std::size_t i = 0, n = r.capped(list, "parking", kMaxParking); i < n; ++i) {
        const std::string where = "parking[" + std::to_string(i) + "]";
        const json& z = list[i];
        // A fresh zone for each entry, so "size" and "wins" fall back to the defaults and not to
        // the previous entry's values. Only a position is required.
        ParkingZoneData zone;
        if (!z.is_object() || !z.contains("position")) {
          r.problem(where, "expected {\"position\", \"size\", \"wins\"}");
          continue;
        }
        if (!r.vec3(z["position"], where + ".position", zone.position)) continue;
        if (z.contains("size") && !r.size(z["size"], where + ".size", zone.size)) continue;
        if (z.contains("wins") && !r.flag(z["wins"], where + ".wins", zone.wins)) continue;
        level.parking.push_back(zone);
      }
    }
  }
  if (doc.contains("atmosphere")) r.atmosphere(doc["atmosphere"], level.atmosphere);
  if (doc.contains("terrain")) {
    const json& list = doc["terrain"];
    if (!list.is_array()) {
      r.problem("terrain", "expected a list");
    } else {
      std::size_t samples = 0;
      for (std::size_t i = 0, n = r.capped(list, "terrain", kMaxTerrainPatches); i < n; ++i) {
        TerrainPatch patch;
        const std::string where = "terrain[" + std::to_string(i) + "]";
        if (!r.patch(list[i], where, patch)) continue;
        // The row and column limits bound a single patch, this sum the whole level. One patch at
        // both limits has 64 * 4096 = 262144 heights, exactly kMaxTerrainSamples, so it is
        // accepted but leaves no room for another.
        samples += patch.z.size() * static_cast<std::size_t>(patch.columns());
        if (samples > kMaxTerrainSamples) {
          r.problem(where, "more than " + std::to_string(kMaxTerrainSamples) +
                               " heights in the level's land; this patch and the rest are left out");
          break;
        }
        level.terrain.push_back(std::move(patch));
      }
    }
  }
  return level;
}

// Gives nothing only when the text is not JSON at all; JSON with faults still gives a level plus
// problems.
std::optional<LevelData> parse_level_text(std::string_view text, int level,
                                          std::vector<std::string>& problems) {
  // The last argument turns exceptions off: a syntax error comes back as a discarded value, tested
  // next.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    problems.emplace_back("not valid JSON");
    return std::nullopt;
  }
  LevelData data = parse_level(doc, problems);
  if (data.level != level) {
    problems.push_back("level: says " + std::to_string(data.level) + ", the file is level " +
                       std::to_string(level));
    // The number asked for wins over the one in the file. A file without "level" arrives here as
    // 0, so it is reported as well and then corrected.
    data.level = level;
  }
  return data;
}

std::filesystem::path level_file(const std::filesystem::path& dir, int level) {
  return dir / ("level" + std::to_string(level) + ".json");
}

namespace {

// A level file as last read: every gameplay scene load wants all 32, and parsing the dressed files is most
// of the load. A file is read again when its time or size changes.
struct ReadLevel {
  std::filesystem::file_time_type time;
  std::uintmax_t size = 0;
  std::shared_ptr<const LevelData> data;
  std::vector<std::string> problems;
};

// Made on first use and kept until the program ends. The map has no lock, so calls that reach it
// must not overlap on different threads.
std::map<std::string, ReadLevel>& read_levels() {
  static std::map<std::string, ReadLevel> cache;
  return cache;
}

}  // namespace

// For callers that want a level of their own to change: the whole LevelData is copied, so the
// cached one stays as it was read. load_level_shared spares that copy.
std::optional<LevelData> load_level(const std::filesystem::path& dir, int level, ks::Log& log) {
  std::shared_ptr<const LevelData> data = load_level_shared(dir, level, log);
  if (!data) return std::nullopt;
  return *data;
}

std::shared_ptr<const LevelData> load_level_shared(const std::filesystem::path& dir, int level,
                                                   ks::Log& log) {
  const std::filesystem::path path = level_file(dir, level);
  const std::string name = path.filename().string();
  // With error codes these calls do not throw. For a missing file both fail, the cache and size
  // tests are passed over, and opening the file below reports it.
  std::error_code ec_time, ec_size;
  // Taken before the file is read: if it is written to during the read, the entry carries the
  // older stamp and the next call can see the difference.
  const auto time = std::filesystem::last_write_time(path, ec_time);
  const auto size = std::filesystem::file_size(path, ec_size);
  const bool stamped = !ec_time && !ec_size;
  auto& cache = read_levels();
  // The key is the path as given, so the same file reached through two spellings of its folder has
  // two entries.
  if (auto it = cache.find(path.string());
      stamped && it != cache.end() && it->second.time == time && it->second.size == size) {
    for (const std::string& p : it->second.problems) log.error(name + ": " + p);
    return it->second.data;
  }
  // Tested before reading, so an oversized file is never brought into memory. A file of exactly 16
  // MiB still passes.
  if (!ec_size && size > kMaxLevelFileBytes) {
    log.error(name + ": " + std::to_string(size) + " bytes, more than the " +
              std::to_string(kMaxLevelFileBytes >> 20) + " MiB a level file may have");
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log.error(name + ": no level file");
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  std::optional<LevelData> parsed = parse_level_text(text.str(), level, problems);
  for (const std::string& p : problems) log.error(name + ": " + p);
  // Leaves before anything is stored, so a file that is not valid JSON is read again on the next
  // call.
  if (!parsed) return nullptr;
  // Kept for the whole process: a copy holds exactly what was read, without the spare room the parser's
  // growing arrays left behind (about a quarter of the 32 levels' data).
  auto data = std::make_shared<const LevelData>(*parsed);
  parsed.reset();
  // Replaces an entry whose stamp no longer matches; holders of the old data keep it through their
  // shared pointer. The problems are moved away here, so they have to be logged before this line.
  if (stamped) cache[path.string()] = ReadLevel{time, size, data, std::move(problems)};
  return data;
}
