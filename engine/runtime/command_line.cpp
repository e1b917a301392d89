#include "engine/runtime/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <utility>

#include "engine/core/whole_file.h"

#ifndef SKYFRONT_VERSION
// Used when the build defines no version; --version then prints "skyfront unknown".
#define SKYFRONT_VERSION "unknown"
#endif

namespace sf {

namespace {

std::string quoted(const std::string& v) { return "\"" + v + "\""; }

// Common exit of the three value parsers, with text such as: --width expects a whole number from
// 320 to 7680, got "99". It never returns, so the code after a call to it may rely on a good
// value.
[[noreturn]] void refuse(const std::string& flag, const std::string& value, const std::string& expected) {
  throw std::invalid_argument(flag + " expects " + expected + ", got " + quoted(value));
}

std::string range_text(long long lo, long long hi) { return "from " + std::to_string(lo) + " to " + std::to_string(hi); }

std::string range_text(double lo, double hi) {
  char text[64];
  // %.15g keeps bounds short and exact to read: 0.0001 stays 0.0001, where std::to_string would
  // print 0.000100. Two such numbers and the words fit in the 64 bytes.
  std::snprintf(text, sizeof text, "from %.15g to %.15g", lo, hi);
  return text;
}

// Adds a flag whose value goes through `read`; its refusal becomes the parser's.
CLI::Option* add_checked(CLI::App& app, const std::string& flag, const std::string& type, const std::string& help,
                         std::function<void(const std::string&)> read) {
  // The callback runs later, inside app.parse, so `read` is moved into it. Whatever `read` itself
  // refers to must still be alive at that point.
  return app
      .add_option_function<std::string>(
          flag,
          [flag, read = std::move(read)](const std::string& v) {
            try {
              read(v);
            } catch (const std::invalid_argument& e) {
              // ValidationError is one of CLI11's parse errors, so parse_with reports a refused
              // value in the same way as the parser's own refusals.
              throw CLI::ValidationError(e.what());
            }
          },
          help)
      ->type_name(type);
}

// Called once for the bare command and once for `run`, with the same CommandLine both times. The
// callbacks keep references into cl, so it must not move or die before parsing is over.
void add_game_flags(CLI::App& app, CommandLine& cl) {
  RunOptions& o = cl.run;
  app.add_option("--content", o.content_dir, "another content folder (default: the game's own)")->type_name("DIR");
  app.add_option("--prefs-dir", o.prefs_dir, "the folder of the preferences store")->type_name("DIR");
  app.add_option("--scene", o.scene, "the scene to start in, by name or build index (default: 0)")->type_name("NAME|INDEX");
  add_checked(app, "--seed", "N", "seed of the random numbers", [&o](const std::string& v) { o.seed = parse_seed("--seed", v); });
  add_checked(app, "--fixed-step", "S", "seconds of one physics step (default: the content's, 0.02)",
              [&o](const std::string& v) { o.fixed_step = parse_number("--fixed-step", v, 0.001, 1); });
  auto* frames = add_checked(app, "--frames", "N", "frames to run (default: 600, or the script's length)",
                             [&o](const std::string& v) { o.frames = parse_whole_number("--frames", v, 0, kMaxFrames); });
  auto* seconds = add_checked(app, "--seconds", "S", "seconds of frames to run at --dt",
                              [&o](const std::string& v) { o.seconds = parse_number("--seconds", v, 0, 1e8); });
  // The two flags are rival ways to give the length of a run, so the parser refuses them together.
  frames->excludes(seconds);
  add_checked(app, "--dt", "S", "seconds of one frame (default: 1/60; the window's clock unless given)",
              [&cl](const std::string& v) {
                cl.run.dt = parse_number("--dt", v, 0.0001, 1);
                // Recorded apart from the value, because an explicit --dt equal to the default
                // could not be told from no --dt at all.
                cl.dt_given = true;
              });
  app.add_option("--script", o.script_file, "a script of inputs, or a recording to replay")->type_name("FILE");
  app.add_option("--trace", o.trace_file, "write what happened, as JSON lines")->type_name("FILE");
  app.add_option("--dump", o.dump_file, "write the final state as JSON")->type_name("FILE");
  // The accepted range fits an int, so the cast from long long loses nothing; the same goes for
  // --height.
  add_checked(app, "--width", "W", "width of the window or screenshot (default 1280)",
              [&cl](const std::string& v) { cl.width = static_cast<int>(parse_whole_number("--width", v, 320, 7680)); });
  add_checked(app, "--height", "H", "height of the window or screenshot (default 720)",
              [&cl](const std::string& v) { cl.height = static_cast<int>(parse_whole_number("--height", v, 240, 4320)); });
}

// The checks that need more than one flag.
void check_together(const CommandLine& cl) {
  // Runs after parsing because the flags may come in any order. Neither --seconds nor --frames
  // accepts a value below 0, so a negative one here means the flag was not given.
  const RunOptions& o = cl.run;
  // The quotient plus 0.5 is compared as a double, without first converting a possibly huge count
  // to an integer. For example, 10 seconds at 0.02 compares 500.5 with the limit.
  if (o.seconds >= 0 && o.seconds / o.dt + 0.5 > static_cast<double>(kMaxFrames))
    throw std::invalid_argument("--seconds " + std::to_string(o.seconds) + " at --dt " + std::to_string(o.dt) +
                                " is more than " + std::to_string(kMaxFrames) + " frames");
  // With --frames 100, a screenshot of frame 100 passes and one of frame 101 is refused.
  if (!cl.screenshot.empty() && o.frames >= 0 && cl.screenshot_frame > o.frames)
    throw std::invalid_argument("--screenshot-frame " + std::to_string(cl.screenshot_frame) + " is after the run's last frame (--frames " +
                                std::to_string(o.frames) + ")");
}

// Whether two of the run's files are one: the same path, or two names of one file. Devices
// (/dev/stdout for the trace and the dump alike) may be shared.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const auto status = fs::status(a, ec); fs::exists(status) && !fs::is_regular_file(status)) return false;
  if (fs::equivalent(a, b, ec)) return true;
  auto where = [](const std::string& given) {
    const std::string p = written_path(given);  // a link to a file not there yet is that file
    std::error_code e;
    const fs::path full = fs::absolute(p, e);
    if (e) return fs::path(p).lexically_normal();
    const fs::path real = fs::weakly_canonical(full, e);  // links of the folders that are there resolved
    return (e ? full : real).lexically_normal();
  };
  return where(a) == where(b);
}

// A file the run reads or writes named twice: a dump over the script or recording it
// replays, or over the preferences store, would lose that file, and a trace and a dump in
// one file leave neither.
void check_files_apart(const CommandLine& cl) {
  const std::string store = cl.run.prefs_dir.empty() ? "" : (std::filesystem::path(cl.run.prefs_dir) / "prefs.json").string();
  const std::pair<const char*, const std::string*> files[] = {
      {"--script", &cl.run.script_file}, {"--trace", &cl.run.trace_file},   {"--dump", &cl.run.dump_file},
      {"--record", &cl.record_file},     {"--screenshot", &cl.screenshot}, {"--prefs-dir", &store}};
  for (std::size_t i = 0; i < std::size(files); ++i)
    for (std::size_t j = i + 1; j < std::size(files); ++j)
      if (!files[i].second->empty() && !files[j].second->empty() && same_file(*files[i].second, *files[j].second))
        throw std::invalid_argument(std::string(files[i].first) + " and " + files[j].first + " name the same file " +
                                    quoted(*files[j].second));
}

// What the parser could not place: an unknown flag, or a value no flag takes.
void refuse_leftovers(const CLI::App& app) {
  // The argument true also gathers what subcommands left over, so a stray word after `run` is
  // found too.
  const std::vector<std::string> left = app.remaining(true);
  if (left.empty()) return;
  const std::string& first = left.front();
  // The length test sends a lone "-" to the second message: "--sed" is an unknown option, "-" and
  // "foo" are unexpected arguments.
  if (first.size() > 1 && first[0] == '-') throw std::invalid_argument("unknown option " + quoted(first));
  throw std::invalid_argument("unexpected argument " + quoted(first));
}

// The words as typed, checked before CLI11 reads them, where CLI11 would take them quietly
// or in words of its own: a switch given a value (`--fullscreen=7`), a flag given twice,
// a flag where a value belongs (`--trace --dump x` would write a file "--dump") and an
// empty value (`--dump ""` would write nothing and say all went well).
// Follows the words into a command the way CLI11 does (its name where no flag wants a
// value); `scope` is left at the command the refusal is in.
void check_words(const CLI::App& app, const std::vector<std::string>& args, const CLI::App*& scope) {
  scope = &app;
  std::vector<const CLI::Option*> given;
  auto looks_like_flag = [&](const std::string& v) { return v.starts_with("--") || scope->get_option_no_throw(v); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") return;  // the rest are plain values
    if (scope == &app && !word.starts_with("-")) {
      const auto commands = app.get_subcommands([&](const CLI::App* c) { return c->get_name() == word; });
      if (!commands.empty()) {
        scope = commands.front();
        given.clear();
      }
      continue;
    }
    if (!word.starts_with("-")) continue;
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string flag = word.substr(0, equals);
    const CLI::Option* option = scope->get_option_no_throw(flag);
    if (!option) continue;  // unknown: CLI11 leaves it over and it is refused as such
    if (option->get_items_expected_max() == 0) {  // a switch
      if (equals != std::string::npos)
        throw std::invalid_argument(flag + " takes no value, got " + quoted(word.substr(equals + 1)));
      continue;
    }
    if (std::find(given.begin(), given.end(), option) != given.end())
      throw std::invalid_argument(flag + " is given more than once");
    given.push_back(option);
    const bool takes_next = equals == std::string::npos && i + 1 < args.size() &&
                            (option->get_items_expected_min() > 0 || !args[i + 1].starts_with("-"));
    if (equals == std::string::npos && !takes_next) continue;  // a value that may be left out, or none (CLI11 says so)
    const std::string value = takes_next ? args[++i] : word.substr(equals + 1);
    // An empty file, folder or scene name would be taken as the flag left out.
    if (value.empty()) throw std::invalid_argument(flag + " needs a value, got an empty one");
    if (looks_like_flag(value)) throw std::invalid_argument(flag + " needs a value, got the flag " + quoted(value));
  }
}

// CLI11's words for a flag given without its value, or with one it cannot go with, in the game's.
std::string parse_error_text(const CLI::ParseError& e) {
  const std::string what = e.what();
  const auto colon = what.find(':');
  if (e.get_name() == "ArgumentMismatch" && colon != std::string::npos && what.find("missing") != std::string::npos)
    return what.substr(0, colon) + " needs a value";
  // "--frames excludes --seconds": two flags that cannot both be given.
  static const std::string excludes = " excludes ";
  if (const auto at = what.find(excludes); e.get_name() == "ExcludesError" && at != std::string::npos)
    return what.substr(0, at) + " and " + what.substr(at + excludes.size()) + " cannot be given together";
  return what;
}

// Runs the parser; help, version and refusals end in Mode::done.
void parse_with(CLI::App& app, const std::vector<std::string>& args, CommandLine& cl, std::ostream& out, std::ostream& err,
                const std::function<void()>& after) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  const CLI::App* scope = &app;
  auto help_hint = [&] {
    std::string command = app.get_name();
    for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
    if (app.get_subcommands().empty() && scope != &app) command += " " + scope->get_name();
    return " (see " + command + " --help)";
  };
  try {
    check_words(app, args, scope);
    app.parse(reversed);
    refuse_leftovers(app);
    after();
    check_together(cl);
    check_files_apart(cl);
  } catch (const CLI::Success& e) {
    cl.mode = CommandLine::Mode::done;
    cl.status = app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    cl.mode = CommandLine::Mode::done;
    cl.status = kExitBadInput;
    err << app.get_name() << ": " << parse_error_text(e) << help_hint() << "\n";
  } catch (const std::invalid_argument& e) {
    cl.mode = CommandLine::Mode::done;
    cl.status = kExitBadInput;
    err << app.get_name() << ": " << e.what() << help_hint() << "\n";
  }
}

