#include "engine/json/json_input.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sf {

namespace {

std::string place(const std::string& name, std::size_t line, std::size_t col) {
  return name + ":" + std::to_string(line) + ":" + std::to_string(col);
}

// Length of the UTF-8 sequence at `p` (1..4), or 0 when it is malformed: overlong forms,
// surrogates and code points above U+10FFFF are refused like stray bytes.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (left < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// One pass over the text before the parser sees it: the checks the parser either lacks
// (depth: it recurses while building and copying values), gets wrong for us (a NUL ends
// some inputs early) or reports without a place (a number beyond double range).
void prescan(std::string_view text, const std::string& name, const InputLimits& limits) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t line = 1, col = 1;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c == 0) throw InputError(place(name, line, col) + ": a NUL byte (the file is damaged or not text)");
    if (c >= 0x80) {
      const std::size_t len = utf8_length(s + i, n - i);
      if (len == 0) throw InputError(place(name, line, col) + ": a byte that is not UTF-8 text");
      i += len;
      ++col;
      continue;
    }
    if (in_string) {
      if (c == '\\' && i + 1 < n && s[i + 1] != 0 && s[i + 1] < 0x80) {
        i += 2;
        col += 2;
        continue;
      }
      if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.max_depth)
        throw InputError(place(name, line, col) + ": nested more than " + std::to_string(limits.max_depth) +
                         " lists or objects deep");
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i + 1;
      while (end < n && (std::strchr("0123456789+-.eE", s[end]) != nullptr) && s[end] != 0) ++end;
      const std::string token(text.substr(i, end - i));
      errno = 0;
      const double v = std::strtod(token.c_str(), nullptr);
      if (std::isinf(v)) {
        const std::string shown = token.size() > 40 ? token.substr(0, 40) + "..." : token;
        throw InputError(place(name, line, col) + ": the number " + shown + " is beyond the range of a double");
      }
      col += end - i;
      i = end;
      continue;
    }
    if (c == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
    ++i;
  }
}

// `s` with every byte that is not part of a UTF-8 sequence shown as '?'.
std::string utf8_text(const std::string& s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = utf8_length(p + i, s.size() - i);
    if (len == 0) {
      out += '?';
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  return out;
}

// A reader for text as the game's files are written: well-formed JSON without \u escapes,
// read in one pass into a JsonDocument. It reads the very values the library's parser
// builds (a whole number at or above zero unsigned, a negative one signed, anything with a
// fraction or an exponent a double, the last of two equal keys kept, an object's keys in
// the library's order) and gives up at anything else: any fault, a \u escape, a byte-order
// mark, a number outside the integers' or double's range, nesting deeper than the limit.
// The text then goes the long way (the checks above, then the library's parser), which
// reports the fault with its line and column.
//
// A list's items and an object's members are gathered on a stack of the reader's own while
// they are read, then moved into the document at once, each list in one piece.
nlohmann::json parse_long_way(std::string_view text, const std::string& name, const InputLimits& limits);

class QuickReader {
 public:
  QuickReader(std::string_view text, int max_depth, JsonDocument& doc)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth), doc_(doc) {}

  bool read(JsonNode& out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    return p_ == end_;
  }

 private:
  using Kind = JsonNode::Kind;
  static bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void skip_space() {
    if (p_ == end_ || !space(*p_)) return;  // most often: nothing, or one space before a value
    ++p_;
#if defined(__SSE2__)
    // The indentation of a file as written: sixteen bytes at a time.
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
      if (other != 0) {
        p_ += __builtin_ctz(other);
        return;
      }
      p_ += 16;
    }
#endif
    while (p_ != end_ && space(*p_)) ++p_;
  }
  // Past the bytes of a string that need no second look: anything but a quote, a backslash,
  // a control character or a byte of a UTF-8 sequence.
  void skip_plain() {
#if defined(__SSE2__)
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      // Signed, bytes from 0x80 are below 0x20 too.
      const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                           _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
      const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special));
      if (found != 0) {
        p_ += __builtin_ctz(found);
        return;
      }
      p_ += 16;
    }
