// What every behaviour class of the game shows to scenes and to the state dump: its fields in
// declaration order with who sets them ("scene" or the behaviour's "own"), and its bound
// operations with their argument types. One table for every class, checked against the
// registry and against the dump of a fresh instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace game {
namespace {

// A single table of expected shapes drives two parameterised tests and one sweep over the content.
// The first test rewrites the registry's entry for a class in the table's own notation and
// compares the lists in order. The second puts a bare instance in a one-object scene, dumps it and
// compares field names as sets. The sweep gathers the class names used in the content's JSON and
// looks for a row for each. A field or operation that is added, renamed or moved in a class with a
// row therefore needs the same change in that row.
struct ClassShape {
  // Serves as the registry key, as the class named in the probe scene and as the suffix of the
  // test name. It must therefore match the registered name exactly, be unique in the table and
  // hold only letters, digits and underscores.
  const char* cls;
  // The order counts for the registry test but not for the dump test, which cuts each entry at its
  // last colon and keeps the name in front.
  std::vector<std::string> fields;  // "name:scene" or "name:own"
  // Argument types are joined by a comma and one space, and an operation without arguments keeps
  // its empty brackets, as in "ac()". The strings are compared as text, so spacing matters.
  std::vector<std::string> ops;     // "name(argument types)"
};
// GoogleTest prints a parameter through this operator, so a failing case shows the class name
// instead of the raw bytes of the struct. It has to stay in the namespace of ClassShape to be
// found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const ClassShape& s) { return os << s.cls; }

// Rows run in byte order of the class name: capitals come before small letters, and
// kursuncontrol10 before kursuncontrol5. The tests do not rely on that order. A row with two empty
// lists still checks something: the class must be registered, with no fields and no operations,
// and its dump must show no keys. A second row for the same class would repeat a test name, which
// GoogleTest refuses.
const std::vector<ClassShape> kShapes = {
    {"FighterSurfacesControl",
     {"tex:scene", "rightElevator:scene", "leftElevator:scene", "rightFlap:scene", "leftFlap:scene", "rightRudder:scene", "leftRudder:scene", "MRx:scene", "MRy:scene", "MRz:scene", "maxAngle:scene", "flapMaxAngle:scene", "rudderMaxAngle:scene", "rightElevatorSetAngle:scene", "leftElevatorSetAngle:scene", "useMouse:scene", "turnFlap:scene", "f:own", "turnSpeed:scene", "angleX:own", "c1:own", "c2:own", "c3:own", "s1:own", "s2:own", "s3:own", "w:own", "x:own", "y:own", "z:own"},
     {}},
    {"NewBehaviourScript",
     {},
     {}},
    {"RandomRotator",
     {"tumble:scene"},
     {}},
    // The process-wide values (the live manager, the retry clock) and the constant retry period
    // belong to no scene object, so they do not show.
    {"Rewarded",
     {"Rewarded_ID:scene", "rewardBasedVideo:own", "otomatik_ac:own", "rewarded_yuklu:own"},
     {"ShowRewardBasedVideo()", "RequestRewardBasedVideo()"}},
    {"SmoothMouseLook",
     {"mouseAccel:own"},
     {}},
    // The last three are public but kept out of the scene editor.
    {"SpinFree",
     {"spin:scene", "spinParent:scene", "speed:scene", "clockwise:own", "direction:own", "directionChangeSpeed:own"},
     {}},
    {"ayarlar",
     {"ayarpaneli:scene", "panel1:scene", "panel2:scene", "muzikyazisi:scene", "efektyazisi:scene", "pedyazisi:scene",
      "muzikazalt:scene", "muzikartir:scene", "efektazalt:scene", "efektartir:scene", "pedazalt:scene", "pedartir:scene",
      "solakdugmesi:scene", "tersdugmesi:scene", "seviyeyazisi:scene", "enyuksek:own", "panel1acikti:own", "panel2acikti:own"},
     {"ac()", "kapat()", "muzik(int)", "efekt(int)", "pedboyu(int)", "solak()", "ters()"}},
    {"barscript",
     {"Fuelbar:scene", "fuel:scene", "player:own", "erisimplayer:own", "Randomgoktasi:own", "erisimtemas:own"},
     {}},
    {"bulletbarscript",
     {"Bulletbar:scene", "bullet:scene"},
     {}},
    {"cameracontrol",
     {"player:scene", "distance:own", "hit:own"},
     {}},
    {"contact_event",
     {"explosion:scene", "playerexplosion:scene", "bar:own", "barerisim:own", "Randomgoktasi:own", "erisim:own", "player:own", "playererisim:own"},
     {}},
    {"contact_event_fuel",
     {"explosion:scene"},
     {}},
    {"contact_event_jet",
     {"explosion:scene", "playerexplosion:scene", "jetenemy:own", "erisimjet:own"},
     {}},
    {"contactevent_spacewar",
     {"jetexplosion:scene", "Randomgoktasi:own", "erisim:own", "player:own", "erisimplayer:own"},
     {}},
    {"contactevent_starship",
     {"jetexplosion:scene", "Randomgoktasi:own", "erisim:own", "player:own", "erisimplayer:own"},
     {}},
    {"contactrocket",
     {"explosion:scene", "roketkontrol:own", "roketerisim:own", "Bulletbar:own", "bulleterisim2:own"},
     {}},
    {"controlofjet",
     {"bulletenemy:scene", "exitofbulletenemy:scene", "firetime:own"},
     {}},
    {"deleteexplosion",
     {},
     {}},
    {"dene",
     {},
     {}},
    {"enemycontactevent",
     {"jetexplosion:scene", "Randomgoktasi:own", "erisim:own", "player:own", "erisimplayer:own"},
     {}},
    {"enemycontrol",
     {"karsijet:scene", "baslangicbekle:scene", "dongubekle:scene", "gameovercontrol:scene", "restartcontrol:own"},
     {}},
    {"examplescene",
     {"current:own", "rotation:own"},
     {}},
    // Each enemy projectile shows its pilot under the tag it found the pilot by, then its body.
    {"fbulletcontrol1",
     {"fighter1:own", "fizik:own"},
     {}},
    {"fbulletcontrol2",
     {"fighter2:own", "fizik:own"},
     {}},
    {"fbulletcontrol3",
     {"fighter3:own", "fizik:own"},
     {}},
    {"fbulletcontrol4",
     {"fighter4:own", "fizik:own"},
     {}},
    {"fbulletcontrol5",
     {"fighter5:own", "fizik:own"},
     {}},
    {"fbulletcontrol6",
     {"fighter6:own", "fizik:own"},
     {}},
    {"fightercontactevent",
     {"jetexplosion:scene", "Randomgoktasi:own", "erisim:own", "player:own", "erisimplayer:own"},
     {}},
    {"fighterzeka1",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "ucak:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:own", "ateszamani:own"},
     {}},
    {"fighterzeka2",
     {"gidilecekNoktalar:own", "ateshizi:scene", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:scene", "ateszamani:own"},
     {}},
    {"goktasi_control",
     {"goktasi:scene", "player:own", "playererisim:own", "bar:own", "barerisim:own", "length:scene", "baslangicbekle:scene", "dongubekle:scene", "score:scene", "dusmanucaksayisi:scene", "metin:scene"},
     {"enhancescore(int)"}},
    {"goktasi_hareket",
     {"fizik:own", "goktasihizi:scene"},
     {}},
    {"goktasi_rotasyon",
     {"fizik:own", "donushizi:scene"},
     {}},
    {"jetcontrol",
     {"jet:scene", "gameovercontrol:scene", "restartcontrol:own", "baslangicbekle:scene", "dongubekle:scene", "gameovertext:scene"},
     {"gameover()"}},
    {"jethareket",
     {"fizik:own", "jethizi:scene"},
     {}},
    {"jetzeka",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:own", "ateszamani:own"},
     {}},
    {"jetzeka2",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "ucak:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:own", "ateszamani:own"},
     {}},
    {"karsijetcontrol",
     {"karsijet:scene", "baslangicbekle:scene", "dongubekle:scene", "gameovercontrol:scene", "restartcontrol:own"},
     {"gameover()"}},
    {"kontrolwar",
     {"fizik:own", "horizontal:own", "vertical:own", "ucakhizi:scene", "hareketyonu:own", "minX:scene", "maxX:scene", "minZ:scene", "maxZ:scene", "egim:scene", "firetime:own", "mainmenutime:own", "timeleftcontrol:own", "ucakkamerasi:scene", "ucakRotUstAlt:own", "ucakRotSagSol:own", "kameralararasimesafe:own", "info:scene", "bilgi:scene", "gameovertext:scene", "timeLeft:scene", "gameovercontrol:scene", "restartcontrol:scene", "Randomgoktasi:own", "erisimtemas:own", "erisimgoktasihizi:own", "bar:own", "fuelerisim:own", "menu:own", "menuerisim:own", "pause:own", "pauseerisim:own", "kamera:own", "kameraerisim:own", "Bulletbar:own", "bulleterisim:own", "roketkontrol:own", "erisimroket:own", "reklam:own", "reklamerisim:own", "sol:own", "sag:own", "yukari:own", "asagi:own", "ates:own", "bullet:scene", "exitofbullet:scene", "explosion:scene", "ses:own", "roketdepo:scene", "hit:own"},
     {"fire()", "donus(int)", "solsag(int)", "ilerigeri(int)", "gameover()"}},
    {"kontrolwar2",
     {"fizik:own", "horizontal:own", "vertical:own", "ucakhizi:scene", "hareketyonu:own", "minX:scene", "maxX:scene", "minZ:scene", "maxZ:scene", "egim:scene", "firetime:own", "timetext:scene", "timeLeft:scene", "Randomgoktasi:own", "erisimtemas:own", "erisimgoktasihizi:own", "bar:own", "fuelerisim:own", "Bulletbar:own", "bulleterisim:own", "roketkontrol:own", "erisimroket:own", "bullet:scene", "exitofbullet:scene", "explosion:scene", "ses:own", "roketdepo:scene", "bitisyazisi:scene", "bitisipucu:scene"},
     {}},
    {"kursuncontrol10",
     {"enemyspace5:own", "fizik:own"},
     {}},
    {"kursuncontrol11",
     {"dusman6:own", "fizik:own"},
     {}},
    {"kursuncontrol12",
     {"enemyspace6:own", "fizik:own"},
     {}},
    {"kursuncontrol14",
     {"enemyspace7:own", "fizik:own"},
     {}},
    {"kursuncontrol16",
     {"enemyspace8:own", "fizik:own"},
     {}},
    {"kursuncontrol5",
     {"dusman3:own", "fizik:own"},
     {}},
    {"kursuncontrol6",
     {"enemyspace3:own", "fizik:own"},
     {}},
    {"kursuncontrol7",
     {"dusman4:own", "fizik:own"},
     {}},
    {"kursuncontrol8",
     {"enemyspace4:own", "fizik:own"},
     {}},
    {"kursuncontrol9",
     {"dusman5:own", "fizik:own"},
     {}},
    {"kursunkontrol",
     {"fizik:own", "kursunhizi:scene", "player:own", "erisimplayer:own"},
     {}},
    {"kursunkontrol1",
     {"dusman:own", "fizik:own"},
     {}},
    {"kursunkontrol2",
     {"enemyspace:own", "fizik:own"},
     {}},
    {"kursunkontrol3",
     {"dusman2:own", "fizik:own"},
     {}},
    {"kursunkontrol4",
     {"enemyspace2:own", "fizik:own"},
     {}},
    {"lines",
     {},
     {}},
    {"menucontrol",
     {"reklam:own", "reklamerisim:own", "privacy:own", "privacyerisim:own", "kayitlilevel:own", "reklamsayaci:own", "jokersayac:own", "privacypanel:scene", "panel1:own", "panel2:own", "panel3:own"},
     {"Playgame()", "joker()", "openprivacy()", "closeprivacy()", "Exit()"}},
    // The pause flag belongs to the process, not to a scene object, so only the panel shows.
    {"pauseislemi",
     {"pausepaneli:scene"},
     {"pauseevent()", "anamenuyedon()", "restartgame()", "exitfromgame()"}},
    {"pripol",
     {"panel1:own", "panel2:own", "panel3:own"},
     {"privacyactive()", "cikis()"}},
    {"reklamlar",
     {"rewardBasedVideo:own", "bannerView:own", "interstitial:own"},
     {"GecisFonksiyonu()", "OdulluReklamIzle()", "Bannerkapat()"}},
    {"rocket_control",
     {"roket:scene", "pozisyon:own", "baslangicbekle:scene", "gameovercontrol:scene", "bullet:scene", "Bulletbar:own", "bulleterisim3:own"},
     {"enhancebullet(int)"}},
    {"rokethareket",
     {"fizik:own", "rockethiz:scene"},
     {}},
    {"sahnesecici",
     {"sahne:scene"},
     {"yukle()"}},
    {"sbulletcontrol1",
     {"starship1:own", "fizik:own"},
     {}},
    {"sbulletcontrol2",
     {"starship2:own", "fizik:own"},
     {}},
    {"sbulletcontrol3",
     {"starship3:own", "fizik:own"},
     {}},
    {"sbulletcontrol4",
     {"starship4:own", "fizik:own"},
     {}},
    {"sbulletcontrol5",
     {"starship5:own", "fizik:own"},
     {}},
    {"sbulletcontrol6",
     {"starship6:own", "fizik:own"},
     {}},
    {"spacewarcontrol",
     {"spacewar:scene", "spacewar2:scene", "spacewar3:scene", "spacewar4:scene", "spacewar5:scene", "gameovercontrol:scene", "restartcontrol:own"},
     {"gameover()"}},
    {"spacezeka",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:scene", "ateszamani:own"},
     {}},
    {"spacezeka2",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "ucak:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:own", "ateszamani:own"},
     {}},
    {"starshipzeka",
     {"gidilecekNoktalar:own", "aradakiMesafeyiBirKereal:own", "ilerimiGeriMi:own", "aradakiMesafe:own", "aradakiMesafeSayacı:own", "karakter:own", "kursun:scene", "ucak:scene", "hit:own", "layermask:scene", "rayyonum:own", "uzaklık:own", "hiz:own", "ateszamani:own", "fizik:own"},
     {}},
    {"yapayzeka",
     {"hiz:own", "mesafe:own", "shoottime:own", "firerate:own", "yurume:scene", "ates:scene", "karakter:scene", "poz:own", "bulletenemy:scene", "exitofbulletenemy:scene", "firetime:own"},
     {}},
};

