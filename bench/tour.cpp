// Plays the fixed tour against the built program in an 80x25 pseudo-terminal and
// prints, for every step, the bytes sent against the least that could show the
// change, the time to answer, and for the whole tour the processor time, memory
// and start-up time. Given more programs, it plays them in turn, play by play, so
// that the machine's moods fall on all alike, and sets the first beside each other:
// the ratios of its figures to theirs, and every step whose bytes differ.
//   tour [--plays N] [--menu | --walk KEYS | --cipher KEYS] [--no-idle] [--check]
//        [--dump FILE] [--term TERM] [--size COLUMNSxROWS] PROGRAM [OTHER...]
// --walk plays the first screen and KEYS keys of the menu, one at a time (what the
// reference understands too); --cipher plays a data dialog at p=127, q=241
// (e=27491) and at p=11, q=13 (e=103) in turn, each with KEYS keys to encrypt, and
// sets the first beside the second: the processor time of a key's cipher; with
// --primes P,Q, only the dialog at p=P, q=Q.
// --dump writes what the first play of PROGRAM received, step by step, escapes made visible.
// --term runs the program with that TERM, on an emulator that keeps its rules (ansi,
// vt100 and vt220 have their own; the byte figures stay those of xterm-256color).
// --size plays in a larger terminal, where the picture has a border around it.
// --check also ends a step once the terminal shows its screen and the output has
// been quiet 15 ms (--settle MS, 0 for the whole quiet period of every step): the
// screens and bytes are those of a full play, the wall time is not. --patience is
// how long a step waits for a byte that has not come (3000 ms): a wrong screen
// waits that long for the rest of its answer.
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/pty_play.h"
#include "bench/screen_costs.h"
#include "bench/tour_script.h"
#include "console/terminal/colours.h"

