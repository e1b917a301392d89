// `skyfront describe`: what a modder reads about each behaviour class. A small class of its
// own (never registered) shows the layout; the registry's classes show the command's ends.
#include "engine/runtime/describe.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/content/registry.h"

namespace {

// Describing a class prints the initial values of its fields, so each initialiser here reappears
// in an expected line further down. Changing one means changing the layout test too.
struct Glider : sf::Behaviour {
  SF_BEHAVIOUR(glider)
  float speed = 2.5f;
  // The ö takes two bytes in UTF-8, so this name has five bytes but four characters, which
  // separates padding by bytes from padding by characters. The whole-number default must still
  // print as a float, 10.0.
  float höhe = 10;
  int shots = 0;
  bool spare = true;
  // With its quotes the value takes 92 columns. After "  motto  string  scene  = ", 26 columns, it
  // would reach 118, past the limit of 100.
  std::string motto = std::string(90, 'x');
  void fire(float) {}
  void stop() {}
};

// A six-column indent leaves 94 columns for text, fewer than this needs, so it must wrap. Keep
// single spaces between words: the test rejoins the wrapped lines with one space and compares the
// result with this string.
const std::string kLongWords =
    "how far the glider may drift sideways from the line it was launched on before it turns back "
    "toward that line, in world units; a negative value lets it drift without any limit at all";

// Fills a local class description through the builder and returns it, leaving the registry alone.
// Fields and operations are expected in the output in the order they are added here.
sf::BehaviourClass glider_class() {
  sf::BehaviourClass cls;
  cls.name = "glider";
  cls.create = [] { return std::make_unique<Glider>(); };
  sf::ClassBuilder<Glider> c(cls);
  c.meaning("a test craft that glides");
  c.field("speed", &Glider::speed, "forward speed, units a second");
  // Passing Access::Own to field() and calling own() must both print "own"; a field added without
  // an access prints "scene".
  c.field("höhe", &Glider::höhe, sf::Access::Own, kLongWords);
  c.own("shots", &Glider::shots, "shots fired so far");
  c.field("spare", &Glider::spare);  // no words: describe still lists it
  c.field("motto", &Glider::motto, "a default too long to share its line");
  c.op("fire", &Glider::fire, "fires once, the argument is the spread in degrees");
  c.op("stop", &Glider::stop);
  return cls;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. For "ö",
// bytes C3 B6, C3 is counted and B6 is not. The unsigned type keeps bytes above 7F from turning
// negative.
std::size_t columns(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

TEST(Describe, EachFieldAndOperationHasItsMeaningOnTheLinesBelow) {
  std::ostringstream out;
  sf::describe_class(glider_class(), out);
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_GE(lines.size(), 10u) << out.str();
  EXPECT_EQ(lines[0], "glider");
  EXPECT_EQ(lines[1], "  a test craft that glides");
  EXPECT_EQ(lines[2], "  speed  float   scene  = 2.5");
  EXPECT_EQ(lines[3], "      forward speed, units a second");
  // The name column is counted in characters, not bytes: "höhe" lines up with "speed".
  EXPECT_EQ(lines[4], "  höhe   float   own    = 10.0");
  // A long meaning is broken between words, within 100 columns, and says all it said.
  std::string joined;
  std::size_t i = 5;
  for (; i < lines.size() && lines[i].starts_with("      "); ++i) {
    EXPECT_LE(columns(lines[i]), 100u) << lines[i];
    joined += (joined.empty() ? "" : " ") + lines[i].substr(6);
  }
  EXPECT_GT(i, 6u) << "the long meaning was not wrapped:\n" << out.str();
  EXPECT_EQ(joined, kLongWords);
  // Nine lines must remain: two for shots, one for spare, three for motto, two for fire and one
  // for stop. A mismatch ends the test here, before lines[i + 8] could read past the end.
  ASSERT_EQ(lines.size(), i + 9) << out.str();
  EXPECT_EQ(lines[i], "  shots  int     own    = 0");
  EXPECT_EQ(lines[i + 1], "      shots fired so far");
  EXPECT_EQ(lines[i + 2], "  spare  bool    scene  = true");
  EXPECT_EQ(lines[i + 3], "  motto  string  scene");
  // On its own line the default just fits: six spaces, "= " and 92 columns of quoted text make
  // exactly 100.
  EXPECT_EQ(lines[i + 4], "      = \"" + std::string(90, 'x') + "\"");
  EXPECT_EQ(lines[i + 5], "      a default too long to share its line");
  EXPECT_EQ(lines[i + 6], "  op fire(float)");
  EXPECT_EQ(lines[i + 7], "      fires once, the argument is the spread in degrees");
  EXPECT_EQ(lines[i + 8], "  op stop()");
}

TEST(Describe, OneClassAllClassesOrAnErrorNamingTheClasses) {
  const std::vector<const sf::BehaviourClass*> classes = sf::BehaviourClasses::instance().all();
  ASSERT_FALSE(classes.empty());
  const std::string some = classes.front()->name;

  std::ostringstream one, one_err;
  EXPECT_EQ(sf::describe_classes(some, one, one_err), 0);
  EXPECT_TRUE(one.str().starts_with(some + "\n")) << one.str();
  EXPECT_EQ(one_err.str(), "");

  std::ostringstream all, all_err;
  EXPECT_EQ(sf::describe_classes("", all, all_err), 0);
  // The newline after the name keeps a class from being matched by a longer name that starts the
  // same way. The blank line is required before the first class as well.
  for (const sf::BehaviourClass* c : classes)
    EXPECT_NE(all.str().find("\n\n" + c->name + "\n"), std::string::npos) << c->name;

  std::ostringstream none, none_err;
  // An unknown name gives status 2, with the message on the error stream only, so output sent to a
  // file or pipe stays empty.
  EXPECT_EQ(sf::describe_classes("no_such_class", none, none_err), 2);
  EXPECT_EQ(none.str(), "");
  EXPECT_NE(none_err.str().find("\"no_such_class\""), std::string::npos) << none_err.str();
  for (const sf::BehaviourClass* c : classes)
    EXPECT_NE(none_err.str().find(" " + c->name), std::string::npos) << c->name;
  for (const std::string& line : lines_of(none_err.str())) EXPECT_LE(columns(line), 100u) << line;
}

// Component kinds come from the tables that read them: every key with a kind and a meaning,
// one kind printed by name, and all of them after the classes.
TEST(Describe, ComponentKindsListTheirKeysFromTheTablesThatReadThem) {
  const auto kinds = sf::ComponentKinds::instance().all();
  ASSERT_FALSE(kinds.empty());
  for (const sf::ComponentKind* k : kinds) {
    SCOPED_TRACE(k->name);
    EXPECT_FALSE(k->meaning.empty());
    // An assertion that ends the test, because fields is called on the next line.
    ASSERT_TRUE(k->fields);
    const auto keys = k->fields();
    EXPECT_FALSE(keys.empty());
    for (const auto& key : keys) {
      EXPECT_FALSE(key.kind.empty()) << key.name;
      EXPECT_FALSE(key.meaning.empty()) << key.name;
    }
  }
  std::ostringstream one, one_err;
  EXPECT_EQ(sf::describe_classes("collider", one, one_err), 0);
  const auto lines = lines_of(one.str());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "component collider");
  // A key without a default ends its line right after the kind, with no trailing spaces, while
  // trigger shows "= false" in a padded column.
  EXPECT_NE(one.str().find("\n  radius   float\n"), std::string::npos) << one.str();
  EXPECT_NE(one.str().find("\n  trigger  bool    = false\n"), std::string::npos) << one.str();
  for (const std::string& line : lines) EXPECT_LE(columns(line), 100u) << line;

  std::ostringstream all, all_err;
  EXPECT_EQ(sf::describe_classes("", all, all_err), 0);
  for (const sf::ComponentKind* k : kinds)
    EXPECT_NE(all.str().find("\n\ncomponent " + k->name + "\n"), std::string::npos) << k->name;
  std::ostringstream none, none_err;
  // Misspelt with one "l", so the quoted name in the message cannot satisfy the search for "
  // collider"; only the list of known names can.
  EXPECT_EQ(sf::describe_classes("colider", none, none_err), 2);
  EXPECT_NE(none_err.str().find(" collider"), std::string::npos) << none_err.str();
  // Both lists were searched, and the message says so.
  EXPECT_NE(none_err.str().find("no behaviour class or component kind \"colider\""), std::string::npos)
      << none_err.str();
}

}  // namespace
