#include "console/renderer.h"

#include <algorithm>

#include "console/cp866.h"

namespace console {

namespace {

int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }

// A colour change that can take more parameters: CSI, digits and semicolons, m.
bool ends_in_sgr(std::string_view s) {
  if (s.size() < 3 || s.back() != 'm') return false;
  std::size_t i = s.size() - 1;
  while (i > 0 && ((s[i - 1] >= '0' && s[i - 1] <= '9') || s[i - 1] == ';')) --i;
  return i >= 2 && s[i - 1] == '[' && s[i - 2] == '\x1b';
}

bool is_sgr(std::string_view s) { return ends_in_sgr(s) && s.rfind('\x1b') == 0; }

}  // namespace

Renderer::Renderer(TerminalCaps caps) : caps_(std::move(caps)) { forget(); }

void Renderer::forget() {
  Look unknown;
  unknown.known = false;
  shown_.fill(unknown);
  pen_ = Pen{};
  cursor_column_ = cursor_row_ = 0;
  cursor_shown_ = -1;
  cleared_needed_ = true;
}

Renderer::Look Renderer::look_of(const Cell& cell) const {
  Look look;
  const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  look.ch = cell.ch;
  look.blank = is_blank(cell.ch);
  look.blink = (cell.attr & 0x80) != 0 && !caps_.blink.empty();
  switch (caps_.colours) {
    case TerminalCaps::Colours::Sixteen:
      look.fg = static_cast<signed char>(fg);
      look.bg = static_cast<signed char>(bg);
      break;
    case TerminalCaps::Colours::Eight:
      look.fg = static_cast<signed char>(fg & 7);
      look.bold = (fg & 8) != 0 && !caps_.bold.empty();
      look.bg = static_cast<signed char>(bg);
      break;
    case TerminalCaps::Colours::None:
      // As a monochrome PC display showed colours: reverse video on light gray only.
      look.bold = (fg & 8) != 0 && !caps_.bold.empty();
      look.reverse = bg == 7 && !caps_.reverse.empty();
      break;
  }
  if (look.blank) look.ch = ' ';  // which blank it is cannot be seen
  return look;
}

bool Renderer::fits_pen(const Look& look) const {
  if (!pen_.known || pen_.bg != look.bg || pen_.reverse != look.reverse) return false;
  if (look.blank) return true;
  return pen_.fg == look.fg && pen_.bold == look.bold && pen_.blink == look.blink;
}

// Whether writing a cell again with the pen leaves it exactly as the terminal has it.
bool Renderer::pen_keeps(const Look& shown) const {
  return fits_pen(shown) && pen_.fg == shown.fg && pen_.bold == shown.bold && pen_.blink == shown.blink;
}

bool Renderer::changed(int column, int row) const {
  const int i = index(column, row);
  return i == cursor_cell_ ? !(shown_[i] == wanted_[i]) : !shown_[i].looks_like(wanted_[i]);
}

// Whether an erase leaves cells that look like this one.
bool Renderer::erasable(const Look& look) const {
  if (!look.blank || look.reverse) return false;
  return look.bg == -1 || caps_.erase_uses_background;
}

void Renderer::append_sgr(const std::string& piece) {
  if (piece.empty()) return;
  if (out_.size() == sgr_end_ && is_sgr(piece)) {
    // Join with the change just before it: "\e[33m" and "\e[44m" become "\e[33;44m".
    out_.pop_back();
    if (out_.back() == '[') out_ += '0';
    out_ += ';';
    out_.append(piece, 2, std::string::npos);
  } else {
    out_ += piece;
  }
  sgr_end_ = ends_in_sgr(piece) ? out_.size() : std::string::npos;
}

void Renderer::set_pen(const Look& look, bool under_cursor) {
  // A blank takes the pen as it is when its background fits: its foreground cannot be
  // seen. When the pen changes anyway, it gets its own colours, which cost little more.
  if (fits_pen(look) && (!look.blank || !under_cursor || pen_keeps(look))) return;
  const bool bold = look.bold, blink = look.blink;
  if (!pen_.known || (pen_.bold && !bold) || (pen_.blink && !blink) || (pen_.reverse && !look.reverse)) {
    // Attributes go off only all together.
    append_sgr(caps_.reset);
    pen_ = Pen{};
    pen_.known = true;
  }
  if (bold && !pen_.bold) append_sgr(caps_.bold), pen_.bold = true;
  if (blink && !pen_.blink) append_sgr(caps_.blink), pen_.blink = true;
  if (look.reverse && !pen_.reverse) append_sgr(caps_.reverse), pen_.reverse = true;
  if (look.fg != pen_.fg && look.fg >= 0) {
    append_sgr(caps_.foreground[look.fg]);
    pen_.fg = look.fg;
  }
  if (look.bg != pen_.bg && look.bg >= 0) {
    append_sgr(caps_.background[look.bg]);
    pen_.bg = look.bg;
  }
}

