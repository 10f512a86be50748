/*
 * Plays a byte stream on a grid of cells and compares the grid with a PC screen. feed drives a
 * state machine whose state lives in members, so a sequence or a character may be split between
 * calls. Text goes to print, which stamps the pen on the cell at the cursor; control sequences
 * gather in params_ and go to csi, which moves the cursor, shifts or erases cells, or has sgr
 * change the pen. Columns and rows count from 1. The comparison works on a Shown, so a grid from
 * another terminal is judged by the same rules.
 */
#include "tests/support/vt.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/terminal/colours.h"
#include "console/cp866.h"
#include "console/terminal/renderer.h"
#include "console/utf8.h"

namespace vt {

// Compares squared distances, which order the same as real ones. A tie stays with the lower
// number. The result is a PC colour number, so callers here pass it through ansi_colour before it
// goes into a cell.
int nearest_pc(console::Rgb rgb) {
  const auto distance = [&rgb](const console::Rgb& c) {
    return (rgb.r - c.r) * (rgb.r - c.r) + (rgb.g - c.g) * (rgb.g - c.g) + (rgb.b - c.b) * (rgb.b - c.b);
  };
  int best = 0;
  for (int pc = 1; pc < 16; ++pc)
    if (distance(console::kVgaPalette[static_cast<std::size_t>(pc)]) <
        distance(console::kVgaPalette[static_cast<std::size_t>(best)]))
      best = pc;
  return best;
}

namespace {

constexpr int kColumns = console::kColumns, kRows = console::kRows;

// The DEC line-drawing set that "\e(0" selects, for the letters curses uses.
char32_t line_graphic(char32_t c) {
  switch (c) {
    case 'j':
      return 0x2518;
    case 'k':
      return 0x2510;
    case 'l':
      return 0x250C;
    case 'm':
      return 0x2514;
    case 'n':
      return 0x253C;
    case 'q':
      return 0x2500;
    case 't':
      return 0x251C;
    case 'u':
      return 0x2524;
    case 'v':
      return 0x2534;
    case 'w':
      return 0x252C;
    case 'x':
      return 0x2502;
    case 'a':
      return 0x2592;
    case '0':
      return 0x2588;
    default:
      return c;
  }
}

// An omitted value becomes -1, distinct from 0: "1;;3" gives 1, -1, 3. Even an empty string gives
// one value, and so a bare "\e[m" still makes sgr run once.
std::vector<int> split(const std::string& params) {
  std::vector<int> out;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  return out;
}

// Empty when `got` shows the PC cell `want`, else what it shows and should.
std::string cell_difference(const console::Cell& want, const Cell& got, bool monochrome) {
  const char32_t want_ch = console::kCp866[want.ch];
  const bool blank = console::shows_blank(want.ch);
  const bool same_ch = blank ? console::is_blank_glyph(got.ch) : got.ch == want_ch;
  const bool blink = (want.attr & 0x80) != 0;
  std::string shows, should;
  if (monochrome) {
    // Only background 7 shows as reverse: attribute 0x70 is reverse, while 0x1F is bold and not
    // reverse.
    const bool reverse = ((want.attr >> 4) & 7) == 7, bold = (want.attr & 8) != 0;
    if (same_ch && got.reverse == reverse && (blank || (got.bold == bold && got.blink == blink))) return {};
    const auto describe = [](bool r, bool b, bool k) {
      return std::string(r ? " reverse" : "") + (b ? " bold" : "") + (k ? " blink" : "");
    };
    shows = describe(got.reverse, got.bold, got.blink);
    should = describe(reverse, bold, blink);
  } else {
    const int want_fg = console::ansi_colour(want.attr & 0x0F), want_bg = console::ansi_colour((want.attr >> 4) & 7);
    // Defaults are resolved and bold applied before the swap for reverse, so a reversed bold cell
    // has the bright colour as its background.
    int fg = got.fg < 0 ? 7 : got.fg, bg = got.bg < 0 ? 0 : got.bg;
    if (got.bold && fg < 8) fg += 8;
    const int got_fg = got.reverse ? bg : fg, got_bg = got.reverse ? fg : bg;
    // A blank has to match in background only; its foreground and blink can't be seen.
    if (same_ch && got_bg == want_bg && (blank || (got_fg == want_fg && got.blink == blink))) return {};
    shows = " colours " + std::to_string(got_fg) + "/" + std::to_string(got_bg);
    should = " colours " + std::to_string(want_fg) + "/" + std::to_string(want_bg);
  }
  return "shows '" + console::to_utf8(got.ch) + "'" + shows + ", should be '" + console::to_utf8(want_ch) + "'" +
         should;
}

// Empty when a cell of the border is as it must be: a black blank, or on a
// monochrome terminal a blank not reversed.
std::string border_difference(const Cell& got, bool monochrome) {
  const bool blank = console::is_blank_glyph(got.ch);
  // Background 0 must have been set: the default, -1, is not taken for black here as it is in the
  // picture.
  if (blank && !got.reverse && (monochrome || got.bg == 0)) return {};
  return "the border shows '" + console::to_utf8(got.ch) + "' on " + std::to_string(got.bg) +
         (got.reverse ? " reversed" : "");
}

std::string screen_difference(const Shown& shown, const console::Screen& screen) {
  const int left = shown.left(), top = shown.top();
  for (int row = 1; row <= shown.rows; ++row) {
    for (int column = 1; column <= shown.columns; ++column) {
      const Cell& got = shown.cell(column, row);
      // On 100 by 31 the border before the picture is 10 and 3, so terminal cell 11,4 is picture
      // cell 1,1.
      const int x = column - left, y = row - top;
      const bool picture = x >= 1 && x <= kColumns && y >= 1 && y <= kRows;
      const std::string d = picture ? cell_difference(screen.cell(x, y), got, shown.monochrome)
                                    : border_difference(got, shown.monochrome);
      if (d.empty()) continue;
      // variants::difference matches the start of this text, so the two must change together.
      if (left == 0 && top == 0) return "column " + std::to_string(x) + ", row " + std::to_string(y) + ": " + d;
      return "column " + std::to_string(column) + ", row " + std::to_string(row) + " of the terminal: " + d;
    }
  }
  return {};
}

}  // namespace

// The pen, margins and modes stay as they are.
void Terminal::clear_all() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  column_ = row_ = 1;
  wrap_pending_ = false;
}