#endif
    while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
           static_cast<unsigned char>(*p_) < 0x80)
      ++p_;
  }
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(JsonNode& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string_view s;
        if (!string(s)) return false;
        out.kind = Kind::String;
        out.text = s.data();
        return sized(out, s.size());
      }
      case 't': return literal("true") && (out.kind = Kind::True, true);
      case 'f': return literal("false") && (out.kind = Kind::False, true);
      case 'n': return literal("null") && (out.kind = Kind::Null, true);
      default: return number(out);
    }
  }
  // Sizes beyond what a node holds (only a file of gigabytes would have them) go the long way.
  static bool sized(JsonNode& out, std::size_t n) {
    if (n > 0xFFFFFFFFu) return false;
    out.size = static_cast<std::uint32_t>(n);
    return true;
  }

  // Past a list's or an object's opening bracket: whether it closes at once.
  bool opens_empty(char close) {
    ++p_;
    skip_space();
    return p_ != end_ && *p_ == close && (++p_, true);
  }
  // After an item of a list or an object: its closing bracket ends it, a comma asks for more.
  enum class Next { Done, More, Fault };
  Next after_item(char close) {
    skip_space();
    if (p_ == end_) return Next::Fault;
    const char c = *p_++;
    if (c == close) return Next::Done;
    if (c != ',') return Next::Fault;
    skip_space();
    return Next::More;
  }

  bool object(JsonNode& out, int depth) {
    if (depth > max_depth_) return false;
    out.kind = Kind::Object;
    out.members = nullptr;
    out.size = 0;
    if (opens_empty('}')) return true;
    const std::size_t base = members_.size();
    for (;;) {
      std::string_view key;
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      JsonNode v;
      if (!value(v, depth)) return false;
      members_.push_back({key, v});  // after the value: what it held is off the stack again
      if (const Next next = after_item('}'); next != Next::More) {
        if (next == Next::Fault) return false;
        break;
      }
    }
    // In key order, the last of equal keys kept, as the library's map holds them. Most
    // objects are a few keys, often in order already: sorted in place as they stand.
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    const auto before = [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; };
    if (members_.size() - base <= 32) {
      for (auto i = first + 1; i < members_.end(); ++i)
        for (auto j = i; j != first && before(*j, *(j - 1)); --j) std::swap(*j, *(j - 1));
    } else {
      std::stable_sort(first, members_.end(), before);
    }
    std::size_t kept = 0;
    for (std::size_t i = base; i < members_.size(); ++i) {
      if (i + 1 < members_.size() && members_[i + 1].key == members_[i].key) continue;
      members_[base + kept++] = members_[i];
    }
    JsonMember* placed = doc_.allocate<JsonMember>(kept);
    std::copy(first, first + static_cast<std::ptrdiff_t>(kept), placed);
    members_.resize(base);
    out.members = placed;
    return sized(out, kept);
  }

  bool array(JsonNode& out, int depth) {
    if (depth > max_depth_) return false;
    out.kind = Kind::Array;
    out.items = nullptr;
    out.size = 0;
    if (opens_empty(']')) return true;
    const std::size_t base = items_.size();
    for (;;) {
      JsonNode v;
      if (!value(v, depth)) return false;
      items_.push_back(v);
      if (const Next next = after_item(']'); next != Next::More) {
        if (next == Next::Fault) return false;
        break;
      }
    }
    const std::size_t n = items_.size() - base;
    JsonNode* placed = doc_.allocate<JsonNode>(n);
    std::copy(items_.begin() + static_cast<std::ptrdiff_t>(base), items_.end(), placed);
    items_.resize(base);
    out.items = placed;
    return sized(out, n);
  }

  // A string at its opening quote. One without escapes (nearly all) is the file's own text;
  // one with escapes is written out into the document.
  bool string(std::string_view& out) {
    const char* start = ++p_;
    bool plain = true;
    for (;;) {
      skip_plain();
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t len = utf8_length(reinterpret_cast<const unsigned char*>(p_), static_cast<std::size_t>(end_ - p_));
        if (len == 0) return false;
        p_ += len;
        continue;
      }
      plain = false;  // a backslash
      if (end_ - p_ < 2) return false;
      p_ += 2;
    }
    const std::string_view written(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    if (plain) {
      out = written;
      return true;
    }
    scratch_.clear();
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] != '\\') {
        scratch_ += written[i];
        continue;
      }
      switch (written[++i]) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        default: return false;  // \u, or not an escape
      }
    }
    char* placed = doc_.allocate<char>(scratch_.size());
    std::copy(scratch_.begin(), scratch_.end(), placed);
    out = std::string_view(placed, scratch_.size());
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(JsonNode& out) {
    const char* start = p_;
    const char* q = p_;
    if (q != end_ && *q == '-') ++q;
    if (q == end_ || !digit(*q)) return false;
    if (*q == '0') ++q;
    else while (q != end_ && digit(*q)) ++q;
    bool whole = true;
    if (q != end_ && *q == '.') {
      whole = false;
      if (++q == end_ || !digit(*q)) return false;
      while (q != end_ && digit(*q)) ++q;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      whole = false;
      if (++q != end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || !digit(*q)) return false;
      while (q != end_ && digit(*q)) ++q;
    }
    p_ = q;
    if (whole) {
      if (*start == '-') {
        std::int64_t v;
        const auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out.kind = Kind::Integer;
        out.integer = v;
      } else {
        std::uint64_t v;
        const auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out.kind = Kind::Unsigned;
        out.whole = v;
      }
      return true;
    }
    // The nearest double, as the library's strtod reads it (both round correctly).
    double v;
#if defined(__cpp_lib_to_chars)
    const auto r = std::from_chars(start, q, v);
    if (r.ec != std::errc() || r.ptr != q) return false;  // beyond range: the long way says so
#else
    // libc++ 14 (the browser build) has no floating-point from_chars; a number too long for
    // the buffer goes the long way.
    char buf[64];
    const auto len = static_cast<std::size_t>(q - start);
    if (len >= sizeof buf) return false;
    std::memcpy(buf, start, len);
    buf[len] = 0;
    v = std::strtod(buf, nullptr);
#endif
    if (!std::isfinite(v)) return false;
    out.kind = Kind::Double;
    out.number = v;
    return true;
  }

  const char* p_;
  const char* end_;
  int max_depth_;
  JsonDocument& doc_;
  std::vector<JsonMember> members_;
  std::vector<JsonNode> items_;
  std::string scratch_;
};

}  // namespace