const char* kExitStatus =
    "exit status: 0 success; 1 a trace, dump, screenshot or recording could not be written, or no window could be "
    "opened; 2 a bad argument or file";

}  // namespace

// Both bounds are accepted values. The flag is passed along only to name it in the refusal.
long long parse_whole_number(const std::string& flag, const std::string& value, long long lo, long long hi) {
  long long n = 0;
  const char* end = value.data() + value.size();
  const bool digits = !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-');
  auto [p, ec] = std::from_chars(value.data(), end, n);
  // from_chars stops at the first character it cannot use, so "12x" and "1e3" leave p short of end
  // and are refused. A number too large for long long sets ec.
  if (!digits || ec != std::errc() || p != end || n < lo || n > hi) refuse(flag, value, "a whole number " + range_text(lo, hi));
  return n;
}

std::uint64_t parse_seed(const std::string& flag, const std::string& value) {
  std::uint64_t n = 0;
  const char* end = value.data() + value.size();
  // Reading into an unsigned type, from_chars takes no minus sign, so "-1" is refused instead of
  // wrapping round to a huge seed. The whole 64-bit range is allowed.
  auto [p, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || ec != std::errc() || p != end)
    refuse(flag, value, "a whole number from 0 to 18446744073709551615");
  return n;
}

