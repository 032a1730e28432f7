/*
 * Shows the built-in help and lets the player leaf through it. pageText joins the lines of a page
 * into one byte string with control bytes between them, and ShowHelpPage walks that string, moving
 * down and changing font and colour as the control bytes say. BrowseHelp runs the key loop around
 * this and leaves pictures, sounds and the menu to the HelpFlow it is given. Page numbers start at
 * 1, and only valid ones are drawn.
 */
#include "engine/help_pages.hpp"

#include <array>
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/scancodes.hpp"
#include "sound/sound_effects.hpp"

namespace wtp1::engine {

namespace {

constexpr std::uint8_t kNextLine = 1;  // the next line 15 rows lower
constexpr std::uint8_t kNextBody = 2;  // 26 rows lower, and the body colour from here on
// The three control bytes are the lowest codes in use, so ShowHelpPage can take anything above
// this one as a character.
constexpr std::uint8_t kPageEnd = 3;
constexpr std::uint8_t kHeadingColour = 252;
constexpr std::uint8_t kBodyColour = 244;

// Each page: its heading, then its body lines; an empty string stands for the larger gap.
const std::array<std::vector<const char*>, kHelpPages> kPageLines = {{
    {"Den Infotext zum Programm", "", "können Sie mit den Bild/Pfeiltasten",
     "durchblättern, oder Sie geben die", "Seitenzahl von 1-7 direkt ein.",
     "Mit '0' kommen Sie wieder zur Ani-", "mationsauswahl zurück.", "",
     "Mit ESC können Sie jederzeit W T P", "beenden."},
    {"Die Animationsauswahl bietet u.a.", "", "die Wahl zwischen Vorschau, Puzzle",
     "und die Suche nach weiteren, neuen", "Animationen. Im automatisch einge-",
     "stellten Verzeichnis blättern Sie", "mit den Bild/Pfeiltasten auf und ab.",
     "Geben Sie die Nummer der gewünschten", "Animation ein. Eine '0' wählt eine",
     "Animation per Zufall aus. Mit ENTER", "gelangen Sie dann ins Vormenu."},
    {"Durch das Vorschau-Menu", "", "scrollen Sie mit vertikaler Maus-",
     "bewegung oder mit den Bild/Pfeil-", "tasten.", "", "Wenn Ihnen die angewählte Animation",
     "zum Puzzeln gut gefällt, drücken Sie", "beim Menupunkt Einstellung ENTER oder",
     "die linke Maustaste."},
    {"Im Puzzle-Menu erreichen Sie die", "", "Menupunkte mit den Bild/Pfeiltasten",
     "oder mit vertikaler Mausbewegung.", "Die Wahl der Anzahl der Puzzleteile",
     "nehmen Sie mittels Mehrfachklick", "auf ENTER/linke Maustaste vor.",
     "Ansonsten reicht ein einfaches An-", "klicken oder ENTER."},
    {"Es gibt zwei Spielvarianten:", "", "Bei der Variante A wählen Sie ein Feld",
     "und tauschen es mit einem anderen. Die", "Variante B erlaubt nur den Tausch mit",
     "angrenzenden Feldern. Die Auswahl er-", "folgt mit ENTER/Mausklick. Den Cursor",
     "bewegen Sie mit den Pfeiltasten oder", "der Maus. Eine Fehlwahl wird durch die",
     "erneute Auswahl des eingerahmten", "Feldes rückgängig gemacht."},
    {"Nützliche Tasten beim Puzzeln sind", "", "[Shift+P] für Pause, [Shift+H] für",
     "eine Zahlenhilfe und [F1] für eine", "Puzzle-Hilfe. Die Leertaste deakti-",
     "viert die Pause bzw. Zahlenhilfe.", "Aber nach 99 Minuten ist sowieso",
     "alles aus. Schaffen Sie es bis dahin", "allein, so könnten Sie mit ENTER/",
     "Mausklick in die Plazierung kommen."},
    {"Die Auswertung erfolgt unabhängig", "", "von der Anzahl an Puzzleteilen",
     "und der gewählten Spielvariante.", "Die Besten schreiben sich in die",
     "Hitliste ein. Mit ENTER erscheint", "wieder die Animationsauswahl.", "",
     "Viel Spaß beim Puzzeln wünscht", "Ihnen Tobel Varnik!"},
}};

// The page as the engine stores it: code page 437 lines joined by the control bytes.
std::vector<std::uint8_t> pageText(int page) {
  // An empty line adds no byte of its own; it only turns the next separator into the larger gap.
  // Page 1 thus begins with its heading, the byte 2, the first body line, the byte 1 and the
  // second body line.
  std::vector<std::uint8_t> text;
  const auto& lines = kPageLines[static_cast<std::size_t>(page - 1)];
  bool gap = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (*lines[i] == '\0') {
      gap = true;
      continue;
    }
    // Separators go before a line, never before the heading, so the text always starts with a
    // character.
    if (!text.empty()) text.push_back(gap ? kNextBody : kNextLine);
    gap = false;
    // The source lines are UTF-8, where an umlaut takes two bytes. After conversion each character
    // is one byte and so one glyph.
    for (const char c : platform::cp437FromUtf8(lines[i]))
      text.push_back(static_cast<std::uint8_t>(c));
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
  const int number = page & 0xFF;
  // Also guards pageText, which uses the number as an index without a check of its own.
  if (number < 1 || number > kHelpPages) return;
  text::DrawContext& draw = engine.draw;
  setColours(draw, kHeadingColour);
  draw.fontSelector = 1;
  const std::vector<std::uint8_t> text = pageText(number);
  // Headings stand at row 5. The fullest pages have nine body lines, the last at 5 + 26 + 8 * 15 =
  // 151, which keeps clear of the footer at row 179.
  int y = 5;
  std::size_t i = 0;
  while (i < text.size()) {
    // A line begins at x 8 and takes 8 pixels per character, so 39 characters reach the right edge
    // of a 320-pixel row.
    int x = 8;
    // This needs a character after every separator; two control bytes in a row would put the
    // second on the screen as a glyph. The offset is used without drawPageOffset, unlike in the
    // puzzle frames.
    engine.text.DrawGlyph(text[i++], text::byteOffset(x, y));  // drawn without looking at it
    while (i < text.size() && text[i] > kPageEnd) {
      x += 8;
      engine.text.DrawGlyph(text[i++], text::byteOffset(x, y));
    }
    if (i >= text.size() || text[i] == kPageEnd) break;
    if (text[i] == kNextBody) {
      y += 26;
      // Font and colour stay changed from here on, so a later larger gap on the same page alters
      // only the spacing.
      draw.fontSelector = 9;
      setColours(draw, kBodyColour);
    } else {
      y += 15;
    }
    ++i;
  }
  // The footer takes the heading's colour again but keeps the font of the body.
  setColours(draw, kHeadingColour);
  const std::string footer =
      "Seite " + std::to_string(number) + " von " + std::to_string(kHelpPages);
  for (std::size_t c = 0; c < footer.size(); ++c) {
    engine.text.DrawGlyph(static_cast<std::uint8_t>(footer[c]),
                          text::byteOffset(8 + 8 * static_cast<int>(c), 179));
  }
}

void BrowseHelp(EngineContext& engine, HelpFlow& flow) {
  flow.HighlightHelpItem();
  std::int16_t page = 1;
  while (true) {
    // A number outside 1 to 7, such as 9, draws nothing and leaves the last page standing until
    // another key comes.
    if (page >= 1 && page <= kHelpPages) {
      // The picture comes before the text, so that the page is written on top of it.
      flow.LoadPicture(1, "wasser.bmp");
      ShowHelpPage(engine, page);
      flow.WaitKeysReleased();
    }
    const platform::KeyEntry key = engine.pc.keyboard.readKey();
    // Sounds for every key read, also for those that change nothing.
    flow.PlaySoundEffect(sound::effect::kPlop);
    // Keys without a character are told apart by scan code. Up from page 1 goes to the last page
    // and down from the last to page 1; other such keys keep the number.
    if (key.character == 0) {
      using namespace platform::scan;
      if (key.scanCode == kUp || key.scanCode == kPgUp) page = page == 1 ? kHelpPages : page - 1;
      if (key.scanCode == kDown || key.scanCode == kPgDn) page = page == kHelpPages ? 1 : page + 1;
      continue;
    }
    // 48 is the code of '0', so '3' gives page 3, while most other characters give numbers outside
    // the range.
    page = static_cast<std::int16_t>(key.character - 48);
    // The one way out of the loop to RestoreMenuItem, which pairs with HighlightHelpItem at the
    // start.
    if (key.character == '0') break;
    if (key.character == platform::ascii::kEsc) {
      flow.PlaySoundEffect(sound::effect::kGoodbye);
      flow.QuitProgram();
    }
  }
  flow.RestoreMenuItem();
}

}  // namespace wtp1::engine