// Missing, empty and zero values all give the fallback, so "\e[0C" moves by one just as "\e[C"
// does.
int Terminal::param(std::size_t i, int fallback) const {
  const std::vector<int> values = split(params_);
  return i < values.size() && values[i] > 0 ? values[i] : fallback;
}

void Terminal::feed(std::string_view bytes) {
  for (unsigned char b : bytes) {
    // A byte that breaks off a character is not taken, and goes on below to be read as itself.
    if (state_ == State::Text && (b >= 0x80 || !utf8_.empty()) && take_utf8(b)) continue;
    if (b == 0x1B) {
      state_ = State::Escape;
      continue;
    }
    switch (state_) {
      case State::Text:
        if (b >= 0x20 && b != 0x7F) {
          print(line_graphics_ ? line_graphic(b) : b);
        } else if (b == '\r') {
          // After a character in column 80 this returns to column 1 of the same row, since the
          // waiting wrap is dropped.
          column_ = 1;
          wrap_pending_ = false;
        } else if (b == '\n' || b == 0x0B || b == 0x0C) {
          line_feed();
        } else if (b == '\b') {
          if (column_ > 1) --column_;
          wrap_pending_ = false;
        } else if (b == '\t') {
          // Stops lie at 9, 17 and so on: columns 1 to 8 go to 9, and 78 would go to 81 but is
          // held at 80.
          column_ = std::min(columns_, (column_ - 1) / 8 * 8 + 9);
        }
        break;
      case State::Escape:
        // Set first, so an escape not known here ends after this one byte; the branches below
        // override it when more is to come.
        state_ = State::Text;
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
          private_ = false;
        } else if (b == '(') {
          state_ = State::Charset;
        } else if (b == ')' || b == '*' || b == '+') {
          state_ = State::OtherCharset;
        } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
          state_ = State::String;
        } else if (b == '7') {
          saved_column_ = column_, saved_row_ = row_;
        } else if (b == '8') {
          column_ = saved_column_, row_ = saved_row_;
        } else if (b == 'M') {
          reverse_index();
        } else if (b == 'D') {
          line_feed();
        } else if (b == 'E') {
          line_feed();
          column_ = 1;
        } else if (b == 'c') {
          clear_all();
          pen_ = Cell{};
          cursor_visible_ = true;
        }
        break;
      case State::Charset:
        // Any set but "0" goes back to plain characters.
        line_graphics_ = b == '0';
        state_ = State::Text;
        break;
      case State::OtherCharset:
        // The letter naming the set is swallowed, or it would be printed as text.
        state_ = State::Text;
        break;
      case State::String:
        if (b == 0x07) state_ = State::Text;  // BEL ends it; so does ESC \ (above)
        break;
      case State::Csi:
        if (b == '?' || b == '>' || b == '=') {
          // All three marks set the one flag, which keeps a sequence like "\e[>1m" from being
          // taken for a colour change.
          private_ = true;
        } else if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
          // Kept as text until the final byte arrives, perhaps in a later call.
          params_ += static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Text;
          csi(static_cast<char>(b), private_);
        }
        break;
    }
  }
}

