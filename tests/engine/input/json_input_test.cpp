// Reading JSON files at the game's boundary: what is refused, and that the refusal names
// the file, the place and what is wrong instead of escaping as a library exception.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "engine/json/json_input.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Catches InputError alone: an exception of another kind passes through and fails the test, which
// is how a library exception that escapes the reader shows up here. The text "(no error)" stands
// for success, so callers compare results as plain strings.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const InputError& e) {
    return e.what();
  }
  return "(no error)";
}

// The text is a std::string because some cases hold a NUL byte. Those are built with an explicit
// length, since building from the literal alone would stop at the NUL.
struct BadText {
  const char* name;
  std::string text;
  std::vector<const char*> words;  // all in the message
};

class RefusedText : public ::testing::TestWithParam<BadText> {};

// Runs under small limits, 1024 bytes and 8 levels, so that short inputs can cross them: 2000
// spaces are too large, and nine open brackets are too deep.
TEST_P(RefusedText, NamesTheFileThePlaceAndTheFault) {
  const std::string msg = error_of([] { parse_json_text(GetParam().text, "in.json", InputLimits{1024, 8}); });
  for (const char* w : GetParam().words) EXPECT_NE(msg.find(w), std::string::npos) << "'" << w << "' in: " << msg;
}

// Places are line:column, both counted from 1. In {"a": [1, 1e400]} the number starts at the 11th
// character, hence 1:11; nine brackets are refused at 1:9, the first one past the limit of 8. The
// UTF-8 cases differ in kind: a byte that can start nothing, a slash spelt in two bytes, an
// encoded surrogate, and a three-byte sequence cut after two.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedText,
    ::testing::Values(BadText{"NumberBeyondDouble", "{\"a\": [1, 1e400]}", {"in.json:1:11", "1e400", "range of a double"}},
                      BadText{"NegativeBeyondDouble", "\n -1e999", {"in.json:2:2", "-1e999"}},
                      BadText{"HugeIntegerLiteral", "[" + std::string(400, '9') + "]", {"in.json:1:2", "range of a double"}},
                      BadText{"NulByte", std::string("{\"a\": 1}\0{\"b\": 2}", 16), {"in.json:1:9", "NUL"}},
                      BadText{"NulInsideString", std::string("[\"a\0b\"]", 7), {"NUL"}},
                      BadText{"TooDeep", "[[[[[[[[[1]]]]]]]]]", {"in.json:1:9", "more than 8"}},
                      BadText{"TooDeepObjects", "{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":1}}}}}}}}}",
                              {"more than 8"}},
                      BadText{"StrayByte", "{\"a\": \"\xff\"}", {"in.json:1:8", "not UTF-8"}},
                      BadText{"Overlong", "[\"\xc0\xaf\"]", {"not UTF-8"}},
                      BadText{"Surrogate", "[\"\xed\xa0\x80\"]", {"not UTF-8"}},
                      BadText{"CutSequence", "[\"\xe2\x82\"]", {"not UTF-8"}},
                      BadText{"TooLarge", std::string(2000, ' '), {"in.json", "2000 bytes", "limit of 1024"}},
                      BadText{"Syntax", "{\"a\": 1,\n  }", {"in.json:2:3", "syntax error"}}),
    [](const auto& info) { return info.param.name; });

