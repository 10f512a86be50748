#include "console/terminal/parameters.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace console {

namespace {

// An expansion longer than this is a crafted string, not a terminal's.
constexpr std::size_t kLongestExpansion = 4096;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What the string asks of tparm, as tparm reads it.
struct Codes {
  bool uses_text = false;        // a %s or %l
  bool names_parameters = false;  // a %p1..%p9; without one, parameters are taken in order
  int in_order = 0;               // how many, then: tparm's count of pops, at most two
};

// Past the flags, width and precision that may follow a '%': [:][-# ][digits][.digits].
struct Conversion {
  std::string spec;  // for snprintf, without the conversion character
  std::size_t end;   // at the conversion character (or whatever ends the flags)
};

bool starts_flags(char ch) { return ch == ':' || ch == '#' || ch == ' ' || ch == '.' || is_digit(ch); }

Conversion read_conversion(std::string_view s, std::size_t i) {
  Conversion c{"%", i};
  if (i >= s.size() || !starts_flags(s[i])) return c;  // nearly every code: no flags at all
  bool minus_allowed = false, dot = false, bad = false;
  int value = 0;
  for (; c.end < s.size(); ++c.end) {
    const char ch = s[c.end];
    if (ch == ':') {
      minus_allowed = true;
    } else if (ch == '#' || ch == ' ' || (ch == '-' && minus_allowed)) {
      c.spec += ch;
    } else if (ch == '.') {
      bad = bad || dot;
      dot = true;
      value = 0;
      c.spec += ch;
    } else if (is_digit(ch)) {
      value = value * 10 + (ch - '0');
      bad = bad || value > 10000;
      if (value > 10000) value = 0;
      c.spec += ch;
    } else {
      break;
    }
  }
  if (bad) c.spec = "%";  // as tparm does: the flags dropped, the conversion kept
  return c;
}

// Steps over the string the way tparm does, calling `code(c, next)` at each code c
// and skipping what belongs to it.
template <typename F>
void for_each_code(std::string_view s, F&& code) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    i = i + 1 < s.size() && !starts_flags(s[i + 1]) ? i + 1 : read_conversion(s, i + 1).end;
    if (i >= s.size()) break;
    code(s[i], i + 1 < s.size() ? s[i + 1] : '\0');
    switch (s[i]) {
      case 'p': case 'P': case 'g': ++i; break;
      case '\'': i += 2; break;
      case '{':
        while (i + 1 < s.size() && is_digit(s[i + 1])) ++i;
        ++i;
        break;
      default: break;
    }
  }
}

Codes codes_of(std::string_view format) {
  Codes codes;
  // tparm counts the pops of what nothing pushed before, and which parameter was
  // pushed last; so must we, to take parameters in order as it does.
  int depth = -1, last_pushed = -1;
  const auto popped = [&] {
    if (depth < 0 && codes.in_order < 2) ++codes.in_order;
  };
  for_each_code(format, [&](char c, char next) {
    switch (c) {
      case 'd': case 'o': case 'x': case 'X': case 'c':
        if (last_pushed <= 0) popped();
        --depth;
        last_pushed = -1;
        break;
      case 's': case 'l':
        codes.uses_text = true;
        if (last_pushed > 0) --depth;
        popped();
        break;
      case 'p':
        if (next >= '0' && next <= '9') {
          ++depth;
          last_pushed = next - '0';
          codes.names_parameters = codes.names_parameters || last_pushed > 0;
        }
        break;
      case 'g': case '{': ++depth; break;
      case '\'':
        ++depth;
        last_pushed = -1;
        break;
      case '+': case '-': case '*': case '/': case 'm': case 'A': case 'O':
      case '&': case '|': case '^': case '=': case '<': case '>':
        popped();
        --depth;
        last_pushed = -1;
        break;
      case '!': case '~':
        popped();
        last_pushed = -1;
        break;
      default: break;
    }
  });
  return codes;
}

// Arithmetic that wraps rather than traps: a crafted entry may divide INT_MIN by -1.
int wrap(unsigned x) { return static_cast<int>(x); }
int add(int x, int y) { return wrap(static_cast<unsigned>(x) + static_cast<unsigned>(y)); }
int subtract(int x, int y) { return wrap(static_cast<unsigned>(x) - static_cast<unsigned>(y)); }
int multiply(int x, int y) { return wrap(static_cast<unsigned>(x) * static_cast<unsigned>(y)); }
int divide(int x, int y) { return y == 0 ? 0 : y == -1 ? subtract(0, x) : x / y; }
int modulo(int x, int y) { return y == 0 || y == -1 ? 0 : x % y; }

// The operators whose order matters: x below y on the stack.
int binary(char op, int x, int y) {
  switch (op) {
    case '-': return subtract(x, y);
    case '/': return divide(x, y);
    case 'm': return modulo(x, y);
    case 'A': return x && y;
    case 'O': return x || y;
    case '=': return x == y;
    case '<': return x < y;
    default: return x > y;
  }
}