// Whether `b` went into a character; when it broke one, U+FFFD shows for what came
// before it, and it is left to be read as itself.
bool Terminal::take_utf8(unsigned char b) {
  utf8_ += static_cast<char>(b);
  const console::Utf8Char c = console::utf8_char(utf8_);
  if (c.status == console::Utf8Char::Status::NeedMore) return true;
  // An invalid sequence shorter than what is gathered was sound up to `b`. After E2 94, an "A"
  // breaks the character: U+FFFD is printed and the "A" is left to feed.
  const bool broken_by_b = c.status == console::Utf8Char::Status::Invalid && c.length < utf8_.size();
  print(c.status == console::Utf8Char::Status::Char ? c.ch : 0xFFFD);
  utf8_.clear();
  // A breaking byte of 0x80 or more may itself start a character, so it is tried again with utf8_
  // emptied. A lower one, such as ESC, goes back to feed.
  return !broken_by_b || (b >= 0x80 && take_utf8(b));
}

void Terminal::print(char32_t c) {
  // A wrap put off at the last column happens only now, when another character comes. So the
  // bottom-right cell can be written without scrolling as long as nothing is printed after it.
  if (wrap_pending_ && autowrap_) {
    column_ = 1;
    line_feed();
  }
  wrap_pending_ = false;
  if (insert_) {
    auto first = cells_.begin() + index(column_, row_), end = cells_.begin() + index(columns_, row_) + 1;
    // The rest of the row moves right by one and its last cell is lost. The ranges overlap, so the
    // copy runs from the end.
    std::move_backward(first, end - 1, end);
  }
  Cell& cell = cells_[index(column_, row_)];
  cell = pen_;
  cell.ch = c;
  last_printed_ = c;
  if (column_ < columns_) {
    // Short of the last column the cursor just advances. At the last one it either wraps now,
    // scrolling if on the bottom margin, or stays put with the wrap waiting; with autowrap off it
    // stays there and later characters overwrite that cell.
    ++column_;
  } else if (quirks_.wraps_at_once && autowrap_) {
    column_ = 1;
    line_feed();
  } else {
    wrap_pending_ = true;
  }
}

// Scrolls only from the bottom margin itself. Below the margins the cursor moves down to the last
// row and stops there without scrolling. The column is kept.
void Terminal::line_feed() {
  wrap_pending_ = false;
  if (row_ == bottom_)
    scroll_up(top_, bottom_, 1);
  else if (row_ < rows_)
    ++row_;
}

void Terminal::reverse_index() {
  wrap_pending_ = false;
  if (row_ == top_)
    scroll_down(top_, bottom_, 1);
  else if (row_ > 1)
    --row_;
}

void Terminal::scroll_up(int top, int bottom, int count) {
  for (; count > 0; --count) {
    // Rows are copied from the top down, so each is read before it is overwritten; scroll_down
    // needs the opposite order.
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= columns_; ++c) cells_[index(c, r)] = cells_[index(c, r + 1)];
    const Cell blank = this->blank();
    for (int c = 1; c <= columns_; ++c) cells_[index(c, bottom)] = blank;
  }
}

void Terminal::scroll_down(int top, int bottom, int count) {
  for (; count > 0; --count) {
    for (int r = bottom; r > top; --r)
      for (int c = 1; c <= columns_; ++c) cells_[index(c, r)] = cells_[index(c, r - 1)];
    const Cell blank = this->blank();
    for (int c = 1; c <= columns_; ++c) cells_[index(c, top)] = blank;
  }
}

// What erasing leaves: the current background, as xterm has it, or the default one.
Terminal::Cell Terminal::blank() const {
  Cell blank;
  // Only the background comes from the pen; bold, blink and reverse stay off in an erased cell.
  if (quirks_.erase_uses_background) blank.bg = pen_.bg;
  return blank;
}