void Renderer::move(int column, int row) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  std::string best = caps_.move_to(column, row);
  if (cursor_row_ == row && cursor_column_ != 0 && column < cursor_column_ && !caps_.step_left.empty()) {
    // Back over what was just written, as after an echoed character.
    const auto back = static_cast<std::size_t>(cursor_column_ - column);
    if (back * caps_.step_left.size() < best.size()) {
      best.clear();
      for (std::size_t i = 0; i < back; ++i) best += caps_.step_left;
    }
  }
  if (cursor_row_ == row && cursor_column_ != 0 && column > cursor_column_) {
    const int gap = column - cursor_column_;
    if (caps_.move_right) {
      std::string right = caps_.move_right(gap);
      if (!right.empty() && right.size() < best.size()) best = std::move(right);
    }
    // Writing the cells in between again can be cheaper still, when the pen suits them.
    if (static_cast<std::size_t>(gap) < best.size()) {
      std::string text;
      bool fits = true;
      for (int c = cursor_column_; c < column && fits; ++c) {
        const int i = index(c, row);
        const Look& look = shown_[i];
        // A blank may take the pen's foreground, but not under the cursor.
        fits = look.looks_like(wanted_[i]) && fits_pen(look) && (i != cursor_cell_ || pen_keeps(look));
        if (fits) text += caps_.glyphs[look.ch];
      }
      if (fits && text.size() < best.size()) {
        for (int c = cursor_column_; c < column; ++c) {
          Look& held = shown_[index(c, row)];
          held.fg = static_cast<signed char>(pen_.fg);
          held.bold = pen_.bold;
          held.blink = pen_.blink;
        }
        best = std::move(text);
      }
    }
  }
  out_ += best;
  cursor_column_ = column;
  cursor_row_ = row;
}

// What the terminal holds once `look` is written with the pen: a blank has the pen's
// foreground, bold and blink.
Renderer::Look Renderer::as_written(const Look& look) const {
  Look held = look;
  if (look.blank) {
    held.fg = static_cast<signed char>(pen_.fg);
    held.bold = pen_.bold;
    held.blink = pen_.blink;
  }
  return held;
}

// Writing the bottom-right cell would scroll the screen, and nothing stops it.
bool Renderer::corner_scrolls() const { return caps_.last_cell_scrolls && caps_.margins_off.empty(); }

bool Renderer::corner_insertable() const { return !caps_.insert_blank.empty() || !caps_.insert_on.empty(); }

void Renderer::put(int column, int row, const Look& look) {
  const bool last_cell = column == kColumns && row == kRows && caps_.last_cell_scrolls;
  if (last_cell && corner_scrolls()) return put_corner(look);
  move(column, row);
  set_pen(look, index(column, row) == cursor_cell_);
  if (last_cell) out_ += caps_.margins_off;
  out_ += caps_.glyphs[look.ch];
  if (last_cell) out_ += caps_.margins_on;
  shown_[index(column, row)] = as_written(look);
  ++cursor_column_;
  // Past the last column the cursor waits to wrap, or wrapped: where it is depends on the terminal.
  if (cursor_column_ > kColumns) cursor_column_ = cursor_row_ = 0;
}

// The corner's character is written one cell to the left, and the character that
// belongs there is inserted before it, which pushes it into the corner unscrolled.
void Renderer::put_corner(const Look& look) {
  if (!corner_insertable()) return;  // it cannot be drawn at all
  const int left = index(kColumns - 1, kRows), corner = index(kColumns, kRows);
  move(kColumns - 1, kRows);
  set_pen(look, corner == cursor_cell_);
  out_ += caps_.glyphs[look.ch];
  const Look pushed = as_written(look);
  cursor_column_ = kColumns;
  move(kColumns - 1, kRows);
  const Look& before = wanted_[left];
  set_pen(before, left == cursor_cell_);
  const bool by_mode = caps_.insert_blank.empty();
  out_ += by_mode ? caps_.insert_on : caps_.insert_blank;
  out_ += caps_.glyphs[before.ch];
  if (by_mode) out_ += caps_.insert_off;
  shown_[left] = as_written(before);
  shown_[corner] = pushed;
  cursor_column_ = kColumns;
}

