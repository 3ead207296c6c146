// The level files: the shipped ones load cleanly, damaged ones are reported and survived, and the scene
// builds its 32 level roots one per frame of an asynchronous load.
#include "src/gameplay/level_loader.h"

#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace {

// The build passes KS_ASSET_DIR in, so the tests read the levels that ship with the game.
const std::filesystem::path kLevels = std::filesystem::path(KS_ASSET_DIR) / "levels";

// The game's level facts come from the files alone; this is where what the game promises is held to them.
TEST(LevelCatalogueTest, TheGameShipsThirtyTwoLevelsOfWhichTenAreWonByCoins) {
  EXPECT_EQ(levels::count(), 32);
  // One more than the number of levels, the value the store reaches when the last level is passed.
  EXPECT_EQ(levels::max_level_passed(), 33);
  std::vector<int> coin_levels;
  // Runs from 0 to 33, one step past both ends, so numbers that are no level must also answer that
  // they are not coin levels.
  for (int level = 0; level <= levels::count() + 1; ++level)
    if (levels::is_coin_level(level)) coin_levels.push_back(level);
  EXPECT_EQ(coin_levels, (std::vector<int>{3, 6, 7, 8, 11, 12, 13, 14, 15, 17}));
  // The index counts places in the list of coin levels from zero: level 3 is first, so 0, and
  // level 17 is tenth, so 9. A level outside the list gives -1.
  EXPECT_EQ(levels::coin_index(3), 0);
  EXPECT_EQ(levels::coin_index(17), 9);
  EXPECT_EQ(levels::coin_index(4), -1);
}

TEST(LevelLoaderTest, ShippedLevelsLoadWithoutProblems) {
  int found = 0;
  for (int level = 1; level <= 32; ++level) {
    // A level without a file is passed over here; the count of found files below keeps the test
    // from passing on an empty folder.
    if (!std::filesystem::exists(level_file(kLevels, level))) continue;
    ++found;
    SCOPED_TRACE("level " + std::to_string(level));
    ks::Log log;
    log.set_stderr(false);
    // Each problem the loader writes is captured and turned into a failure further down, so a
    // shipped file that loads but drops an entry fails as well.
    log.set_capture(true);
    const auto data = load_level(kLevels, level, log);
    ASSERT_TRUE(data.has_value());
    for (const auto& line : log.captured()) ADD_FAILURE() << line.text;
    EXPECT_FALSE(data->pieces.empty());
    EXPECT_EQ(data->target_win > 0, levels::is_coin_level(level)) << "coin targets belong to coin levels";
    EXPECT_EQ(data->has_start, levels::is_coin_level(level)) << "only coin levels have their own start";
    if (data->target_win > 0) {
      // The text holds the number of coins shown to the player, and the level must hold at least
      // that many. It has to begin with a number, as std::stoi throws otherwise.
      EXPECT_GE(data->coins.size(), static_cast<std::size_t>(std::stoi(data->target_text)));
    }
  }
  EXPECT_GE(found, 4);
  ks::Log log;
  log.set_stderr(false);
  // Level 11 shows that the two targets differ: the text says 75 while 50 coins are enough to win.
  const auto eleven = load_level(kLevels, 11, log);
  ASSERT_TRUE(eleven.has_value());
  EXPECT_EQ(eleven->target_text, "75");
  EXPECT_EQ(eleven->target_win, 50);
  EXPECT_GE(eleven->coins.size(), 75u);
}

