// The game's own data is read strictly: every fault in a template, the style, the level table or a
// layout is a load error naming the file and the field, never a silent default, a throw or a crash.
#include <fstream>

#include "core/game_progress_manager.h"
#include "core/rules/level_layout.h"
#include "platform/sdl/shapes.h"
#include "progression/maps/map_manager.h"
#include "support/game_fixture.h"
#include "support/log_capture.h"

namespace tw {
namespace {

// Feeds deliberately faulty JSON to the loaders and compares the messages that come back with the
// expected ones. Template faults go through Refused, which builds from text in memory; the level
// table and layout tests also pass text straight to their readers. The style tests and the last
// two tests write files into the test's temporary folder and point Resources at it, so the
// managers read them by their usual route. That folder setting is shared state, so files must be
// written and the folder switched before anything is loaded from it.
class StrictTemplateTest : public testing::GameTest {
 protected:
  // Builds `text` as template "Bad" and answers its errors; the build must fail and leave nothing.
  std::vector<std::string> Refused(const std::string& text) {
    // A canvas of its own gives the build a parent, so a child count of 0 afterwards shows that a
    // refused template left no half-built node behind.
    Node* canvas = harness->scene().CreateCanvas("Scratch", 0);
    std::vector<std::string> errors;
    // Starts as null so that the checks below still have a defined value to look at if the build
    // throws before assigning it.
    Node* n = nullptr;
    // Parsing happens inside the check too, so a throw from either the parse or the build is
    // reported together with the text that caused it.
    EXPECT_NO_THROW(n = Templates::InstantiateJson(Json::parse(text), "Bad", canvas, &errors)) << text;
    EXPECT_EQ(n, nullptr) << text;
    EXPECT_EQ(canvas->childCount(), 0u) << text;
    // Removed at once because a test may call this many times in one scene, each time with a
    // canvas of the same name.
    canvas->DestroyImmediate();
    return errors;
  }
  // Points the game at a data folder of the shipped screens with this style file.
  void UseStyle(const std::string& style) {
    namespace fs = std::filesystem;
    std::string data = dir.path() + "/data";
    fs::create_directories(data + "/ui");
    // style.json must be left out: if it were linked, the write below would follow the link and
    // overwrite the source file. Creating a link whose name already exists throws, so this helper
    // can be called once per test.
    for (auto& e : fs::directory_iterator(fs::path(TW_SOURCE_DATA_DIR) / "ui"))
      if (e.path().filename() != "style.json")
        fs::create_symlink(e.path(), data + "/ui/" + e.path().filename().string());
    fs::create_directory_symlink(fs::path(TW_SOURCE_DATA_DIR) / "lang", data + "/lang");
    // The temporary stream is closed at the end of this statement, so the style is completely on
    // disk before the folder is switched.
    std::ofstream(data + "/ui/style.json") << style;
    Resources::SetDataDir(data);
    // Comes after the switch, so that what is parsed from here on is read from the new folder.
    Templates::ClearCache();
  }
};

// Four faults in one template must give four messages: the loader goes on past the first one and
// into the children. A child is named by its path, such as Bad/Icon, the root by its own name.
TEST_F(StrictTemplateTest, MisspelledKeysAndComponentsNameTheTemplateNodeAndKey) {
  auto errors = Refused(R"({"name":"Bad","rect":{"szie":[100,100]},"children":[
      {"name":"Icon","picture":{"spirte":"shape/star"}},
      {"name":"Label","text":{"value":"Hi","colour":"#FFFFFF"}},
      {"name":"Ok","buton":{}}]})");
  // Sorting keeps the order of reporting out of the test. The root's message comes last because
  // '/' sorts before ':', which puts "Bad/Ok" ahead of "Bad: rect".
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{"template Bad: Bad/Icon: picture.spirte: unknown key",
                                              "template Bad: Bad/Label: text.colour: unknown key",
                                              "template Bad: Bad/Ok: buton: unknown key",
                                              "template Bad: Bad: rect.szie: unknown key"}));
}