// Puts the registry's fields into the notation of the table, in registry order and unsorted, so
// that two plain vectors can be compared and a mismatch prints both lists in readable form.
std::vector<std::string> registered_fields(const sf::BehaviourClass& c) {
  std::vector<std::string> out;
  // Just two outcomes exist here: a field with scene access gets ":scene", and whatever other
  // access it has becomes ":own". The tumble field of RandomRotator, with scene access, gives
  // "tumble:scene".
  for (const auto& f : c.fields) out.push_back(f.name + (f.access == sf::Access::Scene ? ":scene" : ":own"));
  return out;
}

// Counterpart of registered_fields for operations. The text holds the name and the argument types
// and nothing else, so a change of argument type shows up as a different string.
std::vector<std::string> registered_ops(const sf::BehaviourClass& c) {
  std::vector<std::string> out;
  for (const auto& o : c.ops) {
    std::string s = o.name + "(";
    // The separator goes in front of every argument but the first. With one int argument, "donus("
    // grows to "donus(int"; with none the loop does not run and the text stays at "ac(".
    for (std::size_t i = 0; i < o.arg_types.size(); ++i) s += (i ? ", " : "") + o.arg_types[i];
    // The closing bracket is added here, outside the loop, so that operations without arguments
    // get it too.
    out.push_back(s + ")");
  }
  return out;
}

