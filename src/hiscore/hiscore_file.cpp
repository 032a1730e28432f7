/*
 * Reads the hiscore table from two text files and writes it back, keeping the old contents within
 * reach when something fails. Loading goes from readWholeFile through parseRecords, which splits
 * the text with ItemReader, straight into a span of the table; a file that cannot be taken whole
 * leaves empty places and a flag in HiscoreFileState. Saving formats the same spans, writes a
 * temporary file and renames it. The flags join the two halves, so LoadHiscores has to run before
 * SaveHiscoreFiles with the same state. Both turn a DosError into a flag or a false result.
 */
#include "hiscore/hiscore_file.hpp"

#include <cctype>
#include <charconv>
#include <span>
#include <vector>

namespace wtp1::hiscore {

namespace {

using platform::Dos;
using platform::DosError;

constexpr std::string_view kTempFile = "hitliste.tmp";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // editors put it before UTF-8 text
constexpr std::size_t kLongestName = 17;
constexpr std::int16_t kLongestTime = 99 * 60 + 59;  // the clock stops at 99 minutes

// Cuts the text into items with one position that only moves forward. lineStart_ decides whether a
// line end is an empty line to skip or the end of an item: when a line stops right after its
// comma, the second item is empty and not the name on the next line.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  bool atEnd() {
    skipBlanks();
    return pos_ >= text_.size();
  }

  std::string next() {
    skipBlanks();
    std::string item;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      // A comma inside the quotes belongs to the item. Without a closing quote the item runs to
      // the end of the text.
      const auto close = text_.find('"', pos_ + 1);
      const auto end = close == std::string_view::npos ? text_.size() : close;
      item = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end == text_.size() ? end : end + 1;
      while (pos_ < text_.size() && !isSeparator(text_[pos_])) ++pos_;  // up to the separator
    } else {
      const auto start = pos_;
      while (pos_ < text_.size() && !isSeparator(text_[pos_])) ++pos_;
      item = std::string(text_.substr(start, pos_ - start));
      while (!item.empty() && item.back() == ' ') item.pop_back();
    }
    skipSeparator();
    return item;
  }

 private:
  static bool isSeparator(char c) { return c == ',' || c == '\r' || c == '\n'; }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   ((text_[pos_] == '\r' || text_[pos_] == '\n') && lineStart_))) {
      ++pos_;
    }
    lineStart_ = false;
  }
  void skipSeparator() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == ',') {
      ++pos_;
      return;
    }
    // CR LF, a lone CR and a lone LF each count as one line end.
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    lineStart_ = true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool lineStart_ = true;
};

// from_chars takes no plus sign, so one is removed first. The number must fill the item and fit 16
// bits: "12x" and "40000" give none, while "-5" passes here and is refused by fitsTheFormat.
std::optional<std::int16_t> parseSeconds(std::string_view item) {
  std::int16_t value = 0;
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  const auto* end = item.data() + item.size();
  const auto [ptr, ec] = std::from_chars(item.data(), end, value);
  if (item.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// What the name entry can type and the list can show: a longer name runs into the time column, a
// quote cannot be written back, a negative time could never be beaten.
bool fitsTheFormat(const HiscoreEntry& record) {
  return record.name.size() <= kLongestName && record.name.find('"') == std::string::npos &&
         record.seconds >= 0 && record.seconds <= kLongestTime;
}

// None means that no such name was found; a DosError on the way goes to the caller, so loadFile
// can tell a missing file from an unreadable one.
std::optional<std::string> readWholeFile(Dos& dos, std::string_view name) {
  if (!dos.findFirst(name, platform::attr::Directory)) return std::nullopt;
  const platform::DosHandle handle(dos, dos.open(name, platform::OpenMode::Read));
  std::string text;
  std::array<std::uint8_t, 4096> block{};
  while (true) {
    const std::size_t n = dos.read(handle.get(), block);
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(block.data()), n);
    // Tested after the append, so with full blocks the reading ends after the 245th, at 1,003,520
    // bytes.
    if (text.size() > 1'000'000) break;  // far more than any table; the rest is not read
  }
  return text;
}

void writeWholeFile(Dos& dos, std::string_view name, std::string_view text) {
  const platform::DosHandle handle(dos, dos.create(name));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // A write that takes fewer bytes than offered is treated as a full disk, so that replaceFile
  // does not rename a cut file into place.
  if (dos.write(handle.get(), bytes) != bytes.size()) {
    throw DosError(platform::DosErrorCode::DiskFull, std::string(name));
  }
}

void resetEntries(std::span<HiscoreEntry> entries) {
  for (HiscoreEntry& e : entries) e = {std::string(1, kEmptyName), 0};
}

// Loads the records of one file into its entries; false when a file was there but could not be
// taken whole (the entries are then reset).
bool loadFile(Dos& dos, std::string_view name, std::span<HiscoreEntry> entries) {
  std::optional<std::string> text;
  try {
    text = readWholeFile(dos, name);
  } catch (const DosError&) {
    resetEntries(entries);
    return false;
  }
  if (!text) {
    resetEntries(entries);
    return true;  // no file: empty places, nothing to keep
  }
  bool damaged = false;
  const int read = parseRecords(*text, entries, damaged);
  // parseRecords has already written into the entries, so a refused file must be wiped from them.
  // A file of 175 good lines for 176 entries is refused too; lines beyond the last entry are not
  // looked at.
  if (read < static_cast<int>(entries.size()) || damaged) {
    resetEntries(entries);
    return false;
  }
  return true;
}

// Copies the text unparsed, since the file to keep may be one that parseRecords refused.
void keepBackup(Dos& dos, std::string_view name, std::string_view backup) {
  try {
    if (const auto text = readWholeFile(dos, name)) writeWholeFile(dos, backup, *text);
  } catch (const DosError&) {
    // The backup is a courtesy; the save goes on without it.
  }
}

void replaceFile(Dos& dos, std::string_view name, std::string_view text) {
  try {
    writeWholeFile(dos, kTempFile, text);
    // Up to this rename nothing has touched the file under its final name.
    dos.rename(kTempFile, name);
  } catch (const DosError&) {
    try {
      dos.remove(kTempFile);
    } catch (const DosError&) {
    }
    // Passes on the first failure; an error from the removal is swallowed above so that it cannot
    // take its place.
    throw;
  }
}

}  // namespace

