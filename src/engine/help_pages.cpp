/*
 * Shows the help texts and lets the player page through them. BrowseHelp keeps the page number,
 * has the flow load the background and calls ShowHelpPage, which turns the text into a byte stream
 * through pageText and draws it glyph by glyph. Line breaks travel in that stream as control
 * bytes, so the drawing loop needs only their values to place each line. The background must be
 * loaded before the text, which is drawn on top of it.
 */
#include "engine/help_pages.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/scancodes.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::engine {

namespace {

constexpr std::uint8_t kNextLine = 1;  // the next line 15 rows lower
constexpr std::uint8_t kNextBody = 2;  // 26 rows lower, and the body colour from here on
// Has to stay the highest of the three control bytes, because ShowHelpPage draws each byte above
// it as a glyph.
constexpr std::uint8_t kPageEnd = 3;
constexpr std::uint8_t kHeadingColour = 252;
constexpr std::uint8_t kBodyColour = 244;

// Each page: its heading, an empty line, then its body lines; an empty line stands for the larger
// gap.
constexpr std::array<text::Msg, kHelpPages> kPages = {
    text::Msg{"Den Infotext zum Programm\n"
              "\n"
              "können Sie mit den Bild/Pfeiltasten\n"
              "durchblättern, oder Sie geben die\n"
              "Seitenzahl von 1-7 direkt ein.\n"
              "Mit '0' kommen Sie wieder zur Ani-\n"
              "mationsauswahl zurück.\n"
              "\n"
              "Mit ESC können Sie jederzeit W T P\n"
              "beenden."},
    text::Msg{"Die Animationsauswahl bietet u.a.\n"
              "\n"
              "die Wahl zwischen Vorschau, Puzzle\n"
              "und die Suche nach weiteren, neuen\n"
              "Animationen. Im automatisch einge-\n"
              "stellten Verzeichnis blättern Sie\n"
              "mit den Bild/Pfeiltasten auf und ab.\n"
              "Geben Sie die Nummer der gewünschten\n"
              "Animation ein. Eine '0' wählt eine\n"
              "Animation per Zufall aus. Mit ENTER\n"
              "gelangen Sie dann ins Vormenu."},
    text::Msg{"Durch das Vorschau-Menu\n"
              "\n"
              "scrollen Sie mit vertikaler Maus-\n"
              "bewegung oder mit den Bild/Pfeil-\n"
              "tasten.\n"
              "\n"
              "Wenn Ihnen die angewählte Animation\n"
              "zum Puzzeln gut gefällt, drücken Sie\n"
              "beim Menupunkt Einstellung ENTER oder\n"
              "die linke Maustaste."},
    text::Msg{"Im Puzzle-Menu erreichen Sie die\n"
              "\n"
              "Menupunkte mit den Bild/Pfeiltasten\n"
              "oder mit vertikaler Mausbewegung.\n"
              "Die Wahl der Anzahl der Puzzleteile\n"
              "nehmen Sie mittels Mehrfachklick\n"
              "auf ENTER/linke Maustaste vor.\n"
              "Ansonsten reicht ein einfaches An-\n"
              "klicken oder ENTER."},
    text::Msg{"Es gibt zwei Spielvarianten:\n"
              "\n"
              "Bei der Variante A wählen Sie ein Feld\n"
              "und tauschen es mit einem anderen. Die\n"
              "Variante B erlaubt nur den Tausch mit\n"
              "angrenzenden Feldern. Die Auswahl er-\n"
              "folgt mit ENTER/Mausklick. Den Cursor\n"
              "bewegen Sie mit den Pfeiltasten oder\n"
              "der Maus. Eine Fehlwahl wird durch die\n"
              "erneute Auswahl des eingerahmten\n"
              "Feldes rückgängig gemacht."},
    text::Msg{"Nützliche Tasten beim Puzzeln sind\n"
              "\n"
              "[Shift+P] für Pause, [Shift+H] für\n"
              "eine Zahlenhilfe und [F1] für eine\n"
              "Puzzle-Hilfe. Die Leertaste deakti-\n"
              "viert die Pause bzw. Zahlenhilfe.\n"
              "Aber nach 99 Minuten ist sowieso\n"
              "alles aus. Schaffen Sie es bis dahin\n"
              "allein, so könnten Sie mit ENTER/\n"
              "Mausklick in die Plazierung kommen."},
    text::Msg{"Die Auswertung erfolgt unabhängig\n"
              "\n"
              "von der Anzahl an Puzzleteilen\n"
              "und der gewählten Spielvariante.\n"
              "Die Besten schreiben sich in die\n"
              "Hitliste ein. Mit ENTER erscheint\n"
              "wieder die Animationsauswahl.\n"
              "\n"
              "Viel Spaß beim Puzzeln wünscht\n"
              "Ihnen Tobel Varnik!"},
};

// The page as the engine stores it: code page 437 lines joined by the control bytes.
std::vector<std::uint8_t> pageText(const text::Catalog& catalog, int page) {
  // Empty lines leave no line of their own; they only turn the next separator into kNextBody. "A",
  // an empty line, "B" and "C" become A 2 B 1 C 3.
  std::vector<std::uint8_t> text;
  const std::string lines = catalog.text(kPages[static_cast<std::size_t>(page - 1)]);
  bool gap = false;
  // The last line needs no newline: end is then the text's size, and start = end + 1 stops the
  // loop. A trailing newline only sets gap, which nothing uses any more.
  for (std::size_t start = 0; start <= lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    if (end == start) {
      gap = true;
    } else {
      // The separator is written before a line and not after it, so a kNextLine or kNextBody is
      // followed by at least one character. Several empty lines in a row still give one kNextBody.
      if (!text.empty()) text.push_back(gap ? kNextBody : kNextLine);
      gap = false;
      for (std::size_t i = start; i < end; ++i) text.push_back(static_cast<std::uint8_t>(lines[i]));
    }
    start = end + 1;
  }
  text.push_back(kPageEnd);
  return text;
}

void setColours(text::DrawContext& draw, std::uint8_t colour) {
  draw.fgColour = colour;
  draw.bgColour = colour;
}

}  // namespace

