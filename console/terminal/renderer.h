// Turns the screen model into the bytes that make a terminal show it: only the
// cells that look different from what the terminal shows already, with the
// cheapest moves, erases and colour changes its description offers, and no
// colour reset at the end of an update (the next one would only have to undo it).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "console/terminal/colours.h"
#include "console/screen.h"

namespace console {

// The terminal's number for a PC colour: the PC counts IRGB, terminals IBGR, so red
// and blue swap places.
constexpr int ansi_colour(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// What a terminal can do, as bytes ready to send (padding already expanded).
// An empty string or function is a thing the terminal cannot do.
struct TerminalCaps {
  // None: drawn as a monochrome PC display shows colours, light gray behind as
  // reverse video and a bright foreground as bold.
  enum class Colours { None, Eight, Sixteen };
  Colours colours = Colours::Sixteen;
  bool palette = false;  // the colours are numbers of the user's palette (ANSI, 8 or 16 of them)
  // Indexed by PC colour (IRGB). With Eight, bright foregrounds use 0-7 and bold.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  std::string reset;  // all attributes off, the terminal's own colours
  std::string bold, blink, reverse;
  std::string hide_cursor, show_cursor;
  std::string erase_all;  // and home the cursor
  std::string clear_to_line_end;
  std::string alert;
  std::string margins_off, margins_on;  // auto margins, around the bottom-right cell
  bool erase_uses_background = false;   // erased cells take the current background
  bool last_cell_scrolls = false;       // writing the bottom-right cell scrolls the screen
  // Without margins_off, the bottom-right cell is written one to the left and the
  // cell that belongs there inserted before it: by one blank opened at the cursor
  // (the rest of the row moving right), or in insert mode.
  std::string insert_blank;
  std::string insert_on, insert_off;
  std::function<std::string(int column, int row)> move_to;  // counted from 1; required
  std::function<std::string(int count)> erase_characters;
  std::function<std::string(int count)> move_right;
  std::string step_left;  // one column to the left
  std::array<std::string, 256> glyphs;  // by CP866 byte, in the terminal's encoding
};

class Renderer {
 public:
  // Taken rather than copied where it can be: the caps hold a table of 256 strings.
  explicit Renderer(TerminalCaps&& caps);
  explicit Renderer(const TerminalCaps& caps) : Renderer(TerminalCaps(caps)) {}

  // What the terminal shows, its colours and its cursor are unknown from now on
  // (at the start, after a stop, after something else drew on it).
  void forget();

  // The bytes that take the terminal from what it showed after the last update to
  // `screen`: changed cells, the cursor, and a bell if one was rung since.
  std::string update(const Screen& screen);

  // The terminal's size. In a larger one the picture is drawn in its middle, and
  // the rest is black, as the border of a VGA monitor; it is painted once, after
  // the next clear. A new size forgets what the terminal shows.
  void resize(int columns, int rows);

  // The terminal takes other colours than its description said (as a start-up
  // query may find): draw in these from now on, everything again.
  void change_colours(const ColourStrings& colours);

  // Clears the terminal and writes each text at its place of a screen that may be
  // of any size; afterwards the terminal is unknown, as after forget().
  struct Placed {
    std::string_view text;
    int column, row;
  };
  std::string message(std::span<const Placed> texts);

 private:
  // A colour as the terminal holds it: one of the PC's (IRGB), the terminal's own
  // (after a reset, or on a terminal without colours), or unknown (after an erase,
  // which sets the foreground on some terminals and not on others). One byte, so
  // that a look is one word and two looks compare at once.
  struct Colour {
    static constexpr unsigned char kOwn = 16, kUnknown = 17;
    unsigned char code = kOwn;  // a PC colour below 16
    static constexpr Colour own() { return {kOwn}; }
    static constexpr Colour unknown() { return {kUnknown}; }
    static constexpr Colour of_pc(int pc) { return {static_cast<unsigned char>(pc & 15)}; }
    constexpr bool is_pc() const { return code < 16; }
    constexpr int pc() const { return code; }
    bool operator==(const Colour&) const = default;
  };

  // How a cell looks on this terminal. A blank's foreground, bold and blink cannot
  // be seen, except under the cursor, which takes the cell's foreground colour.
  struct Look {
    static constexpr unsigned char kBold = 1, kBlink = 2, kReverse = 4, kBlank = 8, kKnown = 16;
    unsigned char ch = ' ';
    Colour fg = Colour::own(), bg = Colour::own();
    unsigned char flags = kBlank | kKnown;

    constexpr bool bold() const { return flags & kBold; }
    constexpr bool blink() const { return flags & kBlink; }
    constexpr bool reverse() const { return flags & kReverse; }
    constexpr bool blank() const { return flags & kBlank; }
    constexpr bool known() const { return flags & kKnown; }
    constexpr void set(unsigned char flag, bool on) {
      flags = static_cast<unsigned char>(on ? flags | flag : flags & ~flag);
    }
    constexpr std::uint32_t word() const { return std::bit_cast<std::uint32_t>(*this); }
    constexpr bool operator==(const Look& o) const { return word() == o.word(); }
    // Character, background, reverse and being known always count; the foreground,
    // bold and blink only where this one is no blank.
    constexpr bool looks_like(const Look& o) const {
      constexpr std::uint32_t kShape = Look{0xFF, {0}, {0xFF}, kReverse | kKnown}.word();
      constexpr std::uint32_t kAll = Look{0xFF, {0xFF}, {0xFF}, 0xFF & ~kBlank}.word();
      return known() && ((word() ^ o.word()) & (blank() ? kShape : kAll)) == 0;
    }
  };
  static_assert(sizeof(Look) == 4 && std::has_unique_object_representations_v<Look>,
                "two looks are kept for every cell, and compared as words");
  // The colours and attributes the terminal writes with.
  struct Pen {
    Colour fg = Colour::own(), bg = Colour::own();
    bool bold = false, blink = false, reverse = false;
    bool known = false;
  };

  struct Place {
    int column, row;  // counted from 1
    bool operator==(const Place&) const = default;
  };
  enum class Visibility { Unknown, Hidden, Shown };

  // One way to take the cursor to a place; `rewrites` when it writes the cells on the way.
  struct Move {
    std::string bytes;
    bool rewrites = false;
  };

  // A run of like blanks on a row: the column after it, and how many of its cells changed.
  struct BlankRun {
    int end;
    int changed;
  };

  // One flag a row: the rows an update has to look at.
  using Rows = std::array<bool, kRows>;

  void take_colours();
  Look look_of(const Cell& cell) const;
  Look look_of_attribute(int attr) const;
  bool under_cursor(int cell) const { return cursor_cell_ == cell; }
  bool fits_pen(const Look& look) const;
  bool pen_keeps(const Look& shown) const;
  bool erasable(const Look& look) const;
  bool corner_scrolls() const;
  bool corner_insertable() const;
  void set_pen(const Look& look, bool under_cursor);
  void reset_pen();
  void set_cursor_visibility(Visibility wanted);
  void park_cursor();
  void move(int column, int row);
  Move cheapest_move(Place to) const;
  std::string steps_left(int count) const;
  std::string steps_right(int count) const;
  Move rewrite(int from, Place to, std::size_t limit) const;
  Look as_written(const Look& look) const;
  void put(int column, int row, const Look& look);
  void put_corner(const Look& look);
  Rows take_rows(const Screen& screen);
  bool take_row(const Screen& screen, int row, bool same_screen);
  bool try_clear_screen(bool forced, const Rows& rows);
  bool half_changed(const Rows& rows) const;
  bool has_border() const { return columns_ > kColumns || rows_ > kRows; }
  Colour border_colour() const;
  void paint_border();
  void paint_border_run(int column, int row, int count);
  bool corner_is_the_terminals() const { return left_ + kColumns == columns_ && top_ + kRows == rows_; }
  bool draw_row(int row);
  bool row_drawn(int row) const;
  bool joins_run(int column, int row) const;
  int put_run(int column, int row);
  BlankRun blank_run(int column, int row) const;
  std::optional<int> erase_run(int column, int row);
  bool changed(int column, int row) const;

  // A string of a count, kept for the last few counts asked: an update asks for the
  // same few again and again.
  class ByCount {
   public:
    explicit ByCount(std::function<std::string(int count)> make) : make_(std::move(make)) {}
    explicit operator bool() const { return static_cast<bool>(make_); }
    const std::string& operator()(int count) const;

   private:
    struct Made {
      int count = -1;
      std::string bytes;
    };
    std::function<std::string(int count)> make_;
    mutable std::array<Made, 8> made_;  // by the count's last bits
  };

  TerminalCaps caps_;
  ByCount erase_characters_{caps_.erase_characters};
  ByCount move_right_{caps_.move_right};
  std::array<Look, 256> looks_by_attribute_{};  // by the attribute byte, of a character not blank
  std::array<Look, kColumns * kRows> shown_{};
  std::array<Look, kColumns * kRows> wanted_{};
  // What the last update took of the screen: its identity, each row's stamp and
  // cells. Until the next forget(), wanted_ holds the looks of those cells.
  std::uint64_t screen_seen_ = 0;
  std::array<std::uint64_t, kRows> stamps_seen_{};
  std::array<Cell, kColumns * kRows> cells_seen_{};
  bool looks_taken_ = false;
  Rows drawn_{};  // the rows the terminal shows as wanted_ has them
  Pen pen_;
  std::optional<Place> cursor_;     // where the terminal's cursor is, when that is known
  Visibility cursor_visibility_ = Visibility::Unknown;
  int cursor_cell_ = -1;  // the cell under the visible cursor, -1 without one
  std::uint64_t bells_seen_ = 0;
  bool cleared_needed_ = true;
  bool border_needed_ = true;
  int columns_ = kColumns, rows_ = kRows;  // the terminal's
  int left_ = 0, top_ = 0;  // the columns and rows of the border left of and above the picture
  std::string out_;
};

}  // namespace console