class Stack {
 public:
  void push(int x) {
    if (size_ < values_.size()) values_[size_++] = x;
  }
  int pop() { return size_ > 0 ? values_[--size_] : 0; }
  int& at(std::size_t i) { return values_[i]; }

 private:
  std::array<int, 20> values_{};  // as deep as tparm's
  std::size_t size_ = 0;
};

// Where the scan for the end of a %t's then-part (or, with `to_else` false, of an
// %e's else-part) stops: at the 'e' or ';' of the code that ends it.
std::size_t skip_branch(std::string_view s, std::size_t i, bool to_else) {
  int level = 0;
  for (; i < s.size(); ++i) {
    if (s[i] != '%' || ++i >= s.size()) continue;
    if (s[i] == '?') {
      ++level;
    } else if (s[i] == ';') {
      if (level == 0) return i;
      --level;
    } else if (s[i] == 'e' && level == 0 && to_else) {
      return i;
    }
  }
  return s.size();
}

void append_number(std::string& out, const std::string& spec, char conversion, int value) {
  if (spec.size() == 1 && conversion == 'd') {  // a bare %d, what nearly every string has
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    return;
  }
  const std::string format = spec + conversion;
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
  text.pop_back();
  out += text;
}

void append_text(std::string& out, const std::string& spec) {
  const std::string format = spec + 's';
  const int n = std::snprintf(nullptr, 0, format.c_str(), "");
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

}  // namespace

// (Variables %PA..%PZ last only for one expansion here, not from one to the next.)
std::optional<std::string> expand_parameters(std::string_view s, int a, int b) {
  std::array<int, 9> p{a, b};
  Stack stack;
  const Codes codes = codes_of(s);
  const bool in_order = !codes.names_parameters;
  if (in_order)
    for (int i = codes.in_order; i-- > 0;) stack.push(p[static_cast<std::size_t>(i)]);
  std::array<int, 52> variables{};
  bool incremented = false;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (out.size() > kLongestExpansion) return std::nullopt;
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const Conversion c = read_conversion(s, i + 1);
    i = c.end;
    if (i >= s.size()) break;
    const char code = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    const auto variable = [&](char name) -> int* {
      if (name >= 'a' && name <= 'z') return &variables[name - 'a'];
      if (name >= 'A' && name <= 'Z') return &variables[26 + name - 'A'];
      return nullptr;
    };
    int x = 0, y = 0;
    switch (code) {
      case '%': out += '%'; break;
      case 'd': case 'o': case 'x': case 'X': append_number(out, c.spec, code, stack.pop()); break;
      case 'c': {
        const int ch = stack.pop();
        out += static_cast<char>(ch == 0 ? 0200 : ch);  // a NUL would end the string
        break;
      }
      case 's':  // a number has no text: only the width shows
        stack.pop();
        append_text(out, c.spec);
        break;
      case 'l':
        stack.pop();
        stack.push(0);
        break;
      case 'p':
        if (next >= '1' && next <= '9') stack.push(p[static_cast<std::size_t>(next - '1')]);
        ++i;
        break;
      case 'P':
        if (int* v = variable(next)) *v = stack.pop();
        ++i;
        break;
      case 'g':
        if (int* v = variable(next)) stack.push(*v);
        ++i;
        break;
      case '\'':
        stack.push(static_cast<unsigned char>(next));
        i += 2;
        break;
      case '{': {
        unsigned n = 0;
        while (i + 1 < s.size() && is_digit(s[i + 1])) n = n * 10 + static_cast<unsigned>(s[++i] - '0');
        stack.push(wrap(n));
        ++i;
        break;
      }
      case '+': stack.push(add(stack.pop(), stack.pop())); break;
      case '*': stack.push(multiply(stack.pop(), stack.pop())); break;
      case '&': stack.push(stack.pop() & stack.pop()); break;
      case '|': stack.push(stack.pop() | stack.pop()); break;
      case '^': stack.push(stack.pop() ^ stack.pop()); break;
      case '!': stack.push(!stack.pop()); break;
      case '~': stack.push(~stack.pop()); break;
      case '-': case '/': case 'm': case 'A': case 'O': case '=': case '<': case '>':
        y = stack.pop();
        x = stack.pop();
        stack.push(binary(code, x, y));
        break;
      case 'i':
        if (!incremented) {
          incremented = true;
          p[0] = add(p[0], 1), p[1] = add(p[1], 1);
          // Taken in order, they are on the stack too, where tparm puts them back:
          // at its bottom, swapping the two (u6 of many descriptions relies on it).
          if (in_order) stack.at(0) = p[0], stack.at(1) = p[1];
        }
        break;
      case 't':
        if (stack.pop() == 0) i = skip_branch(s, i + 1, true);
        break;
      case 'e': i = skip_branch(s, i + 1, false); break;
      default: break;  // %? and %; mark places only; anything else means nothing
    }
  }
  if (out.size() > kLongestExpansion) return std::nullopt;
  // tiparm's result is a C string: a %c of 256 ends it.
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

bool takes_text(std::string_view format) { return codes_of(format).uses_text; }

}  // namespace console