// Accepts plain and exponent forms, such as "0.5", ".5" and "1e-3", with both bounds included. A
// leading plus sign or space fails starts_well in either branch.
double parse_number(const std::string& flag, const std::string& value, double lo, double hi) {
  double d = 0;
  const char* end = value.data() + value.size();
  const bool starts_well =
      !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '.');
#if defined(__cpp_lib_to_chars)
  auto [p, ec] = std::from_chars(value.data(), end, d, std::chars_format::general);
#else
  // libc++ 14 (the browser build) reads no floating point with from_chars; strtod in the C
  // locale reads the same text (hexadecimal and "inf" are refused by starts_well or below).
  char* stop = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  d = value.empty() ? 0 : std::strtod(value.c_str(), &stop);
  // strtod would read "0x10" as 16. An x anywhere makes p null, which cannot equal end, so the
  // value is refused just as from_chars refuses it by stopping at the x.
  const char* p = value.empty() || value.find_first_of("xX") != std::string::npos ? nullptr : stop;
  const std::errc ec = errno == ERANGE ? std::errc::result_out_of_range : std::errc();
#endif
  // "-inf" and "-nan" get past starts_well, so isfinite is needed. NaN in particular would slip
  // through the range test, since it compares false with both bounds.
  if (!starts_well || ec != std::errc() || p != end || !std::isfinite(d) || d < lo || d > hi)
    refuse(flag, value, "a number " + range_text(lo, hi));
  return d;
}

