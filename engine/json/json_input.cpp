#include "engine/json/json_input.h"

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

// A reader for text as the game's files are written: well-formed JSON without \u escapes.
// It builds in one pass the very values the library's parser builds (a whole number at or
// above zero unsigned, a negative one signed, anything with a fraction or an exponent a
// double, the last of two equal keys kept) and gives up at anything else: any fault, a
// \u escape, a byte-order mark, a number outside the integers' or double's range, nesting
// deeper than the limit. The text then goes the long way (the checks above, then the
// library's parser), which reports the fault with its line and column.
class QuickReader {
 public:
  QuickReader(std::string_view text, int max_depth)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

  bool read(nlohmann::json& out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    return p_ == end_;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(nlohmann::json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': return string_value(out);
      case 't': return literal("true") && (out = true, true);
      case 'f': return literal("false") && (out = false, true);
      case 'n': return literal("null") && (out = nullptr, true);
      default: return number(out);
    }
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

  bool object(nlohmann::json& out, int depth) {
    if (depth > max_depth_) return false;
    out = nlohmann::json(nlohmann::json::value_t::object);  // made as it is, not from an empty list
    if (opens_empty('}')) return true;
    auto& members = *out.get_ptr<nlohmann::json::object_t*>();
    for (std::string key;; key.clear()) {
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      if (!value(members[std::move(key)], depth)) return false;
      if (const Next next = after_item('}'); next != Next::More) return next == Next::Done;
    }
  }

  bool array(nlohmann::json& out, int depth) {
    if (depth > max_depth_) return false;
    out = nlohmann::json(nlohmann::json::value_t::array);
    if (opens_empty(']')) return true;
    auto& items = *out.get_ptr<nlohmann::json::array_t*>();
    items.reserve(4);  // most lists are a vector, a colour or a rectangle: one allocation each
    for (;;) {
      if (!value(items.emplace_back(), depth)) return false;
      if (const Next next = after_item(']'); next != Next::More) return next == Next::Done;
    }
  }

  // A string value, at its opening quote: one without escapes (nearly all) is made at its
  // size at once, anything else as string() reads it.
  bool string_value(nlohmann::json& out) {
    const char* q = p_ + 1;
    while (q != end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 &&
           static_cast<unsigned char>(*q) < 0x80)
      ++q;
    if (q != end_ && *q == '"') {
      out = nlohmann::json::string_t(p_ + 1, q);
      p_ = q + 1;
      return true;
    }
    out = nlohmann::json::string_t();
    return string(*out.get_ptr<nlohmann::json::string_t*>());
  }

  // At the opening quote.
  bool string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80)
        ++p_;
      out.append(run, p_);
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') return ++p_, true;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t len = utf8_length(reinterpret_cast<const unsigned char*>(p_), static_cast<std::size_t>(end_ - p_));
        if (len == 0) return false;
        out.append(p_, len);
        p_ += len;
        continue;
      }
      if (end_ - p_ < 2) return false;  // a backslash
      char e;
      switch (p_[1]) {
        case '"': e = '"'; break;
        case '\\': e = '\\'; break;
        case '/': e = '/'; break;
        case 'b': e = '\b'; break;
        case 'f': e = '\f'; break;
        case 'n': e = '\n'; break;
        case 'r': e = '\r'; break;
        case 't': e = '\t'; break;
        default: return false;  // \u, or not an escape
      }
      out += e;
      p_ += 2;
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(nlohmann::json& out) {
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
        out = v;
      } else {
        std::uint64_t v;
        const auto r = std::from_chars(start, q, v);
        if (r.ec != std::errc() || r.ptr != q) return false;
        out = v;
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
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
  int max_depth_;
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
    nlohmann::json quick;
    if (QuickReader(text, limits.max_depth).read(quick)) return quick;
  }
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

nlohmann::json read_json_file(const std::string& path, const InputLimits& limits) {
  return parse_json_text(read_input_file(path, limits), path, limits);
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

std::string json_kind(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
  if (j.is_number()) return "the number " + json_quote(j);
  if (j.is_string()) return "the string " + json_quote(j);
  if (j.is_array()) return "a list";
  if (j.is_binary()) return "binary data";
  return "an object";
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

void input_fail(std::string_view where, std::string_view expected, const nlohmann::json& got) {
  throw InputError(std::string(where) + ": expected " + std::string(expected) + ", got " + json_kind(got));
}

bool get_bool(const nlohmann::json& j, std::string_view where) {
  if (!j.is_boolean()) input_fail(where, "true or false", j);
  return j.get<bool>();
}

std::string get_string(const nlohmann::json& j, std::string_view where) {
  if (!j.is_string()) input_fail(where, "a string", j);
  return j.get<std::string>();
}

std::int64_t get_integer(const nlohmann::json& j, std::string_view where, std::int64_t lo, std::int64_t hi) {
  // The range is written out only for a refusal.
  auto refuse = [&]() -> std::int64_t {
    input_fail(where, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), j);
  };
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    if (hi < 0 || u > static_cast<std::uint64_t>(hi) || static_cast<std::int64_t>(u) < lo) return refuse();
    return static_cast<std::int64_t>(u);
  }
  if (j.is_number_integer()) {
    const std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) return refuse();
    return v;
  }
  return refuse();
}

double get_number(const nlohmann::json& j, std::string_view where, double lo, double hi) {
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
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) input_fail(where, expected(), j);
  return v;
}

void check_keys(const nlohmann::json& j, std::string_view where, std::initializer_list<std::string_view> known) {
  if (!j.is_object()) input_fail(where, "an object", j);
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (auto k : known) ok = ok || k == it.key();
    if (ok) continue;
    std::string list;
    for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    throw InputError(std::string(where) + ": unknown key " + json_quote(nlohmann::json(it.key())) +
                     " (expected one of: " + list + ")");
  }
}

}  // namespace sf
