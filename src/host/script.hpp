#pragma once
// The script language of the headless host: one command a line, '#' starts a comment.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wtp1::host {

struct KeyStroke {
  std::uint8_t scanCode = 0;
  bool extended = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

enum class ScriptOp { Wait, Key, Down, Up, Type, Mouse, Move, Press, Release, Click, Snap, Quit };

enum class MouseButton { Left = 0, Right = 1 };

struct ScriptCommand {
  ScriptOp op = ScriptOp::Wait;
  int line = 0;
  std::int64_t a = 0;  // wait: ticks; mouse: x; move: dx
  std::int64_t b = 0;  // mouse: y; move: dy
  KeyStroke key;
  MouseButton button = MouseButton::Left;
  std::string text;  // type: UTF-8 text; snap: capture name
};

// A line that is not a command: the run does not start.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error(line > 0 ? "script line " + std::to_string(line) + ": " + message
                                    : message),
        line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The largest script read: some megabytes, far beyond any real one.
inline constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;

std::vector<ScriptCommand> parseScript(std::string_view text);
// Reads and parses a script file, a regular one of at most kMaxScriptBytes; an unreadable
// file is a ScriptError of line 0.
std::vector<ScriptCommand> loadScript(const std::filesystem::path& file);

KeyStroke parseKeyStroke(std::string_view name, int line);

}  // namespace wtp1::host