TEST_F(StrictTemplateTest, UnknownValuesAndWrongTypesAreLoadErrors) {
  struct Case {
    // For example "scale":1000 becomes {"name":"Bad","scale":1000}, so each case carries a single
    // fault in an otherwise plain node.
    const char* node;  // the node's keys, inside {"name":"Bad", ...}
    // Only a part of the message has to match, so an entry may stop before the end of a long one.
    const char* error;
  };
  // The numeric cases sit outside what the field can hold or use. 4294967296 is 2^32: cut to 32
  // bits it would become 0, a sorting order that looks perfectly valid, so it has to be refused
  // before the conversion.
  const Case cases[] = {
      {R"("picture":{"type":"slice"})",
       "Bad: picture.type: unknown value slice (one of simple, sliced, filled)"},
      {R"("layout":{"kind":"diagonal"})", "Bad: layout.kind: unknown value diagonal"},
      {R"("text":{"align":"centre"})", "Bad: text.align: unknown value centre"},
      {R"("picture":{"sprite":"shape/rounded"})", "Bad: picture.sprite: unknown sprite shape/rounded"},
      {R"("picture":{"sprite":"pictures/none.png"})",
       "Bad: picture.sprite: unknown sprite pictures/none.png"},
      {R"("text":{"font":"italic"})", "Bad: text.font: unknown font italic"},
      {R"("text":{"font":"@nosuch"})", "Bad: text.font: unknown style font @nosuch"},
      {R"("picture":{"sprite":"@nosuch"})", "Bad: picture.sprite: unknown style frame @nosuch"},
      {R"("rect":{"size":"@nosuch"})", "Bad: rect.size: unknown style size @nosuch"},
      {R"("picture":{"color":"@nosuch"})", "Bad: picture.color: unknown style colour @nosuch"},
      {R"("picture":{"color":"red"})", "Bad: picture.color: colour red is not"},
      {R"("controller":"Nope")", "template Bad: unknown controller Nope"},
      {R"("bind":{"x":"."})", "Bad: bind: bindings without a controller"},
      {R"("active":"yes")", "Bad: active: not true or false"},
      {R"("rect":{"pos":[1,2,3]})", "Bad: rect.pos: not [x, y]"},
      {R"("children":{"name":"x"})", "Bad: children: not an array"},
      // These threw out of the loader and ended the game.
      {R"("layout":{"padding":[1,"2",3,4]})", "Bad: layout.padding: not [left, right, top, bottom]"},
      {R"("picture":{"color":[1,"x",0]})",
       "Bad: picture.color: colour array holds something other than numbers"},
      {R"("text":{"color":[0.5,0.5,null,1]})",
       "Bad: text.color: colour array holds something other than numbers"},
      // Numbers beyond what the fields hold were converted with undefined results.
      {R"("canvas":{"sortingOrder":4294967296})", "Bad: canvas.sortingOrder: not a 32-bit integer"},
      {R"("canvas":{"sortingOrder":1e30})", "Bad: canvas.sortingOrder: not a 32-bit integer"},
      {R"("layout":{"columns":-9223372036854775808})", "Bad: layout.columns: not a 32-bit integer"},
      {R"("rect":{"pos":[1e300,0]})", "Bad: rect.pos: not [x, y] or a number within"},
      {R"("picture":{"amount":1e39})", "Bad: picture.amount: not a number from 0 to 1"},
      // Values the layout and drawing passes would divide by or convert past an int.
      {R"("layout":{"kind":"grid","cell":[0,100]})",
       "Bad: layout.cell: not [x, y] of numbers from 1 to 1e+06"},
      {R"("layout":{"gridSpacing":-5})", "Bad: layout.gridSpacing: not [x, y] of numbers from 0 to 1e+06"},
      {R"("rect":{"anchor":[0.5,7]})", "Bad: rect.anchor: not [x, y] of numbers from 0 to 1"},
      {R"("scale":1000)", "Bad: scale: not [x, y] of numbers from -100 to 100"},
      {R"("text":{"size":0})", "Bad: text.size: not a number from 1 to 500"},
  };
  for (const Case& c : cases) {
    auto errors = Refused(std::string(R"({"name":"Bad",)") + c.node + "}");
    // Exactly one message, so a fault may not set off follow-on errors. It is an ASSERT because
    // errors[0] is read next; a failure here therefore also skips the remaining cases.
    ASSERT_EQ(errors.size(), 1u) << c.node;
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    // In "template Bad: Bad: scale" the first Bad is the template, the second the node.
    EXPECT_EQ(errors[0].rfind("template Bad: ", 0), 0u) << errors[0];
  }
}

