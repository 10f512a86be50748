// The screens the tour must show, from the program itself on the headless
// backend, and what each step costs at least and at most sensibly.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/tour_script.h"
#include "console/screen.h"
#include "tests/support/cost.h"

namespace bench {

struct StepCost {
  std::size_t frames = 0;        // screens shown that differ from the one before
  std::size_t lower_bound = 0;   // summed over those screens
  std::size_t full_repaint = 0;  // a full repaint for each of them
  int pause_ms = 0;              // the pauses the program takes while answering
};

struct TourScreens {
  std::vector<StepCost> steps;        // one for each step of the tour
  std::vector<console::Screen> ends;  // the screen at each step's end
  std::string error;                  // not empty when the program did not follow the tour
};

// Plays the tour in-process with the keys coming from the console; its bounds are
// counted for `display`.
TourScreens tour_screens(const std::vector<Step>& tour, const vt::Display& display = {});

}  // namespace bench
