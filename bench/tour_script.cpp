/*
 * Builds the scripted key sequences that the benchmark plays, and translates each step into two
 * forms: the codes getch returns and the bytes a terminal sends. Small helpers make single steps,
 * and the tour builders string them together in playing order. A tour's order matters, because
 * each key relies on the menu item or dialog state its predecessors left. A separate scanner finds
 * device attribute questions in the program's output, keeping its position in the caller's
 * variable between calls.
 */
#include "bench/tour_script.h"

#include <algorithm>

namespace bench {

namespace {

// Startup and the pauses of the animations need a longer quiet window than a key:
// frames come 45 ms apart in the dialog's opening and 20 ms apart on the run page,
// and a lone Esc is only known after the escape delay.
constexpr int kStartQuietMs = 100;
// Must stay longer than the gap between two frames, or the step would end in mid-animation and the
// remaining frames would count towards the next key.
constexpr int kDialogQuietMs = 150;
constexpr int kRunPageQuietMs = 100;
constexpr int kEscQuietMs = 150;

Step first_screen() { return {"first screen", KeyKind::None, 0, kStartQuietMs}; }
Step right(bool timed = false) {
  Step step{"Right", KeyKind::Right};
  step.timed = timed;
  return step;
}
Step left() { return {"Left", KeyKind::Left}; }
// The default equals Step::quiet_ms, which the arrow steps get by leaving the member out; change
// both together.
Step byte(std::string name, unsigned char b, int quiet_ms = 40) {
  return {std::move(name), KeyKind::Byte, b, quiet_ms};
}

// Makes one step per character, so that each keystroke's answer is measured by itself.
void type(std::vector<Step>& tour, const std::string& text, const std::string& why, bool timed = false) {
  for (char c : text) {
    tour.push_back(byte(why + " '" + std::string(1, c) + "'", static_cast<unsigned char>(c)));
    tour.back().timed = timed;
  }
}

Step exit_key() {
  Step exit = byte("Enter: exit", '\r');
  exit.exits = true;
  return exit;
}

}  // namespace

std::vector<int> getch_codes(const Step& step) {
  switch (step.kind) {
    case KeyKind::None:
      return {};
    case KeyKind::Byte:
      return {step.byte};
    case KeyKind::Right:
      return {0, 77};
    case KeyKind::Left:
      return {0, 75};
  }
  return {};
}

std::string terminal_bytes(const Step& step, bool application_cursor_keys) {
  const std::string csi = application_cursor_keys ? "\x1bO" : "\x1b[";
  switch (step.kind) {
    case KeyKind::None:
      return {};
    case KeyKind::Byte:
      return std::string(1, static_cast<char>(step.byte));
    case KeyKind::Right:
      return csi + "C";
    case KeyKind::Left:
      return csi + "D";
  }
  return {};
}

std::vector<Step> menu_tour() { return {first_screen(), right(true), right(true), right(true), exit_key()}; }

std::vector<Step> menu_walk(int keys) {
  std::vector<Step> tour = {first_screen()};
  // Four items: the exit item is the one three Rights on, modulo four.
  const int rights = std::max(3, (keys - 1) - ((keys - 1 - 3) % 4 + 4) % 4);
  for (int i = 0; i < rights; ++i) tour.push_back(right(true));
  tour.push_back(exit_key());
  return tour;
}

std::vector<Step> cipher_tour(int p, int q, int keys) {
  std::vector<Step> tour = {first_screen()};
  Step dialog = byte("Enter: data dialog opens", '\r', kDialogQuietMs);
  dialog.animation = true;
  tour.push_back(dialog);
  type(tour, std::to_string(p), "p");
  tour.push_back(byte("Enter: second prompt", '\r'));
  type(tour, std::to_string(q), "q");
  tour.push_back(byte("Enter: key line", '\r'));
  tour.push_back(byte("key: encryption prompt", ' '));
  const std::string text = "Vemolarinta RSA 2026 ";
  std::string typed;
  // Repeats the 21-character text as needed: 25 keys type it once and then "Vemo".
  for (int i = 0; i < keys; ++i) typed += text[static_cast<std::size_t>(i) % text.size()];
  // Only these keys are timed, so the mean per key leaves out the menu, the prompts and the
  // primes.
  type(tour, typed, "cipher", true);
  tour.push_back(byte("Esc: dialog ends", 27, kEscQuietMs));
  tour.push_back(byte("key: back to menu", ' '));
  for (int i = 0; i < 3; ++i) tour.push_back(right());
  tour.push_back(exit_key());
  return tour;
}

std::vector<Step> full_tour() {
  std::vector<Step> tour = {first_screen(), right(), right(), right(), left()};
  tour.push_back(byte("Enter: about box", '\r'));
  tour.push_back(byte("key: box closes", ' '));
  tour.push_back(byte("key: back to menu", ' '));
  tour.push_back(left());
  // Has to come before the data dialog, since the notice appears only while no data has been
  // entered.
  tour.push_back(byte("Enter: missing-data notice", '\r'));
  tour.push_back(byte("key: back to menu", ' '));
  tour.push_back(left());
  Step dialog = byte("Enter: data dialog opens", '\r', kDialogQuietMs);
  dialog.animation = true;
  tour.push_back(dialog);
  type(tour, "11", "p");
  tour.push_back(byte("Enter: second prompt", '\r'));
  type(tour, "13", "q");
  tour.push_back(byte("Enter: key line", '\r'));
  tour.push_back(byte("key: encryption prompt", ' '));
  type(tour, "Vemolarinta RSA 2026", "cipher");
  tour.push_back(byte("Esc: dialog ends", 27, kEscQuietMs));
  tour.push_back(byte("key: back to menu", ' '));
  tour.push_back(right());
  tour.push_back(byte("Enter: run page", '\r', kRunPageQuietMs));
  tour.push_back(byte("key: first of two", ' '));
  tour.push_back(byte("key: back to menu", ' '));
  tour.push_back(right());
  tour.push_back(right());
  tour.push_back(exit_key());
  return tour;
}

int device_attribute_questions(const std::string& output, std::size_t& from) {
  int questions = 0;
  while (from < output.size()) {
    const std::size_t esc = output.find('\x1b', from);
    if (esc == std::string::npos) {
      from = output.size();
      break;
    }
    // ESC [ then an optional 0, then c; any other byte ends it as something else.
    std::size_t i = esc + 1;
    if (i < output.size() && output[i] == '[') ++i;
    else if (i < output.size()) {
      // Resumes at this byte instead of after it, as it may itself be the ESC that starts a
      // question.
      from = i;
      continue;
    }
    if (i < output.size() && output[i] == '0') ++i;
    if (i >= output.size()) {
      // If the output ends in ESC [ 0, `from` stays on the ESC; once c is appended, the next call
      // rereads the sequence and counts it once.
      from = esc;  // cut short: wait for the rest
      break;
    }
    if (output[i] == 'c') {
      ++questions;
      ++i;
    }
    from = i;
  }
  return questions;
}

}  // namespace bench