void ShowHelpPage(EngineContext& engine, std::int16_t page) {
  // Only the low byte counts, and a number outside 1..7 returns before colours or font are
  // touched. After a drawn page the heading colour and the last font stay set in the draw context.
  const int number = page & 0xFF;
  if (number < 1 || number > kHelpPages) return;
  text::DrawContext& draw = engine.draw;
  setColours(draw, kHeadingColour);
  draw.fontSelector = 1;
  const std::vector<std::uint8_t> text = pageText(engine.catalog, number);
  // The heading stands at row 5 and the first body line at 31. Nine body lines without a further
  // gap end at 151; an eleventh would start at 181 and run into the footer at row 179.
  int y = 5;
  std::size_t i = 0;
  while (i < text.size()) {
    int x = 8;
    engine.text.DrawGlyph(text[i++], text::byteOffset(x, y));  // drawn without looking at it
    while (i < text.size() && text[i] > kPageEnd) {
      // Nothing wraps here, so the text must break its own lines: one of 38 characters has its
      // last glyph at x = 304 on a screen 320 pixels wide.
      x += 8;
      engine.text.DrawGlyph(text[i++], text::byteOffset(x, y));
    }
    if (i >= text.size() || text[i] == kPageEnd) break;
    // A later gap in the body takes this branch too; it sets the same font and colour again and
    // only the 26 rows matter. Page 1 as written above has body lines at 31, 46, 61, 76 and 91,
    // then 117 and 132.
    if (text[i] == kNextBody) {
      y += 26;
      draw.fontSelector = 9;
      setColours(draw, kBodyColour);
    } else {
      y += 15;
    }
    // Steps over the control byte, so that the glyph drawn at the top of the loop is the first
    // character of the next line.
    ++i;
  }
  setColours(draw, kHeadingColour);
  // The footer takes the heading colour but keeps the font in force, which is the body's once the
  // page has had a gap.
  const std::string footer = engine.catalog.format(
      "Seite %1 von %2", {std::to_string(number), std::to_string(kHelpPages)});
  for (std::size_t c = 0; c < footer.size(); ++c) {
    engine.text.DrawGlyph(static_cast<std::uint8_t>(footer[c]),
                          text::byteOffset(8 + 8 * static_cast<int>(c), 179));
  }
}

void BrowseHelp(EngineContext& engine, HelpFlow& flow) {
  flow.HighlightHelpItem();
  std::int16_t page = 1;
  while (true) {
    // An ordinary key that is no page number puts page outside 1..7 ('a' gives 97 - 48 = 49).
    // Nothing is loaded or drawn then, and the page on screen stays.
    if (page >= 1 && page <= kHelpPages) {
      flow.LoadPicture(1, "wasser.bmp");
      ShowHelpPage(engine, page);
      // Waiting here, after the page is up, keeps a key held down from running on through the
      // pages.
      flow.WaitKeysReleased();
    }
    const platform::KeyEntry key = engine.pc.keyboard.readKey();
    flow.PlaySoundEffect(sound::effect::kPlop);
    // Character 0 marks an extended key, which only its scan code identifies. Paging wraps at both
    // ends, from 1 back to 7 and from 7 on to 1; other extended keys leave page as it is and the
    // same page is drawn again.
    if (key.character == 0) {
      using namespace platform::scan;
      if (key.scanCode == kUp || key.scanCode == kPgUp) page = page == 1 ? kHelpPages : page - 1;
      if (key.scanCode == kDown || key.scanCode == kPgDn) page = page == kHelpPages ? 1 : page + 1;
      continue;
    }
    // Digits map straight to pages: '3' is 51, giving page 3.
    page = static_cast<std::int16_t>(key.character - 48);
    if (key.character == '0') break;
    if (key.character == platform::ascii::kEsc) {
      // The sound has to be started first, since QuitProgram does not return. The menu item is
      // therefore restored only when '0' ends the loop.
      flow.PlaySoundEffect(sound::effect::kGoodbye);
      flow.QuitProgram();
    }
  }
  flow.RestoreMenuItem();
}

}  // namespace wtp1::engine