// damaged is set here but not cleared, so the caller must start it at false. Text that ends early
// does not set it and shows only in the returned count. The record where the reading stops may
// already hold a new name.
int parseRecords(std::string_view text, std::span<HiscoreEntry> records, bool& damaged) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ItemReader reader(text);
  int read = 0;
  for (HiscoreEntry& record : records) {
    if (reader.atEnd()) break;
    record.name = reader.next();
    const bool last = reader.atEnd();  // a name without its time still counts, its time 0
    const auto seconds = last ? std::optional<std::int16_t>{0} : parseSeconds(reader.next());
    if (seconds) record.seconds = *seconds;
    if (!seconds || !fitsTheFormat(record)) {
      damaged = true;
      break;
    }
    ++read;
    if (last) break;
  }
  return read;
}

// Names are written without escaping, so they must hold no quote to be read back as one item;
// EnterPlayerName refuses that key.
std::string formatRecords(std::span<const HiscoreEntry> records) {
  std::string text;
  for (const HiscoreEntry& e : records) {
    text += '"';
    text += e.name;
    text += "\",";
    text += std::to_string(e.seconds);
    text += "\r\n";
  }
  return text;
}

// The two files are judged separately: a damaged extra file empties entries 177 to 184 and leaves
// 1 to 176 as loaded. Entry 0 is outside both spans.
void LoadHiscores(Dos& dos, HiscoreTable& table, HiscoreFileState& state) {
  const auto stored = std::span(table).subspan(1, kStoredEntries);
  const auto extra = std::span(table).subspan(kExtraFirst, kExtraEntries);
  state.keepMainBackup = !loadFile(dos, kHiscoreFile, stored);
  state.keepExtraBackup = !loadFile(dos, kExtraFile, extra);
  state.loaded = true;
}

bool SaveHiscoreFiles(Dos& dos, const HiscoreTable& table, HiscoreFileState& state) {
  if (!state.loaded) return true;  // nothing was loaded, so nothing may be written
  try {
    if (state.keepMainBackup) keepBackup(dos, kHiscoreFile, kBackupFile);
    if (state.keepExtraBackup) keepBackup(dos, kExtraFile, kExtraBackupFile);
    replaceFile(dos, kHiscoreFile, formatRecords(std::span(table).subspan(1, kStoredEntries)));
    replaceFile(dos, kExtraFile,
                formatRecords(std::span(table).subspan(kExtraFirst, kExtraEntries)));
  } catch (const DosError&) {
    return false;
  }
  state.keepMainBackup = false;
  state.keepExtraBackup = false;
  return true;
}

}  // namespace wtp1::hiscore