TEST_F(StrictTemplateTest, EveryShapeTheBackEndDrawsIsAKnownSprite) {
  // The loader's list of shapes must follow the drawn ones, or a template could not use a new shape.
  Node* canvas = harness->scene().CreateCanvas("Scratch", 0);
  for (const auto& shape : sdl::Shapes()) {
    std::vector<std::string> errors;
    Node* n = Templates::InstantiateJson(Json::parse(R"({"picture":{"sprite":"shape/)" + shape.name + "\"}}"),
                                         "Shape", canvas, &errors);
    EXPECT_NE(n, nullptr) << shape.name << ": " << (errors.empty() ? "" : errors[0]);
    // Each shape's node goes before the next is built, so the canvas holds one at a time.
    if (n) n->DestroyImmediate();
  }
}

TEST_F(StrictTemplateTest, StyleNamesResolveAndAColourThatNamesItselfIsALoadError) {
  // alias reaches a real colour in one step, self points at itself, and a and b point at each
  // other, which a check for direct self-reference alone would miss.
  UseStyle(R"({
    "colors": {"ok": "#336699", "alias": "@ok", "self": "@self", "a": "@b", "b": "@a"},
    "fonts": {"title": {"font": "bold", "size": 46}},
    "frames": {"panel": {"sprite": "shape/round_rect_large", "type": "sliced"}},
    "sizes": {"button": [280, 100]}})");
  Node* canvas = harness->scene().CreateCanvas("Scratch", 0);
  // Builds although the style also holds colours that go in circles: a template is refused only
  // for the names it uses. The null error list shows that a caller may do without the messages.
  Node* n = Templates::InstantiateJson(Json::parse(R"({"name":"Good","rect":{"size":"@button"},
      "picture":{"sprite":"@panel","color":"@alias"},"text":{"font":"@title","color":"@ok"}})"),
                                       "Good", canvas, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->size, (Vec2{280, 100}));
  // One frame name supplies both the sprite and the picture type, while the colour beside it in
  // the template still applies.
  EXPECT_EQ(n->picture->sprite, "shape/round_rect_large");
  EXPECT_EQ(n->picture->type, PictureType::Sliced);
  // Followed through two names: @alias gives @ok, which gives #336699.
  EXPECT_EQ(n->picture->color, Color::Rgb(0x336699));
  EXPECT_EQ(n->text->font, "bold");
  EXPECT_EQ(n->text->fontSize, 46.f);
  canvas->DestroyImmediate();

  // Recursed until the stack overflowed.
  for (const char* name : {"self", "a"}) {
    auto errors = Refused(std::string(R"({"name":"Bad","picture":{"color":"@)") + name + "\"}}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("names itself"), std::string::npos) << errors[0];
    // Asked directly, and without the '@', a colour that goes in circles yields the caller's
    // fallback.
    EXPECT_EQ(Templates::StyleColor(name, Color::Black()), Color::Black());
  }
  std::vector<std::string> styleErrors;
  EXPECT_FALSE(Templates::ValidateStyle(styleErrors));
  std::sort(styleErrors.begin(), styleErrors.end());
  // Both members of the a and b circle are reported, each under its own name; ok and alias cause
  // no message.
  EXPECT_EQ(styleErrors, (std::vector<std::string>{"style: colors.a: style colour @a names itself",
                                                   "style: colors.b: style colour @b names itself",
                                                   "style: colors.self: style colour @self names itself"}));
}

