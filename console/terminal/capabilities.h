// A terminal description's capabilities looked up by name, as ncurses' tigetflag,
// tigetnum and tigetstr look them up: a standard name by its fixed place, any other
// among the extended ones, the first of that name.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal/terminfo_file.h"

namespace console {

class Capabilities {
 public:
  virtual ~Capabilities() = default;
  virtual bool flag(std::string_view name) const = 0;
  // terminfo_file::kAbsent where not given, or negative; kCancelled for a name of
  // no number at all.
  virtual int number(std::string_view name) const = 0;
  // Null where absent or cancelled.
  virtual const char* string(std::string_view name) const = 0;
};

// The description must not change while it is looked at: the extended names are
// indexed at the first look-up of one.
class DescribedCapabilities final : public Capabilities {
 public:
  explicit DescribedCapabilities(const terminfo_file::Description& description) : description_(description) {}
  bool flag(std::string_view name) const override;
  int number(std::string_view name) const override;
  const char* string(std::string_view name) const override;

 private:
  // The extended capabilities of one kind by name, the first of a name first.
  using Names = std::vector<std::pair<std::string_view, const terminfo_file::Extended*>>;
  struct Index {
    Names booleans, numbers, strings;
  };
  const Index& index() const;

  const terminfo_file::Description& description_;
  mutable std::unique_ptr<const Index> index_;
};

namespace standard_names {

enum class Kind { Flag, Number, String };

// The place of a standard capability of that kind, in the terminfo order of its
// kind, for the ones the program looks up (kf0 to kf63 among them); -1 for any other
// name.
int index_of(Kind kind, std::string_view name);

}  // namespace standard_names

}  // namespace console
