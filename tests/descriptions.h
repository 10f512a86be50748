// Terminal descriptions loaded by name, as the terminal backend loads the one its
// TERM names (one that can move the cursor): while one is held, load_caps and
// load_key_context read it.
#pragma once

namespace descriptions {

class Loaded {
 public:
  explicit Loaded(const char* term);
  ~Loaded();
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace descriptions
