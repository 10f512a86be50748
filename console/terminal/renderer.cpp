#include "console/terminal/renderer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/cp866.h"

namespace console {

namespace {

int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }

// A terminal string split at the SGR it ends in, "\e(B" and "\e[m" of "\e(B\e[m";
// without parameters when it ends in anything else, pad bytes included.
struct SgrTail {
  std::string_view lead;
  std::optional<std::string_view> parameters;
};

SgrTail split_sgr(std::string_view s) {
  if (!s.ends_with('m')) return {s, std::nullopt};
  std::size_t start = s.size() - 1;
  while (start > 0 && ((s[start - 1] >= '0' && s[start - 1] <= '9') || s[start - 1] == ';')) --start;
  if (start < 2 || s[start - 1] != '[' || s[start - 2] != '\x1b') return {s, std::nullopt};
  return {s.substr(0, start - 2), s.substr(start, s.size() - 1 - start)};
}

// The pieces of one colour change, sent in as few escapes as they allow: a piece that
// is one SGR alone adds its parameters to the SGR the piece before it ends in, so
// "\e[1m" and "\e[33m" go as "\e[1;33m". A padded piece ends in its pad bytes, not
// in an SGR, so it is never joined to a neighbour: its delay stays where it belongs.
class ColourChange {
 public:
  void add(std::string_view piece) {
    if (piece.empty()) return;
    const SgrTail tail = split_sgr(piece);
    if (open_ && tail.parameters && tail.lead.empty()) return join(*tail.parameters);
    close();
    bytes_ += tail.lead;
    open_ = tail.parameters.has_value();
    if (open_) parameters_ = *tail.parameters;
  }

  std::string bytes() && {
    close();
    return std::move(bytes_);
  }

 private:
  void join(std::string_view more) {
    // No parameters means 0, which must be spelled out once others follow.
    if (parameters_.empty()) parameters_ = "0";
    parameters_ += ';';
    parameters_ += more;
  }

  void close() {
    if (!open_) return;
    bytes_ += "\x1b[" + parameters_ + "m";
    open_ = false;
  }

  std::string bytes_;       // before the SGR still open to more parameters
  std::string parameters_;  // of that SGR
  bool open_ = false;
};

}  // namespace

Renderer::Renderer(TerminalCaps&& caps) : caps_(std::move(caps)) {
  take_colours();
  forget();
}

void Renderer::forget() {
  Look unknown;
  unknown.set(Look::kKnown, false);
  shown_.fill(unknown);
  pen_ = Pen{};
  cursor_.reset();
  cursor_visibility_ = Visibility::Unknown;
  cleared_needed_ = true;
  border_needed_ = true;
  looks_taken_ = false;
  drawn_.fill(false);
}

void Renderer::resize(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns, rows_ = rows;
  left_ = std::max(0, (columns - kColumns) / 2);
  top_ = std::max(0, (rows - kRows) / 2);
  forget();
}

void Renderer::change_colours(const ColourStrings& colours) {
  caps_.colours = TerminalCaps::Colours::Sixteen;
  caps_.foreground = colours.foreground;
  caps_.background = colours.background;
  take_colours();
  forget();
}

void Renderer::take_colours() {
  for (int attr = 0; attr < 256; ++attr) looks_by_attribute_[attr] = look_of_attribute(attr);
}

inline Renderer::Look Renderer::look_of(const Cell& cell) const {
  Look look = looks_by_attribute_[cell.attr];
  const bool blank = shows_blank(cell.ch);
  look.set(Look::kBlank, blank);
  look.ch = blank ? ' ' : cell.ch;  // which blank it is cannot be seen
  return look;
}

