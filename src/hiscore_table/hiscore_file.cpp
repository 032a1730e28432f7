#include "hiscore_table/hiscore_file.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <span>
#include <vector>

namespace wtp1::hiscore {

namespace {

using platform::Dos;
using platform::DosError;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // editors put it before UTF-8 text
constexpr std::size_t kLongestName = 17;
constexpr std::int16_t kLongestTime = 99 * 60 + 59;  // the clock stops at 99 minutes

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
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    lineStart_ = true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool lineStart_ = true;
};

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

// A file read through DOS, up to limit bytes; complete when it held no more.
struct FileText {
  std::string text;
  bool complete = true;
};

// nullopt when there is no such file; a file that cannot be read raises.
std::optional<FileText> readFile(Dos& dos, std::string_view name, std::size_t limit) {
  if (!dos.findFirst(name, platform::attr::Directory)) return std::nullopt;
  const platform::DosHandle handle(dos, dos.open(name, platform::OpenMode::Read));
  FileText file;
  std::array<std::uint8_t, 4096> block{};
  while (true) {
    const std::size_t n = dos.read(handle.get(), block);
    if (n == 0) break;
    file.text.append(reinterpret_cast<const char*>(block.data()), n);
    if (file.text.size() > limit) {
      file.text.resize(limit);
      file.complete = false;
      break;
    }
  }
  return file;
}

// Far more than any table; the rest is not read.
constexpr std::size_t kLongestRead = 1'000'000;
// A damaged file up to this size is kept as a copy; a longer one is moved to its backup name.
constexpr std::size_t kLongestCopy = 16'000'000;

std::optional<std::string> readWholeFile(Dos& dos, std::string_view name) {
  std::optional<FileText> file = readFile(dos, name, kLongestRead);
  if (!file) return std::nullopt;
  return std::move(file->text);
}

void removeQuietly(Dos& dos, const std::string& name) {
  if (name.empty()) return;
  try {
    dos.remove(name);
  } catch (const DosError&) {
    // Gone already (renamed); a leftover of a name of its own stands in nobody's way.
  }
}

// A new file of the text under a name of its own; its DOS name.
std::string writeNewFile(Dos& dos, std::string_view text) {
  std::string name;
  const platform::DosHandle handle(dos, dos.createUnique("", name));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  try {
    if (dos.write(handle.get(), bytes) != bytes.size()) {
      throw DosError(platform::DosErrorCode::DiskFull, name);
    }
  } catch (const DosError&) {
    dos.close(handle.get());
    removeQuietly(dos, name);
    throw;
  }
  return name;
}

void resetEntries(std::span<HiscoreEntry> entries) {
  for (HiscoreEntry& e : entries) e = {std::string(1, kEmptyName), 0};
}

// Occupied places first in each block of eight, in the order they had: where an emptied place
// stood among them, the ones below it move up.
void closeUpBlocks(std::span<HiscoreEntry> entries) {
  const auto occupied = [](const HiscoreEntry& e) { return e.seconds > 0; };
  for (std::size_t first = 0; first + 8 <= entries.size(); first += 8) {
    const auto block = entries.subspan(first, 8);
    std::stable_partition(block.begin(), block.end(), occupied);
  }
}

// The records of a file's text when it holds every one of them; `damaged` when some could not
// be shown and were emptied.
bool takeWhole(std::string_view text, std::span<HiscoreEntry> entries, bool& damaged) {
  damaged = false;
  const int read = parseRecords(text, entries, damaged);
  if (read != static_cast<int>(entries.size())) return false;
  if (damaged) closeUpBlocks(entries);
  return true;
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
  if (!takeWhole(*text, entries, damaged)) {
    resetEntries(entries);
    return false;
  }
  return !damaged;
}

// One of the two files and where its entries lie in the table.
struct StoredFile {
  std::string_view name;
  std::string_view stem;  // of its backups
  int first;
  int count;
};

constexpr std::array<StoredFile, 2> kStoredFiles = {
    StoredFile{kHiscoreFile, "hitliste", 1, kStoredEntries},
    StoredFile{kExtraFile, "hitlb48", kExtraFirst, kExtraEntries}};

std::size_t fileOf(std::int16_t base) {
  return base + 1 >= kExtraFirst ? 1 : 0;
}

// STEM.BAK, then STEM.B01 to STEM.B99.
constexpr int kBackupNames = 100;
std::string backupName(const StoredFile& file, int n) {
  if (n == 0) return std::string(file.stem) + ".bak";
  return std::string(file.stem) + ".b" + (n < 10 ? "0" : "") + std::to_string(n);
}

bool holds(Dos& dos, const std::string& name, std::string_view bytes) {
  try {
    const std::optional<FileText> file = readFile(dos, name, bytes.size());
    return file && file->complete && file->text == bytes;
  } catch (const DosError&) {
    return false;
  }
}

// Keeps a file that cannot be taken whole under the first free backup name, a copy where it can
// be read (so the file stays in place until its replacement is), else the file itself, moved.
// A name that holds it already (from a save tried before) will do. Raises when it cannot be
// kept, so that it is not replaced.
void keepBackup(Dos& dos, const StoredFile& file) {
  std::optional<FileText> bytes;
  try {
    bytes = readFile(dos, file.name, kLongestCopy);
  } catch (const DosError&) {
    // Not to be read: moved whole instead.
  }
  if (bytes && !bytes->complete) bytes.reset();
  const std::string copy = bytes ? writeNewFile(dos, bytes->text) : std::string{};
  for (int n = 0; n < kBackupNames; ++n) {
    const std::string name = backupName(file, n);
    try {
      dos.renameNew(bytes ? copy : std::string(file.name), name);
      return;
    } catch (const DosError& e) {
      if (e.number() != static_cast<int>(platform::DosErrorCode::FileAlreadyExists)) {
        removeQuietly(dos, copy);
        throw;
      }
    }
    if (bytes && holds(dos, name, bytes->text)) {
      removeQuietly(dos, copy);
      return;
    }
  }
  removeQuietly(dos, copy);
  throw DosError(platform::DosErrorCode::PermissionDenied,
                 std::string(file.name) + " is damaged, and there is no free name to keep it " +
                     "under (" + backupName(file, 0) + ", " + backupName(file, 1) + " to " +
                     backupName(file, kBackupNames - 1) + " are taken): it stays");
}

void replaceFile(Dos& dos, std::string_view name, std::string_view text) {
  const std::string temporary = writeNewFile(dos, text);
  try {
    dos.rename(temporary, name);
  } catch (const DosError&) {
    removeQuietly(dos, temporary);
    throw;
  }
}

// The file as it is now, with this run's unsaved places put in; the table's entries of the
// file become what was saved.
void saveFile(Dos& dos, HiscoreTable& table, StoredFileState& saves, const StoredFile& file) {
  const auto entries = std::span(table).subspan(static_cast<std::size_t>(file.first),
                                                static_cast<std::size_t>(file.count));
  std::optional<std::string> now;
  bool whole = false;
  bool damaged = false;
  std::vector<HiscoreEntry> stored(entries.size());
  try {
    now = readWholeFile(dos, file.name);
    whole = now && takeWhole(*now, stored, damaged);
  } catch (const DosError&) {
    now = std::string{};  // there, but not to be read
  }
  // A file not to be taken whole, or one that lost places the list cannot show, is kept as it
  // was before it is replaced.
  if (now && (!whole || damaged)) keepBackup(dos, file);
  if (whole) {
    // A save that failed after its file was in place: its places are in it.
    if (!saves.tried.empty() && *now == saves.tried) {
      saves.unsaved.erase(saves.unsaved.begin(),
                          saves.unsaved.begin() + static_cast<std::ptrdiff_t>(saves.triedPlaces));
    }
    std::copy(stored.begin(), stored.end(), entries.begin());
    for (const TakenPlace& place : saves.unsaved) placeResult(table, place.base, place.result);
  }
  // No file, or one not to be taken: the table as this run has it, every place of it in there.
  const std::string text = formatRecords(entries);
  saves.tried = text;
  saves.triedPlaces = saves.unsaved.size();
  replaceFile(dos, file.name, text);
  saves = StoredFileState{};
}

}  // namespace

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
      // A place the list cannot show is emptied; it costs the file none of its other places.
      record = {std::string(1, kEmptyName), 0};
      damaged = true;
    }
    ++read;
    if (last) break;
  }
  return read;
}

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

