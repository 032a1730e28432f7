/*
 * Reads a headless input script and turns it into a list of commands, checking everything before
 * the first one is played. loadScript fetches the file, parseScript cuts it into lines and drops
 * comments and blanks, and parseLine turns each remaining line into one ScriptCommand. The line
 * number goes along all the way, so each error in the text can name its place and a command keeps
 * it for later messages. The first error ends the parse with a ScriptError, and no partial list is
 * returned.
 */
#include "host/script.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "platform/echoed_text.hpp"
#include "platform/host_file.hpp"
#include "platform/scancodes.hpp"

namespace wtp1::host {

using platform::echoed;
using platform::echoedPath;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The words are views into the caller's text and must not outlive it. Runs of blanks count as one
// separator, and a blank text gives an empty list.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    s = trim(s);
    if (s.empty()) return out;
    const auto end =
        std::find_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    const auto n = static_cast<std::size_t>(end - s.begin());
    out.push_back(s.substr(0, n));
    s.remove_prefix(n);
  }
}

std::int64_t number(std::string_view text, int line, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
    throw ScriptError(line, echoed(text) + " is not a number from " + std::to_string(min) + " to " +
                                std::to_string(max));
  }
  return value;
}

// n counts the arguments alone; the extra one is the command word in w[0].
void expectArgs(const std::vector<std::string_view>& w, std::size_t n, int line,
                std::string_view usage) {
  if (w.size() != n + 1) throw ScriptError(line, "usage: " + std::string(usage));
}

MouseButton parseButton(std::string_view name, int line) {
  const std::string n = lower(name);
  if (n == "left") return MouseButton::Left;
  if (n == "right") return MouseButton::Right;
  throw ScriptError(line, "a mouse button is 'left' or 'right', not " + echoed(name));
}

constexpr std::size_t kMaxCaptureName = 64;

// The name must not be empty, since front() is read; a word from words() never is. With '/' not
// allowed, a name cannot lead to another folder: "../x" fails on its first character and "a/b" on
// its second.
void checkCaptureName(std::string_view name, int line) {
  if (name.size() > kMaxCaptureName) {
    throw ScriptError(line, "a capture name is at most " + std::to_string(kMaxCaptureName) +
                                " characters long, not " + std::to_string(name.size()));
  }
  const bool safe =
      name.front() != '.' && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
      });
  if (!safe) {
    throw ScriptError(line,
                      "a capture name is made of letters, digits, '_', '-' and '.' and "
                      "does not start with '.', not " +
                          echoed(name));
  }
}

constexpr std::int64_t kMaxTicks = 100'000'000;  // about two months of timer ticks
constexpr std::int64_t kMaxCoordinate = 10'000;

// The keys are in lower case because parseLine lowers the command word before the lookup, so
// "Wait" and "WAIT" both work.
const std::map<std::string, ScriptOp, std::less<>>& opTable() {
  static const std::map<std::string, ScriptOp, std::less<>> table = {
      {"wait", ScriptOp::Wait},   {"key", ScriptOp::Key},     {"down", ScriptOp::Down},
      {"up", ScriptOp::Up},       {"type", ScriptOp::Type},   {"mouse", ScriptOp::Mouse},
      {"move", ScriptOp::Move},   {"press", ScriptOp::Press}, {"release", ScriptOp::Release},
      {"click", ScriptOp::Click}, {"snap", ScriptOp::Snap},   {"quit", ScriptOp::Quit},
  };
  return table;
}