// How a character that is not blank looks in the attribute.
Renderer::Look Renderer::look_of_attribute(int attr) const {
  Look look;
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  look.set(Look::kBlank, false);
  look.set(Look::kBlink, (attr & 0x80) != 0 && !caps_.blink.empty());
  switch (caps_.colours) {
    case TerminalCaps::Colours::Sixteen:
      look.fg = Colour::of_pc(fg);
      look.bg = Colour::of_pc(bg);
      break;
    case TerminalCaps::Colours::Eight:
      look.fg = Colour::of_pc(fg & 7);
      look.set(Look::kBold, (fg & 8) != 0 && !caps_.bold.empty());
      look.bg = Colour::of_pc(bg);
      break;
    case TerminalCaps::Colours::None:
      // As a monochrome PC display showed colours: reverse video on light gray only.
      look.set(Look::kBold, (fg & 8) != 0 && !caps_.bold.empty());
      look.set(Look::kReverse, bg == 7 && !caps_.reverse.empty());
      break;
  }
  return look;
}

inline bool Renderer::fits_pen(const Look& look) const {
  if (!pen_.known || pen_.bg != look.bg || pen_.reverse != look.reverse()) return false;
  if (look.blank()) return true;
  return pen_.fg == look.fg && pen_.bold == look.bold() && pen_.blink == look.blink();
}

// Whether writing a cell again with the pen leaves it exactly as the terminal has it.
inline bool Renderer::pen_keeps(const Look& shown) const {
  return fits_pen(shown) && pen_.fg == shown.fg && pen_.bold == shown.bold() && pen_.blink == shown.blink();
}

inline bool Renderer::changed(int column, int row) const {
  const int i = index(column, row);
  return under_cursor(i) ? !(shown_[i] == wanted_[i]) : !shown_[i].looks_like(wanted_[i]);
}

// Whether an erase leaves cells that look like this one.
inline bool Renderer::erasable(const Look& look) const {
  if (!look.blank() || look.reverse()) return false;
  return look.bg == Colour::own() || caps_.erase_uses_background;
}

void Renderer::reset_pen() {
  out_ += caps_.reset;
  pen_ = Pen{.known = true};
}

void Renderer::set_pen(const Look& look, bool under_cursor) {
  // A blank takes the pen as it is when its background fits: its foreground cannot be
  // seen. When the pen changes anyway, it gets its own colours, which cost little more.
  if (fits_pen(look) && (!look.blank() || !under_cursor || pen_keeps(look))) return;
  ColourChange change;
  if (!pen_.known || (pen_.bold && !look.bold()) || (pen_.blink && !look.blink()) || (pen_.reverse && !look.reverse())) {
    // Attributes go off only all together.
    change.add(caps_.reset);
    pen_ = Pen{.known = true};
  }
  if (look.bold() && !pen_.bold) change.add(caps_.bold), pen_.bold = true;
  if (look.blink() && !pen_.blink) change.add(caps_.blink), pen_.blink = true;
  if (look.reverse() && !pen_.reverse) change.add(caps_.reverse), pen_.reverse = true;
  // The terminal's own colours come only from the reset.
  if (look.fg != pen_.fg && look.fg.is_pc()) change.add(caps_.foreground[look.fg.pc()]), pen_.fg = look.fg;
  if (look.bg != pen_.bg && look.bg.is_pc()) change.add(caps_.background[look.bg.pc()]), pen_.bg = look.bg;
  out_ += std::move(change).bytes();
}

// Where the cursor cannot be hidden it waits in the picture's last cell, out of the way.
void Renderer::park_cursor() {
  if (caps_.hide_cursor.empty()) move(kColumns, kRows);
}

void Renderer::set_cursor_visibility(Visibility wanted) {
  const std::string& bytes = wanted == Visibility::Shown ? caps_.show_cursor : caps_.hide_cursor;
  if (cursor_visibility_ == wanted || bytes.empty()) return;
  out_ += bytes;
  cursor_visibility_ = wanted;
}

void Renderer::move(int column, int row) {
  const Place to{column, row};
  if (cursor_ == to) return;
  const Move best = cheapest_move(to);
  // The cells written again on the way now hold the pen's foreground, as a blank written with it does.
  if (best.rewrites)
    for (int c = cursor_->column; c < column; ++c) shown_[index(c, row)] = as_written(shown_[index(c, row)]);
  out_ += best.bytes;
  cursor_ = to;
}