void LoadHiscores(Dos& dos, HiscoreTable& table, HiscoreFileState& state) {
  const auto stored = std::span(table).subspan(1, kStoredEntries);
  const auto extra = std::span(table).subspan(kExtraFirst, kExtraEntries);
  state = HiscoreFileState{};
  state.mainDamaged = !loadFile(dos, kHiscoreFile, stored);
  state.extraDamaged = !loadFile(dos, kExtraFile, extra);
  state.loaded = true;
}

std::int16_t takePlace(HiscoreTable& table, HiscoreFileState& state, std::int16_t base,
                       const HiscoreEntry& result) {
  const std::int16_t place = placeResult(table, base, result);
  if (place != 0) state.files[fileOf(base)].unsaved.push_back({base, result});
  return place;
}

SaveOutcome SaveHiscoreFiles(Dos& dos, HiscoreTable& table, HiscoreFileState& state) {
  if (!state.loaded) return {};  // nothing was loaded, so nothing may be written
  try {
    const platform::FolderLock lock = dos.lockFolderOf(kHiscoreFile);
    for (std::size_t i = 0; i < kStoredFiles.size(); ++i) {
      saveFile(dos, table, state.files[i], kStoredFiles[i]);
    }
  } catch (const DosError& e) {
    return {false, e.what()};
  }
  return {};
}

}  // namespace wtp1::hiscore