// Cells lie row after row, so one run of indexes covers both ends: from 5,3 to 80,25 it clears the
// rest of row 3 and every row after it. The cursor doesn't move.
void Terminal::erase(int from_column, int from_row, int to_column, int to_row) {
  const Cell blank = this->blank();
  for (int i = index(from_column, from_row); i <= index(to_column, to_row); ++i) cells_[i] = blank;
}

void Terminal::csi(char final, bool private_mode) {
  if (private_mode) {
    if (final == 'h' || final == 'l') {
      // One sequence may set several modes, as "\e[?7;25l" does.
      for (int mode : split(params_)) {
        if (mode == 7 && !quirks_.fixed_margins) autowrap_ = final == 'h';
        if (mode == 25 && quirks_.hides_cursor) cursor_visible_ = final == 'h';
        // No second screen is kept: entering and leaving the alternate screen both blank the cells
        // and home the cursor.
        if (mode == 1049 || mode == 47 || mode == 1047) clear_all();
      }
    }
    // Leaves before the end of the function, so hiding the cursor at the right edge doesn't cancel
    // a waiting wrap.
    return;
  }
  const int n = param(0, 1);
  switch (final) {
    case 'A':
      // A margin stops the cursor only if it starts on the inner side. With the top margin at 5,
      // going up 10 from row 7 ends at 5, but from row 3 at 1.
      row_ = std::max(top_ <= row_ ? top_ : 1, row_ - n);
      break;
    case 'B':
    case 'e':
      row_ = std::min(row_ <= bottom_ ? bottom_ : rows_, row_ + n);
      break;
    case 'C':
    case 'a':
      column_ = std::min(columns_, column_ + n);
      break;
    case 'D':
      column_ = std::max(1, column_ - n);
      break;
    case 'E':
      row_ = std::min(rows_, row_ + n), column_ = 1;
      break;
    case 'F':
      row_ = std::max(1, row_ - n), column_ = 1;
      break;
    case 'G':
    case '`':
      column_ = std::clamp(n, 1, columns_);
      break;
    case 'd':
      row_ = std::clamp(n, 1, rows_);
      break;
    case 'H':
    case 'f':
      // Out-of-range positions are pulled in: "\e[99;99H" goes to 80,25 on a standard screen, and
      // "\e[H" to 1,1.
      row_ = std::clamp(param(0, 1), 1, rows_);
      column_ = std::clamp(param(1, 1), 1, columns_);
      break;
    case 'J': {
      // The default here is 0, not the 1 in n, because 0 is a mode of its own: from the cursor to
      // the end.
      const int mode = param(0, 0);
      if (mode == 0) erase(column_, row_, columns_, rows_);
      if (mode == 1) erase(1, 1, column_, row_);
      if (mode == 2 || mode == 3) erase(1, 1, columns_, rows_);
      break;
    }
    case 'K': {
      const int mode = param(0, 0);
      if (mode == 0) erase(column_, row_, columns_, row_);
      if (mode == 1) erase(1, row_, column_, row_);
      if (mode == 2) erase(1, row_, columns_, row_);
      break;
    }
    case 'X':
      // The count is cut at the row's end, as erase would otherwise run on into the next row: 10
      // from column 78 clears 78 to 80.
      erase(column_, row_, std::min(columns_, column_ + n - 1), row_);
      break;
    case '@':
    case 'P': {
      const Cell blank = this->blank();
      auto first = cells_.begin() + index(column_, row_), end = cells_.begin() + index(columns_, row_) + 1;
      // Held to the cells left in the row, so the iterators stay inside it. At column 78 of 80
      // that is 3, and "\e[10P" blanks just those.
      const int count = std::min<int>(n, static_cast<int>(end - first));
      if (final == 'P') {
        std::move(first + count, end, first);
        std::fill(end - count, end, blank);
      } else {
        std::move_backward(first, end - count, end);
        std::fill(first, first + count, blank);
      }
      break;
    }
    case 'L':
      // Inserting a line is scrolling down the part from the cursor's row to the bottom margin,
      // and deleting one is scrolling it up. Outside the margins both do nothing.
      if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n);
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n);
      break;
    case 'S':
      scroll_up(top_, bottom_, n);
      break;
    case 'T':
      scroll_down(top_, bottom_, n);
      break;
    case 'b':
      for (int i = 0; i < n; ++i) print(last_printed_);
      // Not a break: the repeats may have filled the last column, and the wrap they left waiting
      // must survive.
      return;
    case 'r':
      top_ = std::clamp(param(0, 1), 1, rows_);
      // The lower limit is top_, so the margins can't cross: "\e[5;3r" gives 5 to 5. A bare "\e[r"
      // restores the whole screen.
      bottom_ = std::clamp(param(1, rows_), top_, rows_);
      row_ = column_ = 1;
      break;
    case 's':
      saved_column_ = column_, saved_row_ = row_;
      break;
    case 'u':
      column_ = saved_column_, row_ = saved_row_;
      break;
    case 'm':
      sgr();
      break;
    case 'h':
    case 'l':
      // This is mode 4 without "?"; private modes were dealt with above.
      if (param(0, 0) == 4) insert_ = final == 'h';
      break;
    default:
      break;
  }
  // A cursor move drops the waiting wrap; otherwise a character printed after moving away from
  // column 80 would first jump to the next row.
  wrap_pending_ = false;
}