bool Renderer::try_clear_screen(bool forced) {
  if (caps_.erase_all.empty()) return false;
  // The blank most cells show is the one to clear with (erasable blanks are never reversed).
  std::array<int, 9> counts{};
  for (const Look& look : wanted_)
    if (erasable(look)) ++counts[look.bg + 1];
  const auto most = std::max_element(counts.begin(), counts.end());
  const int best_count = *most;
  if (!forced) {
    int changed = 0;
    for (int i = 0; i < kColumns * kRows; ++i) changed += shown_[i].looks_like(wanted_[i]) ? 0 : 1;
    // Only worth it when nearly everything changes to the same blank.
    if (best_count < kColumns * kRows * 3 / 4 || changed < kColumns * kRows / 2) return false;
  }
  Look blank;
  if (best_count > 0) {
    blank.bg = static_cast<signed char>(most - counts.begin() - 1);
    set_pen(blank, false);
  } else {
    append_sgr(caps_.reset);
    pen_ = Pen{};
    pen_.known = true;
    blank.bg = -1;
  }
  out_ += caps_.erase_all;
  sgr_end_ = std::string::npos;
  if (!erasable(blank)) blank.known = false;  // cleared to colours no cell has
  blank.fg = -2;  // whether an erase sets the foreground depends on the terminal
  shown_.fill(blank);
  cursor_column_ = cursor_row_ = 1;
  return true;
}

void Renderer::draw_row(int row) {
  const auto wanted = [&](int c) -> const Look& { return wanted_[index(c, row)]; };
  for (int column = 1; column <= kColumns; ++column) {
    if (!changed(column, row)) continue;
    const Look& look = wanted(column);
    if (erasable(look) && index(column, row) != cursor_cell_) {
      // A run of the same blank: erase it when that is cheaper than writing it.
      int end = column;
      int to_write = 0;
      while (end <= kColumns && wanted(end).looks_like(look) && index(end, row) != cursor_cell_)
        to_write += changed(end, row) ? 1 : 0, ++end;
      const bool to_line_end = end > kColumns && !caps_.clear_to_line_end.empty();
      std::string erase = to_line_end ? caps_.clear_to_line_end
                          : caps_.erase_characters ? caps_.erase_characters(end - column)
                                                   : std::string();
      // Erasing leaves the cursor where it was, so going on past the run costs a move.
      const std::size_t after = to_line_end ? 0 : 4;
      // A corner that scrolls when written is better erased, at any cost.
      const bool corner = row == kRows && end > kColumns && corner_scrolls();
      if (!erase.empty() && (corner || erase.size() + after < static_cast<std::size_t>(to_write))) {
        move(column, row);
        set_pen(look, false);
        out_ += erase;
        sgr_end_ = std::string::npos;
        for (int c = column; c < end; ++c) {
          Look& held = shown_[index(c, row)];
          held = look;
          held.fg = -2;
        }
        column = end - 1;
        continue;
      }
    }
    put(column, row, look);
  }
}

std::string Renderer::update(const Screen& screen) {
  out_.clear();
  sgr_end_ = std::string::npos;
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      wanted_[index(column, row)] = look_of(screen.cell(column, row));

  const bool visible = screen.cursor_visible();
  const int cursor_column = std::clamp(screen.cursor_column(), 1, kColumns);
  const int cursor_row = std::clamp(screen.cursor_row(), 1, kRows);
  cursor_cell_ = visible ? index(cursor_column, cursor_row) : -1;
  if (!visible && cursor_shown_ != 0 && !caps_.hide_cursor.empty()) {
    out_ += caps_.hide_cursor;
    cursor_shown_ = 0;
  }
  try_clear_screen(cleared_needed_);
  cleared_needed_ = false;
  for (int row = 1; row <= kRows; ++row) draw_row(row);

  if (visible) {
    move(cursor_column, cursor_row);
    if (cursor_shown_ != 1 && !caps_.show_cursor.empty()) {
      out_ += caps_.show_cursor;
      cursor_shown_ = 1;
    }
  }
  if (screen.bells() != bells_seen_) {
    // Bells rung between two updates sound once: a terminal runs them together anyway.
    bells_seen_ = screen.bells();
    out_ += caps_.alert;
  }
  return std::move(out_);
}

std::string Renderer::message(std::string_view text, int column, int row) {
  const Placed one[] = {{text, column, row}};
  return message(one);
}

std::string Renderer::message(std::span<const Placed> texts) {
  out_.clear();
  sgr_end_ = std::string::npos;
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
