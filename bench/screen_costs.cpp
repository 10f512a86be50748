/*
 * Runs the program in-process on a recording backend, with the whole tour's key codes queued
 * beforehand, and then works out what each step's screens cost. Every recorded frame and pause
 * carries the number of codes taken by then, and that count alone ties it to a step. The frames
 * are costed in the order shown, since each bound depends on the screen and pen the one before
 * left.
 */
#include "bench/screen_costs.h"

#include <optional>

#include "console/console.h"
#include "shell/shell.h"
#include "tests/support/headless.h"

namespace bench {

namespace {

// Keeps every screen shown, with how many key codes had been taken by then.
class RecordingBackend : public console::HeadlessBackend {
 public:
  struct Frame {
    console::Screen screen;
    std::size_t codes_taken;
  };
  std::vector<Frame> frames;
  std::vector<std::pair<int, std::size_t>> pauses_taken;  // milliseconds, codes taken
  // Set once the whole tour is queued and before the program runs; codes taken are this less what
  // is still in the queue.
  std::size_t codes_given = 0;

  void pause(const console::Screen& screen, int ms) override {
    HeadlessBackend::pause(screen, ms);
    pauses_taken.push_back({ms, codes_given - keys.size()});
  }

  void present(const console::Screen& screen) override {
    HeadlessBackend::present(screen);
    frames.push_back({screen, codes_given - keys.size()});
  }
};

bool same_screen(const console::Screen& a, const console::Screen& b) {
  for (int row = 1; row <= console::kRows; ++row)
    for (int column = 1; column <= console::kColumns; ++column)
      if (!(a.cell(column, row) == b.cell(column, row))) return false;
  return true;
}

}  // namespace

TourScreens tour_screens(const std::vector<Step>& tour, const vt::Display& display) {
  RecordingBackend backend;
  backend.input_is_console = true;
  std::vector<std::size_t> step_end;  // codes taken once each step's keys are in
  for (const Step& step : tour) {
    for (int code : getch_codes(step)) backend.key(code);
    step_end.push_back(backend.keys.size());
  }
  backend.codes_given = backend.keys.size();

  TourScreens result;
  try {
    console::Session session(backend);
    shell::run();
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (!backend.keys.empty()) {
    result.error = "the program ended with " + std::to_string(backend.keys.size()) + " keys of the tour left";
    return result;
  }

  // A frame belongs to the step whose last code was the last one taken before it.
  result.steps.resize(tour.size());
  result.ends.resize(tour.size());
  vt::Pen pen;
  // Points into backend.frames, which no longer grows once the program has returned.
  const console::Screen* shown = nullptr;
  std::size_t step = 0;
  for (const auto& frame : backend.frames) {
    // If the steps queue 0, 2 and 1 codes, step_end is 0, 2, 3: a frame after 2 codes falls to
    // step 1, one after 3 to step 2. A step passed over without a frame ends on the screen already
    // shown.
    while (step + 1 < tour.size() && frame.codes_taken > step_end[step]) {
      if (shown) result.ends[step] = *shown;
      ++step;
    }
    // Comes after the step has advanced, so a repeated screen costs nothing yet still shows that
    // its step was reached.
    if (shown && same_screen(*shown, frame.screen)) continue;
    StepCost& cost = result.steps[step];
    ++cost.frames;
    cost.lower_bound += vt::lower_bound(shown, frame.screen, pen, display);
    cost.full_repaint += vt::full_repaint(frame.screen, display);
    shown = &frame.screen;
  }
  if (shown) result.ends[step] = *shown;
  for (auto [ms, taken] : backend.pauses_taken) {
    std::size_t s = 0;
    while (s + 1 < tour.size() && taken > step_end[s]) ++s;
    result.steps[s].pause_ms += ms;
  }
  // Only frames advance the step, so a last step with no frame after its keys is reported too.
  if (step + 1 != tour.size()) result.error = "the program ended before the tour did";
  return result;
}

}  // namespace bench