TEST(JsonInput, DepthInStringsAndEscapesDoesNotCount) {
  // The object itself is one level deep, under a limit of 2, so counting the brackets inside the
  // strings would refuse it. The second string begins with an escaped quote: a depth check that
  // took that quote for the string's end would count the brackets after it.
  const auto j = parse_json_text(R"({"a": "[[[[[[[[[[[[", "b": "\"[[[[[[[[[[[[", "c": 1e300})", "in.json", {1024, 2});
  EXPECT_EQ(j["c"].get<double>(), 1e300);
  EXPECT_EQ(parse_json_text("[\"\xe2\x82\xac\"]", "in.json")[0], "\xe2\x82\xac");
}

// The reader takes well-formed text in one pass of its own and anything else the long way:
// either way it must read exactly what the library's own parser reads (the same types too:
// 3 unsigned, -3 signed, 3.0 a double), and refuse exactly what it refuses.
bool identical(const nlohmann::json& a, const nlohmann::json& b) {
  // The kinds are compared first because the library's == converts between number types and calls
  // 3 and 3.0 equal.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Objects keep their keys sorted, so equal objects can be walked in step. The size check above
    // keeps k from running past the end of b.
    for (auto i = a.begin(), k = b.begin(); i != a.end(); ++i, ++k)
      if (i.key() != k.key() || !identical(*i, *k)) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!identical(a[i], b[i])) return false;
    return true;
  }
  // -0.0 == 0.0 holds, so a lost minus sign is seen only by comparing the sign bits.
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// The long way alone (the checks, then the library's parser) against the game's reading:
// the same value, or the same refusal word for word.
void reads_as_the_long_way_does(const std::string& text) {
  InputLimits long_way;
  // Turns off the one-pass reading and leaves the other limits at their defaults, so the two
  // readings differ in nothing else.
  long_way.quick_pass = false;
  const std::string refusal = error_of([&] { parse_json_text(text, "in.json", long_way); });
  // When both ways accept the text, both sides are "(no error)"; a text taken by one way and
  // refused by the other fails here too.
  EXPECT_EQ(error_of([&] { parse_json_text(text, "in.json"); }), refusal) << json_quote(text);
  if (refusal != "(no error)") return;
  const nlohmann::json quick = parse_json_text(text, "in.json"), slow = parse_json_text(text, "in.json", long_way);
  EXPECT_TRUE(identical(quick, slow)) << json_quote(text) << " read as " << quick.dump() << ", the long way " << slow.dump();
}

void reads_as_the_library_does(const std::string& text) {
  reads_as_the_long_way_does(text);
  // An optional, because a null value cannot mark a refusal: the text null is valid and reads as
  // null.
  std::optional<nlohmann::json> library;
  try {
    library = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
  }
  std::optional<nlohmann::json> ours;
  try {
    ours = parse_json_text(text, "in.json");
  } catch (const InputError& e) {
    // This asks whether the optional holds a value, not what the value is: a refusal is right only
    // if the library's parse threw as well.
    EXPECT_FALSE(library) << "refused " << json_quote(text) << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("in.json"), std::string::npos) << e.what();
    return;
  }
  // Must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(library) << "read " << json_quote(text) << ", which the library refuses";
  EXPECT_TRUE(identical(*ours, *library)) << json_quote(text) << " read as " << ours->dump() << ", not " << library->dump();
}

// The number texts sit on edges: 18446744073709551615 is the largest unsigned 64-bit value, and
// one more no longer fits an integer. The depth cases are compared with the long way only, because
// the library has no nesting limit and would accept the 129 lists that are refused here.
TEST(JsonInput, ReadsWhatTheLibraryReadsAndRefusesWhatItRefuses) {
  for (const char* text :
       {"0", "-0", "-0.0", "3", "-3", "3.0", "1e5", "1E+5", "2.5e-3", "18446744073709551615", "18446744073709551616",
        "-9223372036854775808", "-9223372036854775809", "1.7976931348623157e308", "4.9e-324", "1e-400", "01", "-01",
        "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "[1,]", "{,}", "{\"a\" 1}", "{\"a\":}", "[1 2]", "tru", "nulll",
        "true false", "", " ", "  [ ]  ", "{ }", "\t\r\n[\n]\n", "\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"",
        "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"a\\qb\"", "\"tab\there\"", "\"unended", "{\"a\":1,\"a\":2}",
        "{\"b\":1,\"a\":[{},[]]}", "\xef\xbb\xbf{}", "\"\xe2\x82\xac\"", "\"\xff\"", "[\"\xc3\"]", "{\"\xc3\xa9\": null}",
        "[true,false,null]", "[1]x", "{\"a\":1}}", "[[[]]]", "-1e-400", "[-0, 0, -0.0]", "2.2250738585072011e-308",
        "9007199254740993", "1.7976931348623158e308", "1.7976931348623159e308", "\"\\u0000\"", "\"\\udc00\"",
        "\"\\ud83d\\u0041\"", "\xef\xbb\xbf\xef\xbb\xbf{}", "\xef\xbb{}", "{\"a\":{\"b\":1},\"a\":{\"c\":2}}",
        "{\"a\":[1],\"a\":\"x\",\"a\":null}", "\"\x7f\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\""})
    reads_as_the_library_does(text);
  // 128 lists deep is the limit, both ways; one more is refused both ways.
  for (int depth : {128, 129})
    reads_as_the_long_way_does(std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'));

  // Every shipped file, and each with a few bytes changed: cut, doubled or replaced by one
  // that matters to a reader.
  const std::string tricky = "{}[],:\"\\ 0-.eE+1uatfn\x01\xff\xc3\t\n";
  // A fixed seed, used with % instead of a library distribution, gives the same number sequence on
  // each run. Which file gets which edits still depends on the order the folder is walked in.
  std::mt19937 rng(1);
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SKYFRONT_SOURCE_DIR) / "content")) {
    if (e.path().extension() != ".json") continue;
    SCOPED_TRACE(e.path().string());
    const std::string text = read_input_file(e.path().string());
    reads_as_the_library_does(text);
    for (int round = 0; round < 60; ++round) {
      std::string changed = text;
      // One to three edits a round. The empty check matters because an erase can remove the last
      // byte, and the next line would then take a remainder by zero.
      for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !changed.empty(); --edits) {
        const std::size_t at = rng() % changed.size();
        switch (rng() % 3) {
          case 0: changed.erase(at, 1); break;
          case 1: changed.insert(at, 1, changed[at]); break;
          default: changed[at] = tricky[rng() % tricky.size()];
        }
      }
      // A changed text may still be valid JSON, so no outcome is assumed; the library's verdict is
      // the expected one.
      reads_as_the_library_does(changed);
    }
  }
}

TEST(JsonInput, SpecialFilesAreRefusedWithoutReading) {
  const fs::path dir = fs::temp_directory_path() / ("skyfront-input-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string fifo = (dir / "pipe.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO nobody writes to would block a plain read forever.
  EXPECT_NE(error_of([&] { read_json_file(fifo); }).find("not a regular file (a pipe)"), std::string::npos);
  // Reading /dev/zero would never reach an end of file.
  EXPECT_NE(error_of([] { read_json_file("/dev/zero"); }).find("/dev/zero: not a regular file (a device)"),
            std::string::npos);
  EXPECT_NE(error_of([&] { read_json_file(dir.string()); }).find("a folder"), std::string::npos);
  EXPECT_NE(error_of([&] { read_json_file((dir / "missing.json").string()); }).find("missing.json: cannot be read"),
            std::string::npos);
  // 5001 bytes of valid JSON, so only the 4096-byte limit can refuse it. The temporary stream
  // closes at the end of this statement, so the file is complete before it is read.
  std::ofstream(dir / "big.json") << std::string(5000, ' ') << "1";
  EXPECT_NE(error_of([&] { read_json_file((dir / "big.json").string(), {4096, 8}); }).find("more than the limit"),
            std::string::npos);
  fs::remove_all(dir);
}

TEST(JsonInput, TypedGettersCheckRangeAndType) {
  using nlohmann::json;
  // Values are built directly instead of parsed, which lets the table hold infinity and NaN; JSON
  // text cannot spell them.
  struct Case {
    json value;
    std::function<void(const json&)> read;
    const char* words;
  };
  // Several rows hold values a plain cast would change silently: -1 would wrap to 4294967295 as a
  // 32-bit unsigned number, and 18446744073709551615 to -1 as a signed 64-bit one. Others check
  // that kinds are not converted: "3" is no number and 1 is no boolean.
  const std::vector<Case> refused = {
      {json(2147483648LL), [](const json& j) { get_as<int>(j, "f.json: /n"); }, "f.json: /n: expected a whole number from -2147483648 to 2147483647, got the number 2147483648"},
      {json(-2147483649LL), [](const json& j) { get_as<int>(j, "w"); }, "got the number -2147483649"},
      {json(18446744073709551615ULL), [](const json& j) { get_as<std::int64_t>(j, "w"); }, "18446744073709551615"},
      {json(-1), [](const json& j) { get_as<std::uint32_t>(j, "w"); }, "from 0 to 4294967295"},
      {json(1.5), [](const json& j) { get_as<int>(j, "w"); }, "expected a whole number"},
      {json("3"), [](const json& j) { get_as<int>(j, "w"); }, "got the string \"3\""},
      {json(1e39), [](const json& j) { get_as<float>(j, "w"); }, "expected a number from"},
      {json(std::numeric_limits<double>::infinity()), [](const json& j) { get_as<double>(j, "w"); }, "expected a finite number"},
      {json(std::nan("")), [](const json& j) { get_as<double>(j, "w"); }, "expected a finite number"},
      {json(5), [](const json& j) { get_number(j, "w", 0, 1); }, "expected a number from 0 to 1, got the number 5"},
      {json(1), [](const json& j) { get_as<bool>(j, "w"); }, "expected true or false"},
      {json::array(), [](const json& j) { get_as<std::string>(j, "w"); }, "expected a string, got a list"},
      {json{{"x", 1}, {"y", 2}}, [](const json& j) { check_keys(j, "s.json", {"x"}); }, "s.json: unknown key \"y\" (expected one of: x)"},
  };
  for (const auto& c : refused) {
    const std::string msg = error_of([&] { c.read(c.value); });
    EXPECT_NE(msg.find(c.words), std::string::npos) << c.value.dump() << ": " << msg;
  }
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
  // negation would have a wider type.
  EXPECT_EQ(get_as<int>(json(-2147483648LL), "w"), -2147483647 - 1);
  // A detour through double would round this value up to 9223372036854775808.
  EXPECT_EQ(get_as<std::uint64_t>(json(9223372036854775807ULL), "w"), 9223372036854775807ULL);
  // 3.25 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(get_as<float>(json(3.25), "w"), 3.25f);
}

TEST(JsonInput, LinesAndQuotesSurviveTextThatIsNotUtf8) {
  nlohmann::json j = {{"key", std::string("bad\xff\xfe")}, {"n", 1}};
  // Each of the two bad bytes becomes its own replacement character, U+FFFD; the library's default
  // dump would throw on them.
  EXPECT_EQ(json_line(j), "{\"key\":\"bad\xef\xbf\xbd\xef\xbf\xbd\",\"n\":1}");
  // In full, the quoted string would take 202 bytes, so this pins that long values are cut short.
  EXPECT_EQ(json_quote(nlohmann::json(std::string(200, 'a'))).size(), 83u);
  // In a JSON pointer a slash inside a key is written ~1 and a tilde ~0, so b/c~d stays one step
  // of the path.
  EXPECT_EQ(pointer_to("/a", "b/c~d"), "/a/b~1c~0d");
}

}  // namespace
}  // namespace sf