// The shortest way there; on a tie the first of: a cursor move, steps back (as over an
// echoed character), steps right, writing the cells in between again.
Renderer::Move Renderer::cheapest_move(Place to) const {
  Move best{caps_.move_to(to.column + left_, to.row + top_)};
  if (!cursor_ || cursor_->row != to.row) return best;
  const auto consider = [&best](Move other) {
    if (!other.bytes.empty() && other.bytes.size() < best.bytes.size()) best = std::move(other);
  };
  const int from = cursor_->column;
  if (to.column < from) {
    consider({steps_left(from - to.column)});
  } else {
    consider({steps_right(to.column - from)});
    consider(rewrite(from, to, best.bytes.size()));
  }
  return best;
}

std::string Renderer::steps_left(int count) const {
  std::string steps;
  for (int i = 0; i < count; ++i) steps += caps_.step_left;
  return steps;
}

std::string Renderer::steps_right(int count) const { return move_right_ ? move_right_(count) : ""; }

const std::string& Renderer::ByCount::operator()(int count) const {
  Made& made = made_[static_cast<unsigned>(count) % made_.size()];
  if (made.count != count || count < 0) made = {count, make_(count)};
  return made.bytes;
}

// The cells from column `from` up to `to` written again, when they are shorter than
// `limit` and the pen writes them as they are.
Renderer::Move Renderer::rewrite(int from, Place to, std::size_t limit) const {
  Move written{{}, true};
  if (from < 1) return {};  // from the border
  for (int c = from; c < to.column; ++c) {
    const int i = index(c, to.row);
    const Look& look = shown_[i];
    // A blank may take the pen's foreground, but not under the cursor.
    const bool fits = look.looks_like(wanted_[i]) && fits_pen(look) && (!under_cursor(i) || pen_keeps(look));
    if (!fits) return {};
    written.bytes += caps_.glyphs[look.ch];
    if (written.bytes.size() >= limit) return {};
  }
  return written;
}

// What the terminal holds once `look` is written with the pen: a blank has the pen's
// foreground, bold and blink.
inline Renderer::Look Renderer::as_written(const Look& look) const {
  Look held = look;
  if (look.blank()) {
    held.fg = pen_.fg;
    held.set(Look::kBold, pen_.bold);
    held.set(Look::kBlink, pen_.blink);
  }
  return held;
}

// Writing the bottom-right cell would scroll the screen, and nothing stops it.
// (Only where the picture's corner is the terminal's.)
bool Renderer::corner_scrolls() const {
  return caps_.last_cell_scrolls && caps_.margins_off.empty() && corner_is_the_terminals();
}

bool Renderer::corner_insertable() const { return !caps_.insert_blank.empty() || !caps_.insert_on.empty(); }

void Renderer::put(int column, int row, const Look& look) {
  const bool last_cell = column == kColumns && row == kRows && caps_.last_cell_scrolls && corner_is_the_terminals();
  if (last_cell && corner_scrolls()) return put_corner(look);
  move(column, row);
  set_pen(look, under_cursor(index(column, row)));
  if (last_cell) out_ += caps_.margins_off;
  out_ += caps_.glyphs[look.ch];
  if (last_cell) out_ += caps_.margins_on;
  shown_[index(column, row)] = as_written(look);
  // Past the last column the cursor waits to wrap, or wrapped: where it is depends on the terminal.
  if (++cursor_->column > kColumns) cursor_.reset();
}

// The corner's character is written one cell to the left, and the character that
// belongs there is inserted before it, which pushes it into the corner unscrolled.
void Renderer::put_corner(const Look& look) {
  if (!corner_insertable()) return;  // it cannot be drawn at all
  const int left = index(kColumns - 1, kRows), corner = index(kColumns, kRows);
  move(kColumns - 1, kRows);
  set_pen(look, under_cursor(corner));
  out_ += caps_.glyphs[look.ch];
  const Look pushed = as_written(look);
  cursor_ = Place{kColumns, kRows};
  move(kColumns - 1, kRows);
  const Look& before = wanted_[left];
  set_pen(before, under_cursor(left));
  const bool by_mode = caps_.insert_blank.empty();
  out_ += by_mode ? caps_.insert_on : caps_.insert_blank;
  out_ += caps_.glyphs[before.ch];
  if (by_mode) out_ += caps_.insert_off;
  shown_[left] = as_written(before);
  shown_[corner] = pushed;
  cursor_ = Place{kColumns, kRows};
}