namespace {

struct Options {
  int plays = 20;
  bool menu_only = false;  // the short tour the reference program understands
  int walk = 0;            // keys of the menu walk, when it is played
  int cipher = 0;          // keys to encrypt, when the two keys are played
  bool idle = true;
  bool check = false;  // fail on figures that cannot be right, not on slow ones
  std::vector<std::string> programs;
  std::string dump;
  std::string term = "xterm-256color";
  int columns = console::kColumns, rows = console::kRows;
  int settle_ms = -1;  // -1: 15 ms with --check, else the whole quiet period
  int p = 0, q = 0;    // the one pair of primes of --cipher, when not 0
  int patience_ms = 3000;  // how long a step waits for a byte that has not come
};

void usage() {
  std::fprintf(stderr,
               "usage: tour [--plays N] [--menu | --walk KEYS | --cipher KEYS] [--no-idle] [--check] "
               "[--dump FILE] [--term TERM] [--size COLUMNSxROWS] [--settle MS] [--primes P,Q] [--patience MS] PROGRAM [OTHER...]\n");
}

// False, after saying how to call it, when the arguments make no sense.
bool parse_options(int argc, char** argv, Options& options) {
  enum {
    kPlays = 'p',
    kMenu = 'm',
    kWalk = 'w',
    kCipher = 'e',
    kNoIdle = 'i',
    kCheck = 'c',
    kDump = 'd',
    kTerm = 't',
    kSize = 's',
    kSettle = 'q',
    kPrimes = 'r',
    kPatience = 'a'
  };
  static const option kLong[] = {{"plays", required_argument, nullptr, kPlays},
                                 {"menu", no_argument, nullptr, kMenu},
                                 {"walk", required_argument, nullptr, kWalk},
                                 {"cipher", required_argument, nullptr, kCipher},
                                 {"no-idle", no_argument, nullptr, kNoIdle},
                                 {"check", no_argument, nullptr, kCheck},
                                 {"dump", required_argument, nullptr, kDump},
                                 {"term", required_argument, nullptr, kTerm},
                                 {"size", required_argument, nullptr, kSize},
                                 {"settle", required_argument, nullptr, kSettle},
                                 {"primes", required_argument, nullptr, kPrimes},
                                 {"patience", required_argument, nullptr, kPatience},
                                 {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
    switch (c) {
      case kPlays: options.plays = std::max(1, std::atoi(optarg)); break;
      case kMenu: options.menu_only = true; break;
      case kWalk: options.walk = std::max(4, std::atoi(optarg)); break;
      case kCipher: options.cipher = std::max(1, std::atoi(optarg)); break;
      case kNoIdle: options.idle = false; break;
      case kCheck: options.check = true; break;
      case kDump: options.dump = optarg; break;
      case kTerm: options.term = optarg; break;
      case kSettle: options.settle_ms = std::max(0, std::atoi(optarg)); break;
      case kPatience: options.patience_ms = std::max(1, std::atoi(optarg)); break;
      case kPrimes:
        if (std::sscanf(optarg, "%d,%d", &options.p, &options.q) != 2 || options.p < 2 || options.q < 2) {
          usage();
          return false;
        }
        break;
      case kSize:
        if (std::sscanf(optarg, "%dx%d", &options.columns, &options.rows) != 2 ||
            options.columns < console::kColumns || options.rows < console::kRows || options.columns > 999 ||
            options.rows > 999) {
          usage();
          return false;
        }
        break;
      default: usage(); return false;
    }
  }
  if (optind >= argc) {
    usage();
    return false;
  }
  options.programs.assign(argv + optind, argv + argc);
  // A check needs the screens, not the quiet periods: every answer is one write.
  if (options.settle_ms < 0) options.settle_ms = options.check ? 15 : 0;
  if ((options.menu_only ? 1 : 0) + (options.walk ? 1 : 0) + (options.cipher ? 1 : 0) > 1 ||
      (options.cipher && options.programs.size() != 1) || (options.p && !options.cipher)) {
    usage();
    return false;
  }
  return true;
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// What a step may send: a little over the least, and a Right that moves the
// highlight between two captions no more than 100 bytes, about what a plain
// ncursesw program sends for it. (Onto the exit item the blocks change too.)
// "median (least to most)", for figures that vary from play to play.
std::string spread(const std::vector<double>& values, const char* unit, double scale = 1, int digits = 1) {
  if (values.empty()) return "-";
  const auto [least, most] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.*f %s (%.*f to %.*f)", digits, median(values) / scale, unit, digits,
                *least / scale, digits, *most / scale);
  return text;
}

double byte_target(const bench::Step& step, std::size_t lower_bound) {
  const double target = 1.1 * static_cast<double>(lower_bound) + 16;
  return step.kind == bench::KeyKind::Right && lower_bound < 100 ? std::min(target, 100.0) : target;
}

// How soon a step must be answered: at once, after the pauses the program takes,
// and after the escape delay for Esc. The first screen has its own limit.
double answer_target(const bench::Step& step, const bench::StepCost& cost) {
  if (step.kind == bench::KeyKind::None) return 20;
  const bool esc = step.kind == bench::KeyKind::Byte && step.byte == 27;
  return 5 + cost.pause_ms + (esc ? 50 : 0);
}

// Escapes and control bytes spelled out, so that a dump reads as text.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b)
      out += "\\e";
    else if (c == '\n')
      out += "\\n\n";
    else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

void dump(const std::string& path, const std::vector<bench::Step>& tour, const bench::PlayResult& r) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  for (std::size_t s = 0; s < r.steps.size(); ++s)
    std::fprintf(f, "== %zu %s: %zu bytes\n%s\n", s, tour[s].name.c_str(), r.steps[s].bytes,
                 visible(r.steps[s].output).c_str());
  std::fclose(f);
}

const char* mark(bool ok) { return ok ? "yes" : "**no**"; }

// What all the plays measured, step by step and for the whole tour.
struct Summary {
  std::vector<std::vector<double>> bytes, answers, cpus;  // by step
  std::vector<double> cpu, wall, rss, first, animation;
  std::vector<double> per_key;  // the mean processor time of the timed steps, a play each
  double idle_cpu = NAN;
  long idle_wakeups = -1;
  std::size_t idle_bytes = 0;
  int failures = 0, wrong_screens = 0;
};

// One play of `program`, added to its summary; `idle` with a long wait on the first
// screen, so that the wait skews nothing else.
void play_once(const Options& options, const std::string& program, const std::vector<bench::Step>& tour,
               const bench::TourScreens& screens, int p, bool idle, bool keep, Summary& summary) {
  bench::PlayOptions play_options;
  if (idle) play_options.idle_ms = 2000;
  play_options.keep_output = keep;
  play_options.expected = &screens.ends;
  play_options.term = options.term;
  play_options.columns = options.columns, play_options.rows = options.rows;
  play_options.settle_ms = options.settle_ms;
  play_options.first_byte_timeout_ms = options.patience_ms;
  for (const bench::StepCost& cost : screens.steps) play_options.unchanged.push_back(cost.frames == 0);
  const bench::PlayResult r = bench::play(program, tour, play_options);
  if (keep) dump(options.dump, tour, r);
  if (!r.error.empty() || r.exit_status != 0) {
    std::fprintf(stderr, "tour: %s, play %d: %s (exit status %d)\n", program.c_str(), p + 1,
                 r.error.empty() ? "bad exit status" : r.error.c_str(), r.exit_status);
    ++summary.failures;
    return;
  }
  for (std::size_t s = 0; s < r.steps.size(); ++s) {
    if (r.steps[s].wrong_screen.empty()) continue;
    if (summary.wrong_screens++ < 5)
      std::fprintf(stderr, "tour: %s, play %d, step %zu (%s): the terminal shows the wrong screen: %s\n",
                   program.c_str(), p + 1, s, tour[s].name.c_str(), r.steps[s].wrong_screen.c_str());
  }
  if (idle) {
    summary.idle_cpu = r.idle_cpu_ms;
    summary.idle_wakeups = r.idle_wakeups;
    summary.idle_bytes = r.idle_bytes;
    return;
  }
  for (std::size_t s = 0; s < tour.size(); ++s) {
    summary.bytes[s].push_back(static_cast<double>(r.steps[s].bytes));
    if (r.steps[s].answer_ms >= 0) summary.answers[s].push_back(r.steps[s].answer_ms);
    summary.cpus[s].push_back(r.steps[s].cpu_ms);
  }
  summary.cpu.push_back(r.cpu_ms);
  summary.wall.push_back(r.wall_ms);
  summary.rss.push_back(static_cast<double>(r.peak_rss_kb));
  summary.first.push_back(r.first_screen_ms);
  double timed_cpu = 0;
  int timed = 0;
  for (std::size_t s = 0; s < tour.size(); ++s)
    if (tour[s].timed) timed_cpu += r.steps[s].cpu_ms, ++timed;
  if (timed > 0) summary.per_key.push_back(timed_cpu / timed);
  if (r.animation_cpu_ms >= 0) summary.animation.push_back(r.animation_cpu_ms);
}

// What is played: a program, under a name, with its tour and the screens it must show.
struct Entry {
  std::string program, name;
  std::vector<bench::Step> tour;
  bench::TourScreens screens;
};

// Plays each entry's tour as often as asked, the entries in turn, and once more
// each with the long wait.
std::vector<Summary> play_all(const Options& options, const std::vector<Entry>& entries) {
  std::vector<Summary> summaries(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    summaries[i].bytes.resize(entries[i].tour.size());
    summaries[i].answers.resize(entries[i].tour.size());
    summaries[i].cpus.resize(entries[i].tour.size());
  }
  for (int p = 0; p < options.plays + (options.idle ? 1 : 0); ++p)
    for (std::size_t i = 0; i < entries.size(); ++i)
      play_once(options, entries[i].program, entries[i].tour, entries[i].screens, p, p == options.plays,
                i == 0 && p == 0 && !options.dump.empty(), summaries[i]);
  return summaries;
}

// The table of steps; false when a figure that must be there is missing.
// A long tour shows only its first and last steps and the whole.
bool report_steps(const std::vector<bench::Step>& tour, const bench::TourScreens& screens,
                  const Summary& summary) {
  std::printf(
      "| # | step | bytes | lower bound | ratio | at most | ok | answer ms | at most | ok | cpu ms | full "
      "repaint |\n");
  std::printf("|---:|---|---:|---:|---:|---:|:-:|---:|---:|:-:|---:|---:|\n");
  constexpr std::size_t kShownSteps = 60;
  const auto shown = [&](std::size_t s) { return tour.size() <= kShownSteps || s < 5 || s + 3 >= tour.size(); };
  bool sane = true;
  std::size_t total_bytes = 0, total_bound = 0, total_naive = 0, misses = 0, slow = 0;
  for (std::size_t s = 0; s < tour.size(); ++s) {
    const bench::StepCost& cost = screens.steps[s];
    const double b = median(summary.bytes[s]);
    const bool unchanged = cost.frames == 0;  // nothing to draw: any byte is too many
    const double ratio = cost.lower_bound      ? b / static_cast<double>(cost.lower_bound)
                         : unchanged && b == 0 ? 1
                                               : INFINITY;
    const bool ok = b <= byte_target(tour[s], cost.lower_bound);
    misses += ok ? 0 : 1;
    total_bytes += static_cast<std::size_t>(b);
    total_bound += cost.lower_bound;
    total_naive += cost.full_repaint;
    const double answer = median(summary.answers[s]);
    const bool fast = unchanged ? std::isnan(answer) : answer <= answer_target(tour[s], cost);
    slow += fast ? 0 : 1;
    if (!unchanged && (!(b > 0) || !std::isfinite(ratio) || !(answer >= 0))) sane = false;
    char answer_text[32] = "-";  // a step that changes nothing has no answer to time
    if (!std::isnan(answer)) std::snprintf(answer_text, sizeof answer_text, "%.2f", answer);
    if (!shown(s)) {
      if (shown(s - 1)) std::printf("| ... | | | | | | | | | | | |\n");
      continue;
    }
    std::printf("| %zu | %s | %.0f | %zu | %.2f | %.0f | %s | %s | %.0f | %s | %.2f | %zu |\n", s,
                tour[s].name.c_str(), b, cost.lower_bound, ratio, byte_target(tour[s], cost.lower_bound),
                mark(ok), answer_text, answer_target(tour[s], cost), mark(fast), median(summary.cpus[s]),
                cost.full_repaint);
  }
  std::printf("| | whole tour | %zu | %zu | %.2f | | %zu missed | | | %zu missed | | %zu |\n\n", total_bytes,
              total_bound,
              total_bound ? static_cast<double>(total_bytes) / static_cast<double>(total_bound) : INFINITY,
              misses, slow, total_naive);
  return sane;
}

// The figures of the whole tour; false when one that must be there is missing.
bool report_tour(const Options& options, const Summary& summary) {
  const double cpu = median(summary.cpu), rss_mb = median(summary.rss) / 1024, first = median(summary.first);
  std::printf("| whole tour | measured | at most | ok |\n|---|---:|---:|:-:|\n");
  std::printf("| processor time, user + system | %s | 30 ms | %s |\n", spread(summary.cpu, "ms").c_str(),
              mark(cpu < 30));
  std::printf("| wall time (quiet windows included) | %s | | |\n", spread(summary.wall, "ms", 1, 0).c_str());
  std::printf("| peak resident memory | %s | 5 MB | %s |\n", spread(summary.rss, "MB", 1024, 2).c_str(),
              mark(rss_mb < 5));
  std::printf("| first complete screen after the start | %s | 20 ms | %s |\n",
              spread(summary.first, "ms").c_str(), mark(first <= 20));
  if (options.idle) {
    std::printf("| processor time in a 2 s key wait | %.3f ms, %ld wake-ups, %zu bytes | 0 wake-ups | %s |\n",
                summary.idle_cpu, summary.idle_wakeups, summary.idle_bytes, mark(summary.idle_wakeups == 0));
  }
  if (!summary.per_key.empty())
    std::printf("| processor time per timed key | %s | | |\n", spread(summary.per_key, "ms", 1, 3).c_str());
  if (!summary.animation.empty()) {
    const double a = median(summary.animation);
    std::printf("| processor time of the dialog's opening (900 ms of pauses) | %s | 10 ms | %s |\n",
                spread(summary.animation, "ms", 1, 2).c_str(), mark(a < 10));
  }
  std::printf("\n");
  return cpu > 0 && rss_mb > 0 && first > 0;
}

// The value below which a fraction `q` of the values lie, between neighbours.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// The goal for the first program against another: each ratio at most this. A key's
// cipher at the larger e may cost a little more than at the smaller, not e times more.
constexpr double kRatioGoal = 1.0;
constexpr double kCipherGoal = 1.3;

// One figure of the first program beside another's: both with their spread, the
// ratio of their medians, and the middle half of the ratios of plays made side by
// side, which is the noise the ratio carries. False when the ratio misses the goal.
bool compare_figure(const char* name, const std::vector<double>& a, const std::vector<double>& b,
                    const char* unit, double scale, int digits, double goal = kRatioGoal) {
  std::vector<double> paired;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (b[i] > 0) paired.push_back(a[i] / b[i]);
  const double ratio = median(paired);
  const bool ok = ratio <= goal;
  std::printf("| %s | %s | %s | %.2f | %.2f | %.2f to %.2f | %s |\n", name, spread(a, unit, scale, digits).c_str(),
              spread(b, unit, scale, digits).c_str(), median(a) / median(b), ratio, quantile(paired, 0.25),
              quantile(paired, 0.75), mark(ok));
  return ok;
}

// The first entry beside another: the ratios, then every step whose bytes differ
// (when both played the same tour).
bool compare(const Entry& first, const Entry& other, const Summary& a, const Summary& b, double key_goal) {
  std::printf("%s beside %s, plays alternated:\n\n", first.name.c_str(), other.name.c_str());
  std::printf(
      "| figure | %s | %s | ratio of medians | median of the ratios of plays (at most %.1f; a key %.1f) | "
      "middle half of the ratios of plays | ok |\n",
      first.name.c_str(), other.name.c_str(), kRatioGoal, key_goal);
  std::printf("|---|---:|---:|---:|---:|---:|:-:|\n");
  bool ok = compare_figure("first complete screen", a.first, b.first, "ms", 1, 2);
  ok = compare_figure("processor time, user + system", a.cpu, b.cpu, "ms", 1, 2) && ok;
  ok = compare_figure("peak resident memory", a.rss, b.rss, "MB", 1024, 2) && ok;
  if (!a.per_key.empty() && !b.per_key.empty())
    ok = compare_figure("processor time per timed key", a.per_key, b.per_key, "ms", 1, 3, key_goal) && ok;
  std::printf("\n");
  const std::vector<bench::Step>& tour = first.tour;
  if (tour.size() != other.tour.size()) return ok;
  int differ = 0;
  for (std::size_t s = 0; s < tour.size(); ++s) {
    const auto [a_least, a_most] = std::minmax_element(a.bytes[s].begin(), a.bytes[s].end());
    const auto [b_least, b_most] = std::minmax_element(b.bytes[s].begin(), b.bytes[s].end());
    if (a.bytes[s].empty() || b.bytes[s].empty() || (*a_least == *b_least && *a_most == *b_most)) continue;
    if (differ++ == 0) std::printf("| # | step | bytes of %s | bytes of %s |\n|---:|---|---:|---:|\n",
                                   first.name.c_str(), other.name.c_str());
    std::printf("| %zu | %s | %.0f | %.0f |\n", s, tour[s].name.c_str(), median(a.bytes[s]), median(b.bytes[s]));
  }
  if (differ == 0) std::printf("No step's bytes differ, in any play.\n");
  std::printf("\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) return 2;

  std::vector<Entry> entries;
  if (options.cipher) {
    const std::string& program = options.programs[0];
    if (options.p) {
      const std::string name = program + " at p=" + std::to_string(options.p) + ", q=" + std::to_string(options.q);
      entries.push_back({program, name, bench::cipher_tour(options.p, options.q, options.cipher), {}});
    } else {
      entries.push_back({program, program + " at e=27491", bench::cipher_tour(127, 241, options.cipher), {}});
      entries.push_back({program, program + " at e=103", bench::cipher_tour(11, 13, options.cipher), {}});
    }
  } else {
    const std::vector<bench::Step> tour = options.menu_only ? bench::menu_tour()
                                          : options.walk    ? bench::menu_walk(options.walk)
                                                            : bench::full_tour();
    for (const std::string& program : options.programs) entries.push_back({program, program, tour, {}});
  }
  // The bounds count the colour strings the program sends: the VGA colours as the
  // nearest of 256 where the terminal has them, else its sixteen.
  const bool has_256 = options.term.ends_with("256color");
  vt::Display display = has_256 ? vt::Display(console::vga_256_colours()) : vt::Display();
  display.columns = options.columns, display.rows = options.rows;
  for (Entry& entry : entries) {
    entry.screens = bench::tour_screens(entry.tour, display);
    if (!entry.screens.error.empty()) {
      std::fprintf(stderr, "tour: the headless run did not follow the tour: %s\n", entry.screens.error.c_str());
      return 1;
    }
  }
  const std::vector<Summary> summaries = play_all(options, entries);
  bool sane = true, failed = false;
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const Summary& summary = summaries[i];
    const Entry& entry = entries[i];
    if (summary.cpu.empty()) {
      std::fprintf(stderr, "tour: %s: no play ran to its end\n", entry.name.c_str());
      return 1;
    }
    std::printf("%s: %zu plays of %zu steps (medians), TERM=%s, %dx%d%s\n\n", entry.name.c_str(),
                summary.cpu.size(), entry.tour.size(), options.term.c_str(), options.columns, options.rows,
                options.settle_ms > 0 ? ", a step ended once its screen was right" : "");
    sane = report_steps(entry.tour, entry.screens, summary) && sane;
    sane = report_tour(options, summary) && sane;
    if (summary.wrong_screens > 0)
      std::printf("The terminal showed a wrong screen %d times.\n\n", summary.wrong_screens);
    failed = failed || summary.failures > 0 || summary.wrong_screens > 0;
  }
  for (std::size_t i = 1; i < summaries.size(); ++i) compare(entries[0], entries[i], summaries[0], summaries[i], options.cipher ? kCipherGoal : kRatioGoal);
  if (options.check) {
    if (failed) return 1;
    if (!sane) {
      std::fprintf(stderr, "tour: a figure is missing or not finite\n");
      return 1;
    }
  }
  return 0;
}