std::string read_input_file(const std::string& path, const InputLimits& limits) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError(path + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw InputError(path + ": cannot be read (" + std::strerror(err) + ")");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw InputError(path + ": not a regular file (" +
                     std::string(S_ISDIR(st.st_mode)    ? "a folder"
                                 : S_ISFIFO(st.st_mode) ? "a pipe"
                                 : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                                : "a special file") +
                     ")");
  }
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_bytes) {
    ::close(fd);
    throw InputError(path + ": " + std::to_string(st.st_size) + " bytes, more than the limit of " +
                     std::to_string(limits.max_bytes));
  }
  std::string out;
  // One byte past the size seen: one read takes the whole file, and a file that grows
  // while read is still bounded.
  const auto seen = static_cast<std::size_t>(st.st_size);
  out.resize(seen + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() > limits.max_bytes) break;
      out.resize(out.size() + 1);
    }
    const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw InputError(path + ": cannot be read (" + std::strerror(err) + ")");
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    if (got == seen && seen > 0) break;  // all of it, and no more
  }
  ::close(fd);
  out.resize(got);
  if (got > limits.max_bytes)
    throw InputError(path + ": more than the limit of " + std::to_string(limits.max_bytes) + " bytes");
  return out;
}

nlohmann::json parse_json_text(std::string_view text, const std::string& name, const InputLimits& limits) {
  if (text.size() > limits.max_bytes)
    throw InputError(name + ": " + std::to_string(text.size()) + " bytes, more than the limit of " +
                     std::to_string(limits.max_bytes));
  if (limits.quick_pass) {
    JsonDocument quick;
    if (quick.read(std::string(text), limits.max_depth)) return quick.root().to_json();
  }
  return parse_long_way(text, name, limits);
}

namespace {

nlohmann::json parse_long_way(std::string_view text, const std::string& name, const InputLimits& limits) {
  prescan(text, name, limits);
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // The byte offset as a line and column a person can find.
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < text.size() && i + 1 < e.byte; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string msg = e.what();
    if (auto p = msg.find("syntax error"); p != std::string::npos) msg = msg.substr(p);
    throw InputError(place(name, line, col) + ": " + utf8_text(msg));
  } catch (const nlohmann::json::exception& e) {
    throw InputError(name + ": not usable JSON (" + std::string(e.what()) + ")");
  }
}

}  // namespace

nlohmann::json read_json_file(const std::string& path, const InputLimits& limits) {
  return parse_json_text(read_input_file(path, limits), path, limits);
}

bool JsonDocument::read(std::string text, int max_depth) {
  text_ = std::move(text);
  blocks_.clear();
  used_ = 0;
  JsonNode root;
  if (!QuickReader(text_, max_depth, *this).read(root)) {
    blocks_.clear();
    return false;
  }
  root_ = root;
  return true;
}