void Terminal::sgr() {
  const std::vector<int> values = split(params_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // An omitted value counts as 0, so "\e[m" resets the pen.
    const int v = std::max(0, values[i]);
    const bool colour = (v >= 30 && v <= 49) || (v >= 90 && v <= 107);
    if (quirks_.monochrome && colour) {
      // The colour is thrown away but its arguments must still be stepped over, or the 5 and 1 in
      // "38;5;1" would turn on blink and bold.
      if (v == 38 || v == 48) extended_colour(i, values);
      continue;
    }
    if (v == 0)
      pen_ = Cell{};
    else if (v == 1)
      pen_.bold = true;
    else if (v == 22)
      pen_.bold = false;
    else if (v == 5 || v == 6)
      pen_.blink = true;
    else if (v == 25)
      pen_.blink = false;
    else if (v == 7)
      pen_.reverse = true;
    else if (v == 27)
      pen_.reverse = false;
    else if (v >= 30 && v <= 37)
      pen_.fg = v - 30;
    else if (v >= 90 && v <= 97)
      pen_.fg = v - 90 + 8;
    else if (v == 39)
      pen_.fg = -1;
    else if (v >= 40 && v <= 47)
      pen_.bg = v - 40;
    else if (v >= 100 && v <= 107)
      pen_.bg = v - 100 + 8;
    else if (v == 49)
      pen_.bg = -1;
    else if (v == 38 || v == 48) {
      const int c = extended_colour(i, values);
      // A colour that couldn't be read leaves the pen's as it was.
      if (c >= 0) (v == 38 ? pen_.fg : pen_.bg) = c;
    }
  }
}

// The colour of "38;5;n" or "38;2;r;g;b" (or of 48) starting at values[i], as the
// ANSI number of the PC colour nearest to it; -1 when it is none. Moves i past it.
int Terminal::extended_colour(std::size_t& i, const std::vector<int>& values) const {
  const auto at = [&](std::size_t k) { return k < values.size() ? std::max(0, values[k]) : 0; };
  if (i + 2 < values.size() && values[i + 1] == 5) {
    const int n = at(i + 2);
    i += 2;
    if (n > 255) return -1;
    // The first 16 are ANSI numbers already; the rest go by way of their RGB value.
    return n < 16 ? n : console::ansi_colour(nearest_pc(console::rgb_of_256(n)));
  }
  if (i + 4 < values.size() && values[i + 1] == 2) {
    // For 38, 2, 255, 0, 0 starting at index 0, i ends at 4, on the last value, and the loop in
    // sgr steps to the next.
    const console::Rgb rgb{at(i + 2), at(i + 3), at(i + 4)};
    i += 4;
    return console::ansi_colour(nearest_pc(rgb));
  }
  return -1;
}

// A name not listed gets the defaults, which are xterm's ways.
Terminal::Quirks Terminal::quirks_of(std::string_view term) {
  Quirks q;
  if (term == "ansi") {
    q.erase_uses_background = false;
    q.wraps_at_once = true;
    q.fixed_margins = true;
  } else if (term == "vt100" || term == "vt220") {
    q.erase_uses_background = false;
    q.monochrome = true;
    q.hides_cursor = term != "vt100";
  }
  return q;
}

// The values are in the order of Shown's fields, which must not be changed on one side only. The
// cells are copied, so later feeding doesn't alter the result.
Shown Terminal::shown() const { return {columns_, rows_, cells_, column_, row_, cursor_visible_, quirks_.monochrome}; }

std::string Terminal::difference(const console::Screen& screen) const { return screen_difference(shown(), screen); }

std::string Shown::difference(const console::Screen& screen) const { return screen_difference(*this, screen); }

}  // namespace vt
