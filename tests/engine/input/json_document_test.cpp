// The compact form the content's files are read into at start-up: read through JsonRef, a
// file's document must answer every question the library's value of the same text answers,
// alike (kinds, sizes, members in order, look-ups, numbers as each kind converts), and what
// the quick pass gives up at is held as the library's value, or refused as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/json/json_input.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Every question the readers ask of a value, asked of both.
void answers_alike(JsonRef a, JsonRef b, const std::string& at) {
  SCOPED_TRACE(at);
  ASSERT_EQ(a.is_null(), b.is_null());
  ASSERT_EQ(a.is_boolean(), b.is_boolean());
  ASSERT_EQ(a.is_number(), b.is_number());
  ASSERT_EQ(a.is_number_integer(), b.is_number_integer());
  ASSERT_EQ(a.is_number_unsigned(), b.is_number_unsigned());
  ASSERT_EQ(a.is_number_float(), b.is_number_float());
  ASSERT_EQ(a.is_string(), b.is_string());
  ASSERT_EQ(a.is_array(), b.is_array());
  ASSERT_EQ(a.is_object(), b.is_object());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(json_kind(a), json_kind(b));
  if (a.is_boolean()) {
    EXPECT_EQ(a.boolean(), b.boolean());
  }
  if (a.is_string()) {
    EXPECT_EQ(a.string(), b.string());
  }
  if (a.is_number()) {
    EXPECT_EQ(a.number<double>(), b.number<double>());
    EXPECT_EQ(a.number<float>(), b.number<float>());
    if (a.is_number_integer()) {
      EXPECT_EQ(a.number<std::int64_t>(), b.number<std::int64_t>());
      EXPECT_EQ(a.number<std::uint64_t>(), b.number<std::uint64_t>());
    }
  }
  if (a.is_array()) {
    std::size_t i = 0;
    for (const JsonRef item : a.items()) {
      answers_alike(item, b[i], at + "/" + std::to_string(i));
      ++i;
    }
    EXPECT_EQ(i, b.size());
  }
  if (a.is_object()) {
    auto theirs = b.members().begin();
    for (const auto [key, value] : a.members()) {
      const auto [their_key, their_value] = *theirs;
      EXPECT_EQ(key, their_key);
      answers_alike(value, their_value, at + "/" + std::string(key));
      ASSERT_FALSE(b.find(key).absent());
      answers_alike(a.find(key), b.find(key), at + "/" + std::string(key) + " (looked up)");
      ++theirs;
    }
    EXPECT_FALSE(theirs != b.members().end());
    for (std::string_view missing : {"", "~", "zzzz", "a\x7f"}) EXPECT_EQ(a.contains(missing), b.contains(missing)) << missing;
  } else {
    EXPECT_TRUE(a.find("a").absent());
  }
  EXPECT_EQ(a.to_json(), b.to_json());
}

void reads_alike(const std::string& text) {
  SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
  const nlohmann::json library = nlohmann::json::parse(text);
  JsonDocument doc;
  ASSERT_TRUE(doc.read(text, 128));
  EXPECT_EQ(doc.root().library_value(), nullptr);
  answers_alike(doc.root(), library, "");
}

TEST(JsonDocument, AnswersAsTheLibrarysValueOfTheSameText) {
  for (const char* text :
       {"0", "-0", "-0.0", "3", "-3", "3.0", "1e5", "18446744073709551615", "-9223372036854775808", "null", "true", "false",
        "\"\"", "\"plain\"", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"\xe2\x82\xac and \\\"\xc3\xa9\\\"\"", "[]", "{}", "[[], {}, [[]]]",
        // keys out of order, equal keys (the last kept, wherever it stands), keys that are
        // prefixes of others and keys with escapes
        "{\"b\": 1, \"a\": 2, \"c\": 3}", "{\"a\": 1, \"b\": 2, \"a\": 3}", "{\"a\": {\"x\": 1}, \"a\": [2], \"b\": 0, \"a\": null}",
        "{\"ab\": 1, \"a\": 2, \"abc\": 3, \"\": 4}", "{\"a\\\"b\": 1, \"a\\\\b\": 2, \"a\\nb\": [\"\\t\"]}",
        "{\"\xc3\xa9\": 1, \"z\": 2, \"\x7f\": 3}",
        "{\"objects\": [{\"name\": \"Craft\", \"position\": [0, 1.5, -2], \"children\": [{\"name\": \"Rig\"}]}]}"})
    reads_alike(text);
  // An object of many keys, in reverse: sorted the way the library's map sorts them.
  std::string many = "{";
  for (int i = 300; i > 0; --i) many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + (i > 1 ? ", " : "}");
  reads_alike(many);
  // Every shipped file.
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SKYFRONT_SOURCE_DIR) / "content"))
    if (e.path().extension() == ".json") reads_alike(read_input_file(e.path().string()));
}

TEST(JsonDocument, TextTheQuickPassGivesUpAtIsReadTheLongWayOrRefusedAsBefore) {
  const fs::path dir = fs::temp_directory_path() / ("skyfront-document-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* text;
    bool good;
  };
  for (const Case& c : {Case{"{\"name\": \"caf\\u00e9\"}", true}, Case{"\xef\xbb\xbf[1, 2]", true}, Case{"[1, 2", false},
                        Case{"{\"a\": 1e400}", false}, Case{"[\"\xff\"]", false}, Case{"{\"a\": 1}", true}}) {
    SCOPED_TRACE(c.text);
    const std::string path = (dir / "file.json").string();
    std::ofstream(path, std::ios::binary) << c.text;
    std::string refusal = "(none)", document_refusal = "(none)";
    nlohmann::json value;
    try {
      value = read_json_file(path);
    } catch (const InputError& e) {
      refusal = e.what();
    }
    try {
      const auto doc = read_json_document(path);
      EXPECT_EQ(doc->root().to_json(), value);
    } catch (const InputError& e) {
      document_refusal = e.what();
    }
    EXPECT_EQ(document_refusal, refusal);
    EXPECT_EQ(refusal == "(none)", c.good) << refusal;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sf