TEST(LevelLoaderTest, DamagedEntriesAreReportedAndSkipped) {
  struct Case {
    const char* what;
    const char* json;
    std::size_t pieces, coins;
    const char* problem;  // the start of the first problem, or "" for none
  };
  // Each entry gives the pieces and coins that must be left and the path of the first problem. A
  // damaged piece is dropped whole, but an unknown texture or a missing animation target costs
  // only that detail, so the piece stays. The coin row gives 10 coins and the single point one
  // more, 11 in all. A piece without a name is called after its shape and its place in the list,
  // as in box0 and box1.
  const Case cases[] = {
      {"a good piece", R"({"pieces": [{"shape": "wedge", "position": [1, 2, 3], "size": [4, 1, 6]}]})", 1, 0,
       ""},
      {"negative size", R"({"pieces": [{"position": [0, 0, 0], "size": [1, -1, 1]}]})", 0, 0,
       "pieces[0].size"},
      {"zero size", R"({"pieces": [{"position": [0, 0, 0], "size": [0, 1, 1]}]})", 0, 0, "pieces[0].size"},
      {"unknown shape", R"({"pieces": [{"shape": "torus", "position": [0, 0, 0]}]})", 0, 0,
       "pieces[0].shape"},
      {"no position", R"({"pieces": [{"shape": "box"}]})", 0, 0, "pieces[0]"},
      {"huge number", R"({"pieces": [{"position": [1e300, 0, 0]}]})", 0, 0, "pieces[0].position[0]"},
      {"text for a number", R"({"pieces": [{"position": [0, "up", 0]}]})", 0, 0, "pieces[0].position[1]"},
      {"trigger plank", R"({"pieces": [{"position": [0, 0, 0], "plank": true, "trigger": true}]})", 0, 0,
       "pieces[0]"},
      {"coin row", R"({"coins": [{"from": [0, 1, 0], "to": [9, 1, 0], "count": 10}, [3, 3, 3]]})", 0, 11, ""},
      {"empty coin row", R"({"coins": [{"from": [0, 1, 0], "to": [9, 1, 0], "count": 0}]})", 0, 0,
       "coins[0].count"},
      {"endless coin row", R"({"coins": [{"from": [0, 1, 0], "to": [9, 1, 0], "count": 100000}]})", 0, 0,
       "coins[0].count"},
      {"bad coin target", R"({"coin_target": {"text": "25", "win": -3}})", 0, 0, "coin_target.win"},
      {"not an object", R"([1, 2, 3])", 0, 0, "level"},
      {"unknown animation", R"({"pieces": [{"position": [0, 0, 0], "animation": {"kind": "dance"}}]})", 0, 0,
       "pieces[0].animation.kind"},
      {"animation without its target",
       R"({"pieces": [{"position": [0, 0, 0], "animation": {"kind": "ramp_down", "target": "Gone"}}]})", 1, 0,
       "pieces.box0.animation.target"},
      {"one bad piece of two", R"({"pieces": [{"position": [0, 0, 0]}, {"position": [0]}]})", 1, 0,
       "pieces[1]"},
      {"decor with a tag", R"({"pieces": [{"decor": true, "position": [0, 0, 0], "tag": "Floor"}]})", 0, 0,
       "pieces[0]"},
      {"a cone on the track", R"({"pieces": [{"shape": "cone", "position": [0, 0, 0]}]})", 0, 0,
       "pieces[0].shape"},
      {"an unknown model", R"({"pieces": [{"model": "yeti", "position": [0, 0, 0]}]})", 0, 0,
       "pieces[0].model"},
      {"an unknown pattern only loses the pattern",
       R"({"pieces": [{"position": [0, 0, 0], "texture": "plaid"}]})", 1, 0, "pieces[0].texture"},
      {"an animation cannot move decor",
       R"({"pieces": [{"name": "Tree", "decor": true, "position": [0, 0, 0]},
                      {"position": [0, 0, 0], "animation": {"kind": "ramp_down", "target": "Tree"}}]})",
       2, 0, "pieces.box1.animation.target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    // The text must be valid JSON in each case, because parse() throws otherwise. Broken syntax is
    // tested through load_level in another test.
    const LevelData data = parse_level(nlohmann::json::parse(c.json), problems);
    EXPECT_EQ(data.pieces.size(), c.pieces);
    EXPECT_EQ(data.coins.size(), c.coins);
    // An empty string starts with its closing zero, so this is false for the entries that expect
    // no problem.
    if (*c.problem) {
      ASSERT_FALSE(problems.empty());
      // rfind with position 0 can only match at the very start, so this tests a prefix and leaves
      // the rest of the wording free.
      EXPECT_EQ(problems.front().rfind(c.problem, 0), 0u) << problems.front();
    } else {
      // The message is built only when the check fails, and then there is a first problem to
      // print.
      EXPECT_TRUE(problems.empty()) << problems.front();
    }
  }
}