bool Renderer::try_clear_screen(bool forced, const Rows& rows) {
  if (caps_.erase_all.empty()) return false;
  Look blank;
  bool set = false;
  if (has_border()) {
    // A clear takes the border with it, so it is made only when needed, in the border's colour.
    if (!forced) return false;
    blank.bg = border_colour();
    set = blank.bg.is_pc();
  } else {
    // Only worth it when nearly everything changes to the same blank: half the
    // cells, to a blank that three quarters of them show.
    if (!forced && !half_changed(rows)) return false;
    // The blank most cells show is the one to clear with (erasable blanks are never
    // reversed); the terminal's own background, counted first, wins a tie.
    std::array<int, 9> by_background{};
    const auto slot = [](Colour bg) { return bg.is_pc() ? bg.pc() + 1 : 0; };
    for (const Look& look : wanted_)
      if (erasable(look)) ++by_background[slot(look.bg)];
    const auto most = std::max_element(by_background.begin(), by_background.end());
    if (!forced && *most < kColumns * kRows * 3 / 4) return false;
    if (most != by_background.begin()) blank.bg = Colour::of_pc(static_cast<int>(most - by_background.begin()) - 1);
    set = *most > 0;
  }
  if (set) {
    set_pen(blank, false);
  } else {
    reset_pen();
  }
  out_ += caps_.erase_all;
  // The border came out right when the erase left its colour.
  if (has_border() && erasable(blank)) border_needed_ = false;
  if (!erasable(blank)) blank.set(Look::kKnown, false);  // cleared to colours no cell has
  blank.fg = Colour::unknown();  // whether an erase sets the foreground depends on the terminal
  shown_.fill(blank);
  cursor_ = Place{1 - left_, 1 - top_};  // the terminal's home, in the border when there is one
  return true;
}

// Black where a VGA monitor's border is; on a terminal without colours, its own background.
Renderer::Colour Renderer::border_colour() const {
  return caps_.colours == TerminalCaps::Colours::None ? Colour::own() : Colour::of_pc(0);
}

// Everything around the picture, by erasing where an erase leaves the border's
// colour, else by writing blanks. Where writing the terminal's own bottom-right
// cell would scroll and it can be neither written nor inserted, it is left as it is.
void Renderer::paint_border() {
  for (int row = 1; row <= rows_; ++row) {
    if (row <= top_ || row > top_ + kRows) {
      paint_border_run(1, row, columns_);
      continue;
    }
    paint_border_run(1, row, left_);
    paint_border_run(left_ + kColumns + 1, row, columns_ - left_ - kColumns);
  }
  cursor_.reset();  // it ended outside the picture
  border_needed_ = false;
}

void Renderer::paint_border_run(int column, int row, int count) {
  if (count <= 0) return;
  Look blank;
  blank.bg = border_colour();
  const bool to_line_end = column + count - 1 == columns_;
  out_ += caps_.move_to(column, row);
  set_pen(blank, false);
  if (erasable(blank) && to_line_end && !caps_.clear_to_line_end.empty()) {
    out_ += caps_.clear_to_line_end;
  } else if (erasable(blank) && erase_characters_) {
    out_ += erase_characters_(count);
  } else if (to_line_end && row == rows_ && caps_.last_cell_scrolls) {
    // The terminal's own last cell, written with the margins off, or pushed in by a
    // blank inserted before it, as the picture's corner is (put_corner).
    out_ += std::string(static_cast<std::size_t>(count - 1), ' ');
    if (!caps_.margins_off.empty()) {
      out_ += caps_.margins_off + " " + caps_.margins_on;
    } else if (count >= 2 && corner_insertable()) {
      out_ += caps_.move_to(columns_ - 1, row);
      const bool by_mode = caps_.insert_blank.empty();
      out_ += by_mode ? caps_.insert_on : caps_.insert_blank;
      out_ += ' ';
      if (by_mode) out_ += caps_.insert_off;
    }
  } else {
    out_ += std::string(static_cast<std::size_t>(count), ' ');
  }
}