// Needs a line with at least one word, as w[0] is read unchecked; parseScript skips blank lines
// before calling.
ScriptCommand parseLine(std::string_view raw, int line) {
  const std::vector<std::string_view> w = words(raw);
  const auto it = opTable().find(lower(w[0]));
  if (it == opTable().end()) throw ScriptError(line, "unknown command " + echoed(w[0]));
  ScriptCommand cmd;
  cmd.op = it->second;
  cmd.line = line;
  switch (cmd.op) {
    case ScriptOp::Wait:
      expectArgs(w, 1, line, "wait N");
      cmd.a = number(w[1], line, 0, kMaxTicks);
      break;
    case ScriptOp::Key:
    case ScriptOp::Down:
    case ScriptOp::Up:
      expectArgs(w, 1, line, std::string(w[0]) + " NAME");
      cmd.key = parseKeyStroke(w[1], line);
      break;
    case ScriptOp::Type: {
      // The text is the rest of the line after one space, kept as it stands.
      std::string_view rest = trim(raw);
      // "  type Hi  there " is trimmed to "type Hi  there" and loses five characters, leaving "Hi
      // there": inner blanks survive, trailing ones do not. For a bare "type" the min() stops at
      // its four characters, and the empty rest gives the usage message.
      rest.remove_prefix(std::min<std::size_t>(rest.size(), w[0].size() + 1));
      if (rest.empty()) throw ScriptError(line, "usage: type TEXT");
      cmd.text = std::string(rest);
      break;
    }
    case ScriptOp::Mouse:
      expectArgs(w, 2, line, "mouse X Y");
      cmd.a = number(w[1], line, -kMaxCoordinate, kMaxCoordinate);
      cmd.b = number(w[2], line, -kMaxCoordinate, kMaxCoordinate);
      break;
    case ScriptOp::Move:
      expectArgs(w, 2, line, "move DX DY");
      cmd.a = number(w[1], line, -kMaxCoordinate, kMaxCoordinate);
      cmd.b = number(w[2], line, -kMaxCoordinate, kMaxCoordinate);
      break;
    case ScriptOp::Press:
    case ScriptOp::Release:
    case ScriptOp::Click:
      expectArgs(w, 1, line, std::string(w[0]) + " left|right");
      cmd.button = parseButton(w[1], line);
      break;
    case ScriptOp::Snap:
      expectArgs(w, 1, line, "snap NAME");
      checkCaptureName(w[1], line);
      cmd.text = std::string(w[1]);
      break;
    case ScriptOp::Quit:
      expectArgs(w, 0, line, "quit");
      break;
  }
  return cmd;
}

std::string cannotRead(const std::filesystem::path& file, const std::string& why) {
  return "cannot read the script " + echoedPath(file.string()) + ": " + why;
}

// Only the reasons that need other wording are listed; the default passes on the reader's own
// message.
std::string whyNotRead(const platform::HostFileError& e) {
  switch (e.reason) {
    case platform::HostFileError::Reason::notRegular:
      return std::string("it is ") + e.what();
    case platform::HostFileError::Reason::tooLarge:
      return "it is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
    default:
      return e.what();
  }
}

std::string readScriptFile(const std::filesystem::path& file) {
  try {
    const std::vector<std::uint8_t> bytes = platform::readRegularFile(file, kMaxScriptBytes);
    return std::string(bytes.begin(), bytes.end());
  } catch (const platform::HostFileError& e) {
    throw ScriptError(0, cannotRead(file, whyNotRead(e)));
  }
}

}  // namespace

KeyStroke parseKeyStroke(std::string_view name, int line) {
  KeyStroke stroke;
  std::string_view rest = name;
  while (true) {
    const auto plus = rest.find('+');
    // A '+' at the very end belongs to the key's name and is no separator. "Ctrl++" first yields
    // the modifier Ctrl, then leaves "+", which is looked up as the key. A name that starts with
    // '+' and goes on, such as "+a", fails on an empty modifier.
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string modifier = lower(rest.substr(0, plus));
    if (modifier == "shift") {
      stroke.shift = true;
    } else if (modifier == "ctrl") {
      stroke.ctrl = true;
    } else if (modifier == "alt") {
      stroke.alt = true;
    } else {
      throw ScriptError(line,
                        "unknown modifier " + echoed(rest.substr(0, plus)) + " (Shift, Ctrl, Alt)");
    }
    rest.remove_prefix(plus + 1);
  }
  const auto key = platform::keyByName(rest);
  if (!key) throw ScriptError(line, "unknown key " + echoed(rest));
  stroke.scanCode = key->scanCode;
  stroke.extended = key->extended;
  return stroke;
}

std::vector<ScriptCommand> parseScript(std::string_view text) {
  std::vector<ScriptCommand> commands;
  int line = 0;
  while (!text.empty()) {
    // Counted before blank lines and comments are skipped, so the number matches the line an
    // editor shows.
    ++line;
    const auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // Moves past the newline as well; a last line without one uses up the rest and ends the loop.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (raw.find('\0') != std::string_view::npos) {
      throw ScriptError(line, "a NUL byte: a script is text");
    }
    // Cuts at the first '#' wherever it stands, so the text of a type command cannot contain one.
    // The NUL check comes earlier and therefore covers comments too.
    if (const auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    // The carriage return of a CRLF line counts as blank, so such files parse alike.
    if (trim(raw).empty()) continue;
    commands.push_back(parseLine(raw, line));
  }
  return commands;
}

std::vector<ScriptCommand> loadScript(const std::filesystem::path& file) {
  // The file's text lives until parseScript returns, and the commands take their texts as strings
  // of their own.
  return parseScript(readScriptFile(file));
}

}  // namespace wtp1::host