// Scenery: models and their instances, height fields and the atmosphere; what is wrong is left out.
TEST(LevelLoaderTest, SceneryIsReadAndItsMistakesLeftOut) {
  // One good entry of each kind stands beside its mistakes. The model nest is built from another
  // model, which is refused, so the piece that places nest fails too. The bad patches have a row
  // of three heights beside a row of two, z values that fall, and a negative x step.
  const char* doc = R"({
    "models": {
      "pine": [{"shape": "cone", "position": [0, 2, 0], "size": [2, 3, 2], "color": [0.1, 0.4, 0.2]},
               {"shape": "cylinder", "position": [0, 0.5, 0], "size": [0.3, 1, 0.3], "glow": true}],
      "nest": [{"model": "pine", "position": [0, 0, 0]}]},
    "pieces": [{"model": "pine", "position": [5, 0, 8], "size": [1.5, 2, 1.5], "color": [0.8, 0.8, 0.8]},
               {"model": "nest", "position": [9, 0, 8]}],
    "terrain": [
      {"x": [-10, 2.5], "z": [-8, 3, 30], "heights": [[0, 0.5, 1], [0, 0, 0], [4, 6, 9]],
       "color": [0.3, 0.5, 0.2], "peak": [1, 1, 1], "peak_above": 7, "texture": "grain"},
      {"x": [0, 1], "z": [0, 1], "heights": [[0, 0], [0, 0, 0]]},
      {"x": [0, 1], "z": [1, 0], "heights": [[0, 0], [0, 0]]},
      {"x": [0, -1], "z": [0, 1], "heights": [[0, 0], [0, 0]]}],
    "atmosphere": {"sky": {"horizon": [1, 0.6, 0.3], "clouds": 3}, "ambient": [0.2, 0.2, 0.3],
                   "fog": {"start": 90, "end": 20}, "sun": {"intensity": 0.5, "rotation": [20, 180, 0]}}
  })";
  std::vector<std::string> problems;
  const LevelData data = parse_level(nlohmann::json::parse(doc), problems);
  // The problems come in the order the parser works, with the atmosphere before the terrain
  // although the document has them the other way round. The loop compares them place by place, so
  // changing the parsing order breaks this test.
  const std::vector<std::string> expected = {"models.nest[0].model",  "pieces[1].model", "atmosphere.fog",
                                             "terrain[1].heights[1]", "terrain[2].z",    "terrain[3].x"};
  // Has to stop the test on a mismatch, since the loop below indexes both lists with the same
  // number.
  ASSERT_EQ(problems.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(problems[i].rfind(expected[i], 0), 0u) << problems[i];

  // Only pine is left: nest lost its single part and is not kept as an empty model.
  ASSERT_EQ(data.models.size(), 1u);
  const auto& pine = data.models.at("pine");
  ASSERT_EQ(pine.size(), 2u);
  EXPECT_TRUE(pine[0].decor) << "a model's parts are decor";
  EXPECT_EQ(pine[0].shape, PieceShape::Cone);
  EXPECT_TRUE(pine[1].glow);
  ASSERT_EQ(data.pieces.size(), 1u);
  EXPECT_TRUE(data.pieces[0].decor) << "placing a model makes decor";
  EXPECT_EQ(data.pieces[0].model, "pine");
  EXPECT_EQ(data.pieces[0].size, glm::vec3(1.5f, 2.0f, 1.5f));

  ASSERT_EQ(data.terrain.size(), 1u);
  const TerrainPatch& land = data.terrain[0];
  EXPECT_EQ(land.columns(), 3);
  // The two x values are a start and a step, not a range: -10 + 2 * 2.5 = -5 for the third column.
  EXPECT_FLOAT_EQ(land.x_at(2), -5.0f);
  // Rows have their own z values, so their distances may differ as long as the values rise.
  EXPECT_EQ(land.z, (std::vector<float>{-8, 3, 30}));
  // Heights are indexed by row and then by column, so this is the last point of the row at z = 30.
  EXPECT_FLOAT_EQ(land.heights[2][2], 9.0f);
  EXPECT_EQ(land.color_alt, land.color) << "one colour unless told two";
  EXPECT_FLOAT_EQ(land.peak_above, 7.0f);
  EXPECT_EQ(land.texture, "grain");

  // The bad fog costs only the fog; the rest of the atmosphere is still read.
  ASSERT_TRUE(data.atmosphere.has_value());
  const Atmosphere& a = *data.atmosphere;
  EXPECT_EQ(a.sky_horizon, glm::vec3(1.0f, 0.6f, 0.3f));
  // The document says 3, which is brought down to 1 and not reported as a problem.
  EXPECT_FLOAT_EQ(a.clouds, 1.0f) << "cloud cover is a share";
  EXPECT_EQ(a.sky_top, Atmosphere{}.sky_top) << "what is not given keeps its default";
  EXPECT_FALSE(a.fog) << "a fog that ends before it starts is no fog";
  EXPECT_FLOAT_EQ(a.sun_intensity, 0.5f);
  EXPECT_EQ(a.sun_rotation, glm::vec3(20.0f, 180.0f, 0.0f));
}

