// Turns the PO files of po/ into the game's table of texts, a header the text layer includes, so
// that the program (the page's too) carries its languages in itself.
//   catalog_gen --out FILE.hpp LANG=FILE.po...
// Every message needs its text in every language: an empty or fuzzy one fails the build rather
// than showing German where the player chose another language.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Message {
  std::string german;
  std::string translation;
  std::string field;  // the "#. field:" comment: where the text sits on screen
};

// Thrown for a bad command line, a PO file that is not taken or an output that cannot be written;
// main turns it into one line on stderr and exit code 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Takes what lies between the first and the last quote of the line, so a keyword such as msgid in
// front needs no cutting off, and resolves the escapes. `msgid "a\"b"` gives a"b. An error message
// starts with where, the file and line number.
std::string unquote(std::string_view line, const std::string& where) {
  const auto first = line.find('"');
  const auto last = line.rfind('"');
  // A lone quote is found by both searches, so last equals first and is refused; an empty pair has
  // last = first + 1 and gives an empty text.
  if (first == std::string_view::npos || last <= first) throw Failure(where + ": no string");
  std::string out;
  for (std::size_t i = first + 1; i < last; ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    // In "abc\" the only quote left to close the string is the escaped one, so the step past the
    // backslash lands on last.
    if (++i >= last) throw Failure(where + ": a backslash ends the string");
    switch (line[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        throw Failure(where + ": an escape the game does not take");
    }
  }
  return out;
}

// The messages of one PO file, header left out.
std::vector<Message> readPo(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure(path + ": cannot be read");
  std::vector<Message> messages;
  Message current;
  // The text a continuation line is added to: the last msgid or msgstr seen. While it is null, a
  // line that starts with a quote is an error.
  std::string* target = nullptr;
  bool fuzzy = false;
  bool started = false;
  int number = 0;
  // Closes the message being read and resets all state for the next. The PO header has an empty
  // msgid, so it is dropped here unchecked, even if it is marked fuzzy.
  const auto finish = [&](const std::string& where) {
    if (started && !current.german.empty()) {
      if (current.translation.empty())
        throw Failure(where + ": \"" + current.german + "\" has no text");
      if (fuzzy) throw Failure(where + ": \"" + current.german + "\" is fuzzy");
      messages.push_back(current);
    }
    current = {};
    target = nullptr;
    fuzzy = false;
    started = false;
  };
  for (std::string line; std::getline(in, line);) {
    const std::string where = path + ":" + std::to_string(++number);
    if (line.empty()) {
      finish(where);
    } else if (line.starts_with("#. field:")) {
      // A field comment stands before its msgid, so an open message must be closed first or it
      // would take over the next one's field.
      if (started) finish(where);
      current.field = line.substr(10);
    } else if (line.starts_with("#,")) {
      fuzzy = fuzzy || line.find("fuzzy") != std::string::npos;
    } else if (line.starts_with("#")) {
    } else if (line.starts_with("msgid ")) {
      if (started) finish(where);
      started = true;
      current.german = unquote(line, where);
      target = &current.german;
    } else if (line.starts_with("msgstr ")) {
      current.translation = unquote(line, where);
      target = &current.translation;
    } else if (line.starts_with("\"") && target != nullptr) {
      *target += unquote(line, where);
    } else {
      throw Failure(where + ": not a line of a PO file the game takes (msgctxt, plurals?)");
    }
  }
  // The last message may have no blank line after it, so the end of the file closes it as well.
  finish(path + ": end");
  return messages;
}

// The C++ string literal for a text, the reverse of unquote for quotes, backslashes and line
// breaks; a tab goes out as it is.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string out;
    std::vector<std::pair<std::string, std::vector<Message>>> languages;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--out" && i + 1 < argc) {
        out = argv[++i];
        continue;
      }
      const auto eq = arg.find('=');
      if (eq == std::string::npos) throw Failure("usage: catalog_gen --out FILE LANG=FILE.po...");
      // Splits at the first =, so a path may hold more of them. The order of the arguments becomes
      // the order of the translations in each table row.
      languages.emplace_back(arg.substr(0, eq), readPo(arg.substr(eq + 1)));
    }
    if (out.empty() || languages.empty())
      throw Failure("usage: catalog_gen --out FILE LANG=FILE.po...");
    // The first language is the reference: its order is the table's order, and only its field
    // comments are checked and written.
    const std::vector<Message>& first = languages.front().second;
    std::map<std::string, std::size_t> seen;
    for (std::size_t m = 0; m < first.size(); ++m) {
      if (!seen.emplace(first[m].german, m).second)
        throw Failure("\"" + first[m].german + "\" is there twice");
      if (first[m].field.empty()) throw Failure("\"" + first[m].german + "\" has no field comment");
    }
    for (const auto& [code, messages] : languages) {
      // Equal counts make first[m] valid below. Together with the same order they let the output
      // take row m from every language without a search.
      if (messages.size() != first.size()) throw Failure(code + ": not the same messages");
      for (std::size_t m = 0; m < messages.size(); ++m) {
        if (messages[m].german != first[m].german)
          throw Failure(code + ": \"" + first[m].german + "\" missing or out of order");
      }
    }
    std::ostringstream text;
    text << "// Generated from the PO files of po/ by catalog_gen: never edited, never committed.\n"
            "#pragma once\n\nnamespace wtp1::text {\n\n"
            "inline constexpr CatalogEntry kCatalogEntries[] = {\n";
    for (std::size_t m = 0; m < first.size(); ++m) {
      text << "    {" << literal(first[m].german) << ",\n     {";
      for (const auto& language : languages)
        text << literal(language.second[m].translation) << ", ";
      text << "},\n     " << literal(first[m].field) << "},\n";
    }
    text << "};\n\n}  // namespace wtp1::text\n";
    // Written beside the target and renamed over it only when complete. The close comes before the
    // test because buffered bytes may fail to reach the disk only then.
    std::ofstream file(out + ".new");
    file << text.str();
    file.close();
    if (!file || std::rename((out + ".new").c_str(), out.c_str()) != 0)
      throw Failure(out + ": cannot be written");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "catalog_gen: " << e.what() << "\n";
    return 1;
  }
}
