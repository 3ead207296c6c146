/*
 * Checks the dumps that turn a live scene into text. Each test builds a fresh ScriptWorld, alters
 * a few objects and reads the result back. The object tree comes first, as JSON, and the panel
 * summary and the printed form are both made from that JSON, not from the engine, so an error in
 * the tree shows up in them too.
 */
#include "app/dump.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/app/script_world.h"

namespace ks::test {
namespace {

// Returns a reference into the given JSON, so the tree must outlive the result. A missing name
// marks the test as failed and yields a shared null value.
const nlohmann::json& child_named(const nlohmann::json& object, std::string_view name) {
  for (const auto& c : object["children"])
    if (c["name"] == name) return c;
  static const nlohmann::json kMissing;
  ADD_FAILURE() << "no child " << name << " in " << object["name"];
  return kMissing;
}

TEST(Dump, ObjectTreeShowsFlagsComponentsAndTheirFields) {
  ScriptWorld world;
  Engine& e = world.engine();
  SceneObject* canvas = e.find_path("Canvas");
  ASSERT_TRUE(canvas);
  e.find_path("Canvas/Title")->set_tag("Heading");
  e.destroy(*e.find_path("Canvas/Later"));  // waiting for the end of the frame: already gone from dumps

  const nlohmann::json tree = dump_tree(e, canvas);
  EXPECT_EQ(tree["name"], "Canvas");
  EXPECT_EQ(tree["path"], "Canvas");
  EXPECT_EQ(tree["components"][0]["type"], "Canvas");

  const nlohmann::json& hidden = child_named(tree, "Hidden");
  EXPECT_EQ(hidden["active_self"], false);
  EXPECT_EQ(hidden["active"], false);
  const nlohmann::json& inner = child_named(child_named(tree, "Group"), "Inner");
  EXPECT_EQ(inner["path"], "Canvas/Group/Inner");
  EXPECT_EQ(inner["active_self"], true);
  EXPECT_EQ(inner["active"], true);
  // The button's own flag is on; its group takes the click away, and the dump tells both apart.
  const nlohmann::json& button = inner["components"][1];
  EXPECT_EQ(button["type"], "Button");
  EXPECT_EQ(button["enabled"], true);
  EXPECT_EQ(button["interactable"], true);
  EXPECT_EQ(button["clickable"], false);
  // Here the button's own flag is off, unlike Inner, whose flag is on but whose group blocks it.
  EXPECT_EQ(child_named(tree, "Locked")["components"][1]["interactable"], false);

  const nlohmann::json& title = child_named(tree, "Title");
  EXPECT_EQ(title["tag"], "Heading");
  EXPECT_EQ(title["components"][0]["type"], "Text");
  EXPECT_EQ(title["components"][0]["text"], "Hello");
  for (const auto& c : tree["children"]) EXPECT_NE(c["name"], "Later");

  // A null root asks for every scene instead of one subtree.
  const nlohmann::json all = dump_tree(e, nullptr);
  ASSERT_EQ(all["scenes"].size(), 2u);
  EXPECT_EQ(all["scenes"][0]["name"], "Alpha");
  EXPECT_EQ(all["scenes"][0]["index"], 0);
  EXPECT_EQ(all["scenes"][1]["index"], -1);  // the scene that holds objects surviving loads
  bool found = false;
  // JSON values compare by content, so this matches only if the whole Canvas subtree is equal,
  // down to each field.
  for (const auto& r : all["scenes"][0]["roots"]) found |= r == tree;
  EXPECT_TRUE(found) << "the whole dump holds the same object tree";
}

// Buttons come before loose texts, and a button's label is folded into its own line, with quotes
// escaped. Inner is listed as not interactable although its own flag is on, so the summary goes by
// whether a click would work.
TEST(Dump, PanelSummaryListsWhatAPlayerSees) {
  ScriptWorld world;
  Engine& e = world.engine();
  e.find_path("Canvas/Panel/OkButton/Label")->get_component<Text>()->set_text("Start \"now\"");
  const std::string summary = describe_panel(dump_tree(e, e.find_path("Canvas")));
  EXPECT_EQ(summary,
            "Canvas\n"
            "  button OkButton: \"Start \\\"now\\\"\" (interactable)\n"
            "  button Locked: \"\" (not interactable)\n"
            "  button Inner: \"\" (not interactable)\n"
            "  text Title: \"Hello\"\n");
}

TEST(Dump, TextThatIsNotUtf8StillPrints) {
  ScriptWorld world;
  Engine& e = world.engine();
  // The byte 0xFF never occurs in valid UTF-8, and the JSON library throws on such text by
  // default. The printer must put U+FFFD in its place, which is the three bytes EF BF BD.
  e.find_path("Canvas/Title")->get_component<Text>()->set_text("bad \xff byte");
  const std::string out = pretty_json(dump_tree(e, e.find_path("Canvas/Title")));
  EXPECT_NE(out.find("bad \xEF\xBF\xBD byte"), std::string::npos) << out;
}

}  // namespace
}  // namespace ks::test
