#include "console/terminal/answers.h"

#include <algorithm>

namespace console {

namespace {

using Bytes = std::span<const unsigned char>;

constexpr unsigned char kEsc = 0x1B, kBel = 0x07;

std::string_view text_of(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

Reply reply_of(Reply::Kind kind, int number = -1, int value = -1) {
  Reply r;
  r.kind = kind;
  r.number = number;
  r.value = value;
  return r;
}

bool digits_and_semicolons(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Pre: s is "ESC [ ? ... final". The device attributes say which features the
// terminal has, in any number; the kitty flags are one number at most.
std::optional<Reply> csi_reply(Bytes s) {
  const std::string_view parameters = text_of(s.subspan(3, s.size() - 4));
  if (!digits_and_semicolons(parameters)) return std::nullopt;
  if (s.back() == 'c') return reply_of(Reply::Kind::PrimaryAttributes);
  if (s.back() != 'u') return std::nullopt;
  if (parameters.empty()) return reply_of(Reply::Kind::KeyboardFlags, -1, 0);
  // The protocol's flags are five bits today; room is left for more.
  const auto flags = decimal(parameters, 0xFFFF);
  if (!flags) return std::nullopt;
  return reply_of(Reply::Kind::KeyboardFlags, -1, static_cast<int>(*flags));
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> from_hex(Bytes hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// "ESC P 1 + r name=value ESC \" or "ESC P 0 + r name ESC \"; of several answers
// in one, the first.
std::optional<Reply> capability_reply(Bytes s) {
  if (s.size() < 7 || (s[2] != '0' && s[2] != '1') || s[3] != '+' || s[4] != 'r') return std::nullopt;
  if (s[s.size() - 2] != kEsc || s.back() != '\\') return std::nullopt;
  Bytes body = s.subspan(5, s.size() - 7);
  body = body.first(static_cast<std::size_t>(std::find(body.begin(), body.end(), ';') - body.begin()));
  const auto equals = std::find(body.begin(), body.end(), '=');
  // A found capability has its value; a refused one has none.
  if ((equals == body.end()) != (s[2] == '0')) return std::nullopt;
  const auto name = from_hex(body.first(static_cast<std::size_t>(equals - body.begin())));
  const auto text = from_hex(equals == body.end() ? Bytes{} : body.subspan(equals - body.begin() + 1));
  if (!name || !text) return std::nullopt;
  Reply r = reply_of(Reply::Kind::Capability, -1, s[2] - '0');
  r.name = *name;
  r.text = *text;
  return r;
}

// "ESC ] 4 ; index ; colour", ended by ST or BEL: what a palette entry is, as asked
// with "?" in place of the colour.
std::optional<Reply> palette_reply(Bytes s) {
  const std::size_t terminator = s.back() == kBel ? 1 : 2;
  if (s.size() < 5 + terminator || s[2] != '4' || s[3] != ';') return std::nullopt;
  if (terminator == 2 && (s[s.size() - 2] != kEsc || s.back() != '\\')) return std::nullopt;
  const std::string_view body = text_of(s.subspan(4, s.size() - 4 - terminator));
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  const auto index = decimal(body.substr(0, semicolon), 255);
  const std::string_view colour = body.substr(semicolon + 1);
  if (!index || colour.empty() || colour == "?") return std::nullopt;
  Reply r = reply_of(Reply::Kind::PaletteColour, static_cast<int>(*index));
  r.text = colour;
  return r;
}

}  // namespace

std::optional<std::uint32_t> decimal(std::string_view digits, std::uint32_t max) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > max) return std::nullopt;  // checked at each digit, so it cannot wrap
  }
  return static_cast<std::uint32_t>(value);
}

bool says_256_colours(const Reply& reply) {
  if (reply.kind != Reply::Kind::Capability || reply.value != 1 || reply.name != "colors") return false;
  // Direct colour is 2^24; anything above is no count of colours.
  const auto colours = decimal(reply.text, 1u << 24);
  return colours && *colours >= 256;
}

std::optional<Reply> parse_reply(std::span<const unsigned char> s) {
  if (s.size() < 4 || s[0] != kEsc) return std::nullopt;
  if (s[1] == '[' && s[2] == '?') return csi_reply(s);
  if (s[1] == 'P') return capability_reply(s);
  if (s[1] == ']') return palette_reply(s);
  return std::nullopt;
}

bool AnswerWatch::feed(unsigned char byte) {
  switch (state_) {
    case State::Ground: break;
    case State::Esc:
      state_ = byte == '[' ? State::Csi : State::Ground;
      if (state_ == State::Csi) return closed_;
      break;
    case State::Csi:
      state_ = byte == '?' ? State::Query : State::Ground;
      separated_ = false;
      if (state_ == State::Query) return closed_;
      break;
    case State::Query:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        separated_ = separated_ || byte == ';';
        return closed_;
      }
      state_ = State::Ground;
      if (byte == 'c') closed_ = true;
      if (byte == 'u' && !separated_) kitty_ = true;
      if (byte == 'c' || byte == 'u') return closed_;
      break;
  }
  if (byte == kEsc) state_ = State::Esc;
  return closed_;
}

}  // namespace console