// Whether half the cells or more look different from what the terminal shows.
// Pre: only the given rows can hold such cells.
bool Renderer::half_changed(const Rows& rows) const {
  constexpr int kHalf = kColumns * kRows / 2;
  if (std::count(rows.begin(), rows.end(), true) * kColumns < kHalf) return false;
  int changed = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (!rows[row - 1]) continue;
    for (int i = index(1, row); i <= index(kColumns, row); ++i)
      if (!shown_[i].looks_like(wanted_[i]) && ++changed >= kHalf) return true;
  }
  return false;
}

// Tells whether it found anything to draw: a row where it found nothing is drawn.
bool Renderer::draw_row(int row) {
  bool found = false;
  for (int column = 1; column <= kColumns; ++column) {
    if (!changed(column, row)) continue;
    found = true;
    if (const std::optional<int> end = erase_run(column, row)) {
      column = *end - 1;
      continue;
    }
    column = put_run(column, row) - 1;
  }
  return found;
}

// Whether nothing is left to draw on the row.
bool Renderer::row_drawn(int row) const {
  for (int column = 1; column <= kColumns; ++column)
    if (changed(column, row)) return false;
  return true;
}

// Whether the cell is one to write right after the one left of it, as it is, with
// the pen as it is: the cells of a run go out in one append.
inline bool Renderer::joins_run(int column, int row) const {
  if (column > kColumns || !changed(column, row)) return false;
  const int i = index(column, row);
  const Look& look = wanted_[i];
  if (erasable(look) && !under_cursor(i)) return false;  // perhaps better erased
  if (column == kColumns && row == kRows && caps_.last_cell_scrolls && corner_is_the_terminals()) return false;
  return fits_pen(look) && (!look.blank() || !under_cursor(i) || pen_keeps(look));
}

// Writes the changed cell at `column` and those after it that join its run, and
// tells the column after the last one written.
int Renderer::put_run(int column, int row) {
  put(column, row, wanted_[index(column, row)]);
  if (!cursor_ || cursor_->column != column + 1) return column + 1;
  int end = column + 1;
  std::size_t size = 0;
  for (; joins_run(end, row); ++end) size += caps_.glyphs[wanted_[index(end, row)].ch].size();
  std::size_t at = out_.size();
  out_.resize(at + size);
  char* bytes = out_.data();
  for (int i = index(column + 1, row); i < index(end, row); ++i) {
    const std::string& glyph = caps_.glyphs[wanted_[i].ch];
    for (std::size_t k = 0; k < glyph.size(); ++k) bytes[at++] = glyph[k];
    shown_[i] = as_written(wanted_[i]);
  }
  if (end > kColumns) {
    cursor_.reset();  // as put() leaves it past the last column
  } else {
    cursor_->column = end;
  }
  return end;
}

// The cells from `column` on that look like it, short of the cursor's.
Renderer::BlankRun Renderer::blank_run(int column, int row) const {
  const Look& look = wanted_[index(column, row)];
  BlankRun run{column, 0};
  for (; run.end <= kColumns; ++run.end) {
    const int i = index(run.end, row);
    if (!wanted_[i].looks_like(look) || under_cursor(i)) break;
    if (changed(run.end, row)) ++run.changed;
  }
  return run;
}