TEST(LevelLoaderTest, ListsPastTheirCapsAreCutWithAProblem) {
  using nlohmann::json;
  const json point = json::array({1, 2, 3});
  // Builds a JSON array with n copies of one item. Going through a vector keeps the result an
  // array whatever the item is.
  const auto many = [](std::size_t n, const json& item) { return json(std::vector<json>(n, item)); };
  // This model has exactly as many parts as it may have, so it is valid itself and can be used to
  // reach the limit on placed parts.
  json model = many(kMaxModelParts, {{"shape", "box"}, {"position", {0, 0, 0}}});
  json models = json::object();
  // The <= makes one model more than the cap, 201 in all, with a single part each so that no other
  // limit is met.
  for (std::size_t i = 0; i <= kMaxModels; ++i) models["m" + std::to_string(i)] = json::array({model[0]});
  // Two patches of 64 rows of 2100 heights: more land than a level may have, in fewer patches than its cap.
  json rows = json::array(), zs = json::array();
  // One patch has 64 * 2100 = 134400 heights and fits under 262144. Two have 268800, so the second
  // is refused while the number of patches is still far below its own limit.
  for (int r = 0; r < 64; ++r) {
    zs.push_back(r);
    rows.push_back(many(2100, 0.0));
  }
  const json patch = {{"x", {0, 1}}, {"z", zs}, {"heights", rows}};
  struct Case {
    const char* what;
    json doc;
    // Picks the list that this case is about, so one loop can check them all.
    std::function<std::size_t(const LevelData&)> count;
    std::size_t kept;
    const char* problem;
  };
  // Most cases go just past one cap and expect exactly the cap to be kept. Four rows of 500 coins
  // fill the 2000, so the fifth row, coins[4], is refused. A model of 500 parts can be placed 100
  // times before 50000 parts are reached, so pieces[100] is the first one left out.
  const Case cases[] = {
      {"pieces",
       {{"pieces", many(kMaxPieces + 1, {{"position", {0, 0, 0}}})}},
       [](const LevelData& l) { return l.pieces.size(); },
       kMaxPieces,
       "pieces: 10001 items, more than the 10000"},
      {"fuel",
       {{"fuel", many(kMaxFuel + 5, point)}},
       [](const LevelData& l) { return l.fuel.size(); },
       kMaxFuel,
       "fuel: 205 items"},
      {"checkpoints",
       {{"checkpoints", many(kMaxCheckpoints + 1, point)}},
       [](const LevelData& l) { return l.checkpoints.size(); },
       kMaxCheckpoints,
       "checkpoints: 201 items"},
      {"parking",
       {{"parking", many(kMaxParking + 1, {{"position", {0, 0, 0}}})}},
       [](const LevelData& l) { return l.parking.size(); },
       kMaxParking,
       "parking: 51 items"},
      {"single coins",
       {{"coins", many(kMaxLevelCoins + 1, point)}},
       [](const LevelData& l) { return l.coins.size(); },
       kMaxLevelCoins,
       "coins: 2001 items"},
      {"rows of coins",
       {{"coins", many(5, {{"from", {0, 0, 0}}, {"to", {9, 0, 0}}, {"count", 500}})}},
       [](const LevelData& l) { return l.coins.size(); },
       kMaxLevelCoins,
       "coins[4]: the level already has 2000"},
      {"models",
       {{"models", models}},
       [](const LevelData& l) { return l.models.size(); },
       kMaxModels,
       "models: 201 models"},
      {"parts of a model",
       {{"models", {{"big", many(kMaxModelParts + 1, model[0])}}}},
       [](const LevelData& l) { return l.models.at("big").size(); },
       kMaxModelParts,
       "models.big: 501 items"},
      {"placed model parts",
       {{"models", {{"big", model}}},
        {"pieces",
         many(kMaxPlacedModelParts / kMaxModelParts + 1, {{"model", "big"}, {"position", {0, 0, 0}}})}},
       [](const LevelData& l) { return l.pieces.size(); },
       kMaxPlacedModelParts / kMaxModelParts,
       "pieces[100].model: the level already places 50000 model parts"},
      {"terrain patches",
       {{"terrain",
         many(kMaxTerrainPatches + 1, {{"x", {0, 1}}, {"z", {0, 1}}, {"heights", {{0, 0}, {0, 0}}}})}},
       [](const LevelData& l) { return l.terrain.size(); },
       kMaxTerrainPatches,
       "terrain: 33 items"},
      {"heights over every patch",
       {{"terrain", many(2, patch)}},
       [](const LevelData& l) { return l.terrain.size(); },
       1,
       "terrain[1]: more than 262144 heights"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    const LevelData level = parse_level(c.doc, problems);
    EXPECT_EQ(c.count(level), c.kept);
    // The test has to stop here if there is no problem, because the next line reads the first one.
    ASSERT_EQ(problems.size(), 1u) << "one line for the whole cut, not one per item";
    EXPECT_TRUE(problems[0].starts_with(c.problem)) << problems[0];
  }

  // A file past its size is not read at all (a sparse file: no disk is filled).
  ks::test::TempDir dir;
  { std::ofstream(level_file(dir.path(), 9)) << "{}"; }
  // One byte over the limit: 16 MiB is 16777216 bytes, and the message must name 16777217.
  std::filesystem::resize_file(level_file(dir.path(), 9), kMaxLevelFileBytes + 1);
  ks::Log log;
  log.set_stderr(false);
  log.set_capture(true);
  EXPECT_FALSE(load_level(dir.path(), 9, log).has_value());
  EXPECT_TRUE(log.has_line("level9.json: 16777217 bytes, more than the 16 MiB a level file may have"));
}

TEST(LevelLoaderTest, MissingOrBrokenFilesGiveNoLevel) {
  ks::test::TempDir dir;
  // The text breaks off inside the list, so the parser fails and no level comes back. The stream
  // is a temporary that closes at the end of the statement, so the file is complete on disk before
  // it is loaded.
  std::ofstream(level_file(dir.path(), 4)) << "{ \"level\": 4, \"pieces\": [";
  // Valid JSON that names the wrong level. This is reported but does not stop the load, and the
  // number from the file name is used.
  std::ofstream(level_file(dir.path(), 5)) << R"({"level": 6, "pieces": []})";
  ks::Log log;
  log.set_stderr(false);
  log.set_capture(true);
  EXPECT_FALSE(load_level(dir.path(), 3, log).has_value());
  EXPECT_TRUE(log.has_line("level3.json: no level file"));
  EXPECT_FALSE(load_level(dir.path(), 4, log).has_value());
  EXPECT_TRUE(log.has_line("level4.json: not valid JSON"));
  const auto five = load_level(dir.path(), 5, log);
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(five->level, 5) << "the file's place wins over what it says";
  EXPECT_TRUE(log.has_line("level5.json: level: says 6, the file is level 5"));
}

TEST(LevelLoaderTest, AFileReadBeforeIsReadAgainOnlyWhenItChanges) {
  ks::test::TempDir dir;
  // The wrong level number is there on purpose: it makes each load write one problem, which shows
  // below whether a repeated load still reports it.
  std::ofstream(level_file(dir.path(), 2)) << R"({"level": 3, "objective": "First", "pieces": []})";
  ks::Log log;
  log.set_stderr(false);
  log.set_capture(true);
  ASSERT_EQ(load_level(dir.path(), 2, log)->objective, "First");
  // Without this the line from the first load would still be captured, and the check after the
  // second load would prove nothing.
  log.clear_captured();
  ASSERT_EQ(load_level(dir.path(), 2, log)->objective, "First");
  EXPECT_TRUE(log.has_line("level2.json: level: says 3, the file is level 2")) << "told again on every load";

  // The new text has another length, so the change shows in the file's size even if both writes
  // get the same time stamp.
  std::ofstream(level_file(dir.path(), 2)) << R"({"level": 2, "objective": "Second, longer", "pieces": []})";
  log.clear_captured();
  EXPECT_EQ(load_level(dir.path(), 2, log)->objective, "Second, longer");
  // The problem belonged to the old contents and must go away with them.
  EXPECT_FALSE(log.has_line("level2.json: level: says 3, the file is level 2"));
  // What was read earlier must not be handed out once its file has been removed.
  std::filesystem::remove(level_file(dir.path(), 2));
  EXPECT_FALSE(load_level(dir.path(), 2, log).has_value()) << "a file gone is gone";
}

TEST(LevelLoaderTest, AnAsynchronousLoadShowsOneStepPerLevelRoot) {
  ks::test::Harness h;
  ks::set(h.store(), keys::Level, 1);
  // Starts from another scene, so the gameplay scene is really built by the asynchronous load.
  h.load(1);
  auto op = h.engine().scenes().load_async(scenes::kGamePlay);
  ASSERT_NE(op, nullptr);
  // A set keeps each progress value once, so its size counts the steps and not the frames.
  std::set<float> seen;
  float last = 0.0f;
  while (!op->is_done()) {
    h.frames(1);
    EXPECT_GE(op->progress(), last);
    last = op->progress();
    // Values from 0.9 on are not counted as steps of building the level roots.
    if (last < 0.9f) seen.insert(last);
    // Ends the test if the progress keeps moving in ever smaller steps; the 32 level roots need
    // far fewer than 64.
    ASSERT_LT(seen.size(), 64u);
  }
  // If several roots were built in one frame, fewer different values would be seen and this would
  // fail.
  EXPECT_GE(seen.size(), 31u) << "a step for each level root";
  EXPECT_EQ(h.active_scene(), scenes::kGamePlay);
}

}  // namespace