CommandLine parse_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine cl;
  CLI::App app{"skyfront: a 3D flying shooter. With no command, plays the game in a window from the main menu.",
               "skyfront"};
  app.set_version_flag("--version", std::string("skyfront ") + SKYFRONT_VERSION);
  app.footer(kExitStatus);
  app.allow_extras();
  add_game_flags(app, cl);
  app.add_flag("--fullscreen", cl.fullscreen, "fill the screen");
  app.add_option("--record", cl.record_file, "write the run's inputs, seed and frame times as a script that "
                                              "`skyfront run --script FILE` replays")
      ->type_name("FILE");

  CLI::App* run = app.add_subcommand("run", "play a scene headless: fixed frame time, seeded random numbers, scripted "
                                            "input; a trace of events and a dump of the final state");
  run->footer(kExitStatus);
  add_game_flags(*run, cl);
  auto* shot = run->add_option("--screenshot", cl.screenshot, "draw the run offscreen and write one frame as a PNG")
                   ->type_name("FILE.png");
  add_checked(*run, "--screenshot-frame", "N", "the frame the screenshot shows (default 120)",
              [&cl](const std::string& v) { cl.screenshot_frame = parse_whole_number("--screenshot-frame", v, 1, kMaxFrames); })
      ->needs(shot);

  CLI::App* describe = app.add_subcommand("describe", "print every behaviour class (or one) with its fields, kinds, "
                                                      "defaults and meanings, and its operations; then every "
                                                      "component kind with its keys");
  auto* described = describe->add_option("class", cl.describe_class, "one behaviour class or component kind")->type_name("CLASS");
  app.require_subcommand(0, 1);

  parse_with(app, args, cl, out, err, [&] {
    if (run->parsed()) cl.mode = CommandLine::Mode::run;
    else if (describe->parsed()) cl.mode = CommandLine::Mode::describe;
    if (described->count() > 0 && cl.describe_class.empty())  // not the same as no class: every one
      throw std::invalid_argument("describe needs a class or component kind, got an empty name");
  });
  return cl;
}

CommandLine parse_viewer_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine cl;
  // Set ahead of parsing, so it stays unless parse_with replaces it with Mode::done.
  cl.mode = CommandLine::Mode::viewer;
  CLI::App app{"skyfront_viewer: showcase shots of every model and sky, written offscreen as PNGs; a drawing "
               "benchmark; a fly-by in a window",
               "skyfront_viewer"};
  app.set_version_flag("--version", std::string("skyfront_viewer ") + SKYFRONT_VERSION);
  app.footer("exit status: 0 success; 1 a shot could not be written or no window could be opened; 2 a bad argument");
  app.allow_extras();
  app.add_option("--out", cl.viewer_out, "the folder for the showcase PNGs (default: here)")->type_name("DIR");
  auto* bench = app.add_option_function<std::string>(
                       "--bench",
                       [&cl](const std::string& v) {
                         // Leaves viewer_bench as it was, which is how the step after parsing
                         // recognises a bare --bench.
                         if (v.empty()) return;  // --bench alone: the default count
                         try {
                           cl.viewer_bench = parse_whole_number("--bench", v, 0, 1'000'000);
                         } catch (const std::invalid_argument& e) {
                           throw CLI::ValidationError(e.what());
                         }
                       },
                       "time a 1280x720 frame with N items (default 2000)")
                   ->type_name("[N]")
                   ->expected(0, 1);
  // A sky without --bench is refused, and --live cannot be combined with --bench.
  app.add_option("--sky", cl.viewer_sky, "the sky of the benchmark (default: a starry one)")->type_name("KIND")->needs(bench);
  auto* live = app.add_flag("--live", cl.viewer_live, "a fly-by in a window (Esc quits)");
  live->excludes(bench);
  parse_with(app, args, cl, out, err, [&] {
    // A bare --bench becomes 2000. An explicit 0 is kept, as the test is for a negative count, and
    // without the flag the field is not touched.
    if (bench->count() > 0 && cl.viewer_bench < 0) cl.viewer_bench = 2000;
  });
  return cl;
}

}  // namespace sf