// Erases the run of like blanks that starts at `column` when that is cheaper than
// writing it, and tells where the run ends; nothing when the run is to be written.
std::optional<int> Renderer::erase_run(int column, int row) {
  const Look& look = wanted_[index(column, row)];
  if (!erasable(look) || under_cursor(index(column, row))) return std::nullopt;
  const BlankRun run = blank_run(column, row);
  // Past the picture's right edge the erase reaches the border, which must stay as it is.
  const bool to_line_end = run.end > kColumns && !caps_.clear_to_line_end.empty() &&
                           (left_ + kColumns == columns_ || look.bg == border_colour());
  const std::string erase = to_line_end              ? caps_.clear_to_line_end
                            : erase_characters_ ? erase_characters_(run.end - column)
                                                     : std::string();
  // Erasing leaves the cursor where it was, so going on past the run costs a move.
  const std::size_t after = to_line_end ? 0 : 4;
  // A corner that scrolls when written is better erased, at any cost.
  const bool corner = row == kRows && run.end > kColumns && corner_scrolls();
  if (erase.empty() || !(corner || erase.size() + after < static_cast<std::size_t>(run.changed)))
    return std::nullopt;
  move(column, row);
  set_pen(look, false);
  out_ += erase;
  Look held = look;
  held.fg = Colour::unknown();  // as after a clear
  for (int c = column; c < run.end; ++c) shown_[index(c, row)] = held;
  return run.end;
}

// Takes the looks of the rows that changed since the last update, and tells the
// rows to draw: those, and those the terminal does not show as wanted yet.
Renderer::Rows Renderer::take_rows(const Screen& screen) {
  const bool same_screen = looks_taken_ && screen.identity() == screen_seen_;
  Rows rows{};
  for (int row = 1; row <= kRows; ++row) {
    bool changed = false;
    if (!same_screen || screen.row_stamp(row) != stamps_seen_[row - 1]) {
      stamps_seen_[row - 1] = screen.row_stamp(row);
      changed = take_row(screen, row, same_screen);
    }
    rows[row - 1] = changed || !drawn_[row - 1];
  }
  screen_seen_ = screen.identity();
  looks_taken_ = true;
  return rows;
}

// Whether the row may hold other cells than those taken last (of another screen
// it is looked at anew); their looks are taken when it does.
bool Renderer::take_row(const Screen& screen, int row, bool same_screen) {
  const std::span<const Cell, kColumns> cells = screen.row(row);
  Cell* seen = &cells_seen_[index(1, row)];
  if (same_screen && std::equal(cells.begin(), cells.end(), seen)) return false;
  std::copy(cells.begin(), cells.end(), seen);
  Look* looks = &wanted_[index(1, row)];
  for (const Cell& cell : cells) *looks++ = look_of(cell);
  return true;
}

std::string Renderer::update(const Screen& screen) {
  out_.clear();
  Rows rows = take_rows(screen);

  const bool visible = screen.cursor_visible();
  const Place cursor{std::clamp(screen.cursor_column(), 1, kColumns), std::clamp(screen.cursor_row(), 1, kRows)};
  cursor_cell_ = -1;
  if (visible) cursor_cell_ = index(cursor.column, cursor.row);
  // Under the cursor a blank's foreground shows: the cell may have to be drawn again.
  if (visible) rows[cursor.row - 1] = true;
  if (!visible) set_cursor_visibility(Visibility::Hidden);
  if (try_clear_screen(cleared_needed_, rows)) rows.fill(true);
  cleared_needed_ = false;
  if (border_needed_ && has_border()) paint_border();
  border_needed_ = false;
  for (int row = 1; row <= kRows; ++row) {
    if (!rows[row - 1]) continue;
    drawn_[row - 1] = !draw_row(row) || row_drawn(row);
  }

  if (visible) {
    move(cursor.column, cursor.row);
    set_cursor_visibility(Visibility::Shown);
  } else {
    park_cursor();
  }
  if (screen.bells() != bells_seen_) {
    // Bells rung between two updates sound once: a terminal runs them together anyway.
    bells_seen_ = screen.bells();
    out_ += caps_.alert;
  }
  return std::move(out_);
}

std::string Renderer::message(std::span<const Placed> texts) {
  out_.clear();
  out_ += caps_.hide_cursor;
  out_ += caps_.reset;
  out_ += caps_.erase_all;
  for (const Placed& placed : texts) {
    out_ += caps_.move_to(placed.column, placed.row);
    out_ += placed.text;
  }
  std::string result = std::move(out_);
  forget();
  return result;
}

}  // namespace console