TEST(LevelTableTest, FaultsNameTheTableTheRowAndTheField) {
  const std::string good =
      R"({"ID":1,"MapID":1,"LevelID":1,"Map":1,"Difficulty":3,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15})";
  // Makes a second row that differs from the good one in a single field. The value is JSON text,
  // so "3" gives a number and "\"3\"" a string; an empty value removes the field.
  auto row = [&](const std::string& field, const std::string& value) {
    Json j = Json::parse(good);
    // Set before the field is changed, so that row("ID", "1") can still replace the correct
    // position with a wrong one.
    j["ID"] = 2;
    if (value.empty())
      j.erase(field);
    else
      j[field] = Json::parse(value);
    return j;
  };
  struct Case {
    Json secondRow;
    const char* error;
  };
  // Two kinds of oversized number get different messages: 4294967296 is an integer that does not
  // fit 32 bits, while 1e10 is parsed as a floating-point number and so is no integer at all,
  // though its value is whole.
  const Case cases[] = {
      {row("Map", ""), "level table Level: row 2.Map: missing"},
      {row("Difficulty", "\"3\""), "level table Level: row 2.Difficulty: not an integer"},
      {row("BaseGold", "4294967296"), "level table Level: row 2.BaseGold: outside the 32-bit integer range"},
      {row("Map", "1e10"), "level table Level: row 2.Map: not an integer"},
      {row("Dificulty", "3"), "level table Level: row 2.Dificulty: unknown field"},
      {row("ID", "1"), "level table Level: row 2.ID: 1, must be its position 2"},
      // NowMapName subtracted one from this and overflowed.
      {row("MapID", "-2147483648"), "level table Level: row 2.MapID: -2147483648 is not a map (1 to 21)"},
      {row("MapID", "22"), "level table Level: row 2.MapID: 22 is not a map (1 to 21)"},
      {row("StarGold2", "-1"), "level table Level: row 2.StarGold2: -1 is negative"},
      {Json::array(), "level table Level: row 2: not an object"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    // The good row comes first, so the messages must count rows from 1 and blame row 2.
    EXPECT_FALSE(ReadLevelTable("[" + good + "," + c.secondRow.dump() + "]", errors)) << c.error;
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  std::vector<std::string> errors;
  auto rows = ReadLevelTable("[" + good + "]", errors);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(rows->at(0).StarGold3, 15);
  // The list is still empty after the good table, so the single line expected next comes from this
  // call.
  EXPECT_FALSE(ReadLevelTable("{}", errors));
  EXPECT_EQ(errors, std::vector<std::string>{"level table Level: not a JSON array of rows"});
}

TEST(LayoutReadTest, FaultsNameTheLayoutAndTheField) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The count is cut down to a multiple of 3 over all layers together: 1 tile leaves 0, and so
  // does one tile on each of two layers, while 3 tiles stay 3.
  const Case cases[] = {
      // Fix3Multiple drops both tiles: an empty board that never ends.
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0]]}]})",
       "layout L: 1 tiles: none left once the count is made a multiple of 3"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0]]},{"p":[0,0],"t":[[50,0,0]]}]})",
       "layout L: 2 tiles: none left once the count is made a multiple of 3"},
      {R"({"p":[0,0],"l":[{"p":[0,0],"t":[[4294967296,0,0],[0,0,0],[100,0,0]]}]})",
       "layout L: l[0].t[0][0]: outside the 32-bit integer range"},
      {R"({"p":[0,1e12],"l":[{"p":[0,0],"t":[[0,0,0],[0,0,0],[100,0,0]]}]})",
       "layout L: p[1]: not an integer"},
      {R"({"p":[0,0]})", "layout L: l: missing"},
      {R"({"p":"0,0","l":[]})", "layout L: p: not an array"},
      {R"({"p":[0,0],"l":[],"q":1})", "layout L: q: unknown field"},
      {R"({"p":[0,0],"l":[{"p":[0,0]}]})", "layout L: l[0].t: missing"},
      {"[", "layout L: not valid JSON at byte 2"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
       "layout L: nested deeper than 64 levels at byte 64"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(rules::ReadLayout(c.text, "L", errors)) << c.text;
    // Guards the read of errors[0]. Only the first message is compared, so a layout may report
    // more after it.
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_EQ(errors[0], c.error);
  }
  std::vector<std::string> errors;
  // The third number in p is accepted, and three tiles are the smallest board that keeps any.
  auto three =
      rules::ReadLayout(R"({"p":[0,0,7],"l":[{"p":[0,0],"t":[[0,0,0],[100,0,0],[200,0,0]]}]})", "L", errors);
  ASSERT_TRUE(three);
  EXPECT_EQ(rules::TileCount(*three), 3);
}