// The fixture holds no state of its own; it only ties the tests to the row they read through
// GetParam(). Whatever a test needs it builds itself, so rows cannot affect one another.
class ClassShapes : public ::testing::TestWithParam<ClassShape> {};

// Needs no world or scene, since the shape is read straight from the registry. It is the test that
// guards order, access and operations, none of which the dump test looks at.
TEST_P(ClassShapes, RegistryListsTheFieldsAndOperationsInOrder) {
  const sf::BehaviourClass* c = sf::BehaviourClasses::instance().find(GetParam().cls);
  // Must be an assertion that ends the test: the lines below dereference the pointer, so a class
  // that is not registered fails its own row here instead of crashing the whole run.
  ASSERT_NE(c, nullptr);
  // Vector equality covers length, order and text at once, so two swapped fields fail even though
  // the same names are present.
  EXPECT_EQ(registered_fields(*c), GetParam().fields);
  EXPECT_EQ(registered_ops(*c), GetParam().ops);
}

// Checks the names a live instance really writes out, both the scene's fields and the behaviour's
// own, against the same row the registry test uses.
TEST_P(ClassShapes, StateDumpShowsExactlyTheseFields) {
  sf::test::GameFixture game;
  // The braces make a list with one object, whose behaviours are a list with one entry. The JSON
  // library turns a brace list of pairs that start with a string into an object, so the extra
  // outer pair at each level is what keeps these two as arrays. The entry gives a class and sets
  // no field.
  game.scene("probe", {{{"name", "Probe"}, {"behaviours", {{{"class", GetParam().cls}}}}}});
  game.start("probe");
  const sf::SceneObject& probe = game.object("Probe");
  // The dump below takes component 0. Requiring exactly one component makes sure that index exists
  // and leaves no doubt about which component is dumped.
  ASSERT_EQ(probe.components().size(), 1u);
  nlohmann::json dump;
  probe.components()[0]->dump(dump);
  // Sets are used because a JSON object of this type keeps its keys sorted, so declaration order
  // cannot be read back from the dump.
  std::set<std::string> shown, listed;
  // Only the keys are collected; the values a fresh instance holds are not compared.
  for (const auto& [key, value] : dump.items()) shown.insert(key);
  // Drops the access suffix, which the dump's keys do not carry: "tumble:scene" becomes "tumble"
  // and "f:own" becomes "f".
  for (const std::string& f : GetParam().fields) listed.insert(f.substr(0, f.rfind(':')));
  // Equality works both ways: it fails for a field that is dumped but not listed, and for one that
  // is listed but not dumped.
  EXPECT_EQ(shown, listed);
}