std::unique_ptr<JsonDocument> read_json_document(const std::string& path, const InputLimits& limits) {
  auto doc = std::make_unique<JsonDocument>();
  // read_input_file has held the text to the size limit already.
  std::string text = read_input_file(path, limits);
  if (!limits.quick_pass) {
    doc->hold(parse_long_way(text, path, limits));
    return doc;
  }
  // A document keeps the text it was given, read or not: what the quick pass gave up at
  // goes the long way from there.
  if (!doc->read(std::move(text), limits.max_depth)) doc->hold(parse_long_way(doc->text(), path, limits));
  return doc;
}

std::string json_line(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

std::string json_quote(const nlohmann::json& j, std::size_t max_chars) {
  std::string s = json_line(j);
  if (s.size() > max_chars) {
    std::size_t cut = max_chars;
    // Do not cut a UTF-8 sequence in half.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s = s.substr(0, cut) + "...";
  }
  return s;
}

std::string json_quote(JsonRef j, std::size_t max_chars) {
  if (const nlohmann::json* lib = j.library_value()) return json_quote(*lib, max_chars);
  return json_quote(j.to_json(), max_chars);
}

std::string json_kind(JsonRef j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return j.boolean() ? "true" : "false";
  if (j.is_number()) return "the number " + json_quote(j);
  if (j.is_string()) return "the string " + json_quote(j);
  if (j.is_array()) return "a list";
  if (j.is_object()) return "an object";
  return "binary data";
}

std::string pointer_to(std::string_view base, std::string_view key) {
  std::string out(base);
  out += '/';
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string pointer_to(std::string_view base, std::size_t index) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  std::string out;
  out.reserve(base.size() + 1 + static_cast<std::size_t>(end - digits));
  return out.append(base).append("/").append(digits, end);
}

void input_fail(std::string_view where, std::string_view expected, JsonRef got) {
  throw InputError(std::string(where) + ": expected " + std::string(expected) + ", got " + json_kind(got));
}

bool get_bool(JsonRef j, std::string_view where) {
  if (!j.is_boolean()) input_fail(where, "true or false", j);
  return j.boolean();
}

std::string get_string(JsonRef j, std::string_view where) {
  if (!j.is_string()) input_fail(where, "a string", j);
  return std::string(j.string());
}

std::int64_t get_integer(JsonRef j, std::string_view where, std::int64_t lo, std::int64_t hi) {
  // The range is written out only for a refusal.
  auto refuse = [&]() -> std::int64_t {
    input_fail(where, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), j);
  };
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.number<std::uint64_t>();
    if (hi < 0 || u > static_cast<std::uint64_t>(hi) || static_cast<std::int64_t>(u) < lo) return refuse();
    return static_cast<std::int64_t>(u);
  }
  if (j.is_number_integer()) {
    const std::int64_t v = j.number<std::int64_t>();
    if (v < lo || v > hi) return refuse();
    return v;
  }
  return refuse();
}

double get_number(JsonRef j, std::string_view where, double lo, double hi) {
  auto expected = [&] {
    if (lo == std::numeric_limits<double>::lowest() && hi == std::numeric_limits<double>::max()) return std::string("a finite number");
    auto show = [](double d) {
      char buf[32];
#if defined(__cpp_lib_to_chars)
      const auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
#else
      // libc++ 14 (the browser build) has no floating-point to_chars: the fewest %g digits
      // that read back as the same number, as to_chars gives.
      int n = 0;
      for (int digits = 1; digits <= 17; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtod(buf, nullptr) == d) break;
      }
      return std::string(buf, static_cast<std::size_t>(n));
#endif
    };
    return "a number from " + show(lo) + " to " + show(hi);
  };
  if (!j.is_number()) input_fail(where, expected(), j);
  const double v = j.number<double>();
  if (!std::isfinite(v) || v < lo || v > hi) input_fail(where, expected(), j);
  return v;
}

void check_keys(JsonRef j, std::string_view where, std::initializer_list<std::string_view> known) {
  if (!j.is_object()) input_fail(where, "an object", j);
  for (const auto& [key, value] : j.members()) {
    bool ok = false;
    for (auto k : known) ok = ok || k == key;
    if (ok) continue;
    std::string list;
    for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    throw InputError(std::string(where) + ": unknown key " + json_quote(nlohmann::json(std::string(key))) +
                     " (expected one of: " + list + ")");
  }
}

}  // namespace sf