class BrokenTablesInTheGameTest : public testing::GameTest {
 protected:
  // Can be called repeatedly: existing folders are no error, and writing a name again replaces its
  // content. The data folder holds only what the test has written, with none of the shipped files.
  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir.path() + "/data/Levels");
    std::ofstream(dir.path() + "/data/" + name) << text;
    Resources::SetDataDir(dir.path() + "/data");
  }
};

TEST_F(BrokenTablesInTheGameTest, ATableWithAFaultIsNotPlayedFromAndALayoutWithNoTileLeftIsRefused) {
  // In place before the first load, so that the messages logged by the managers are caught.
  testing::LogCapture log;
  Write(
      "Level.json",
      R"([{"ID":1,"MapID":-2147483648,"LevelID":1,"Map":1,"Difficulty":3,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
  EXPECT_FALSE(MapManager::instance().InitLevelDifficultyData());
  EXPECT_EQ(log.errors,
            std::vector<std::string>{"level table Level: row 1.MapID: -2147483648 is not a map (1 to 21)"});
  // The faulty row is not kept, so the map name asked for next has no row to work from and comes
  // back empty.
  EXPECT_TRUE(MapManager::instance().levelData.empty());
  EXPECT_EQ(MapManager::instance().NowMapName(), "");

  // Two tiles: refused like a missing layout, with one line naming it.
  Write(
      "Level.json",
      R"([{"ID":1,"MapID":1,"LevelID":1,"Map":4,"Difficulty":3,"BaseGold":20,"StarGold1":5,"StarGold2":10,"StarGold3":15}])");
  // The file name follows the row's Map field: level 1 has Map 4, hence Levels/4.
  Write("Levels/4.json", R"({"p":[0,0],"l":[{"p":[0,0],"t":[[0,0,0],[100,0,0]]}]})");
  // Drops the first table's message; the comparison at the end then also shows that loading the
  // corrected table logged nothing.
  log.errors.clear();
  ASSERT_TRUE(MapManager::instance().InitLevelDifficultyData());
  // The table itself loads; the bad layout is found only when the level's data is asked for.
  EXPECT_FALSE(GameProgressManager::instance().GetNowLevelData());
  EXPECT_EQ(log.errors, std::vector<std::string>{
                            "layout Levels/4: 2 tiles: none left once the count is made a multiple of 3"});
}

TEST_F(BrokenTablesInTheGameTest, ShippedAppSettingsNameEachMissingWrongOrUnknownKey) {
  Json settings = Json::object();
  // Every known key starts out as a string, so each problem found comes from the changes below.
  for (const auto& key : AppSettings::KnownKeys()) settings[key] = "x";
  settings["kAppId"] = 1000000001;
  settings.erase("MaxSdkKey");
  // A misspelt key counts twice: the proper name is missing and the written one is unknown.
  settings["MaxSdkKy"] = "x";
  Write("app_settings.json", settings.dump());
  auto problems = AppSettings::CheckShipped();
  std::sort(problems.begin(), problems.end());
  EXPECT_EQ(problems,
            (std::vector<std::string>{"app settings data/app_settings.json: MaxSdkKey: missing",
                                      "app settings data/app_settings.json: MaxSdkKy: unknown key",
                                      "app settings data/app_settings.json: kAppId: not a string"}));
}

}  // namespace
}  // namespace tw