// Crosses both parameterised tests with all the rows. The lambda names each case after its class,
// not its index, giving names such as Game/ClassShapes.StateDumpShowsExactlyTheseFields/jetzeka,
// so adding a row does not rename the others and one class can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Game, ClassShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.cls); });

// Every class the shipped content names has a row above.
TEST(ClassShapeTable, CoversEveryClassTheShippedContentNames) {
  // Sets on both sides, because many scenes may name the same class and each should be reported
  // once at most.
  std::set<std::string> rows;
  for (const auto& s : kShapes) rows.insert(s.cls);
  std::set<std::string> named;
  // A std::function rather than a plain auto lambda, because the body calls itself by name and
  // captures that name by reference.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      // The key counts at whatever depth it appears, since the walk visits every nested value. The
      // string test skips a "class" key that holds something else, where get would throw.
      if (auto c = j.find("class"); c != j.end() && c->is_string()) named.insert(c->get<std::string>());
      // Checked separately from "class", not as an alternative, so an object with both keys adds
      // both names.
      if (auto b = j.find("behaviour"); b != j.end() && b->is_string()) named.insert(b->get<std::string>());
    }
    // Stops the recursion at plain values. It cannot be dropped: iterating a JSON string or number
    // yields that same value once, so the walk would call itself without end. For an object the
    // loop goes over its values, for an array over its elements.
    if (j.is_structured())
      for (const auto& e : j) walk(e);
  };
  // Takes in files in all subfolders and parses just those ending in .json. New content is covered
  // without a change here, and a folder that cannot be opened throws, which fails the test.
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(SKYFRONT_SOURCE_DIR) + "/content"))
    if (e.path().extension() == ".json") walk(sf::parse_json_file(e.path().string()));
  // Without this, a content folder with no class names in it would let the loop below pass without
  // checking anything.
  ASSERT_FALSE(named.empty());
  // The check runs one way: a row may describe a class that no content names. As an expectation
  // and not an assertion, it reports all the names without a row in a single run.
  for (const auto& n : named) EXPECT_TRUE(rows.count(n)) << n << " has no row";
}

}  // namespace
}  // namespace game
