/*
 * Checks how "param.ini" is turned into LcdSettings and back, and what the user is told when that
 * fails. The first lines are read by position and the ones after the fourteenth by key, so the
 * tests cover the two halves separately. ParseSettings and SettingsFileText work on plain text,
 * while SettingsStore adds the file and the prompts, both of them fakes held by Fixture. Most
 * tests put a file in the fake, load it, and compare the fields, the saved bytes or the recorded
 * messages.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"

namespace pixelune {
namespace {

using testing::FakeFileSystem;
using testing::FakePrompts;

// The fourteen positional lines, then the keyed settings.
const std::string kFourteen =
    "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
    "refresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n";
// The exact text of a save in which each keyed setting has its default: all keys are written, in
// this order. A new key has to be added here and to every savedAfter in the table below. It is
// built from kFourteen, which must therefore stay defined above it.
const std::string kSaved =
    kFourteen +
    "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
    "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/dev/"
    "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
    "controleur=0\r\noled_hauteur=64\r\n"
    "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n";

struct Fixture {
  FakeFileSystem fs;
  FakePrompts prompts;
  // Built on fs and prompts, so it must stay below them. Members are initialised in the order of
  // their declaration.
  SettingsStore store{fs, prompts};
  // Worked out once, when the fixture is made. A test that changed fs.exeDir afterwards would have
  // to set this again.
  std::string path = fs.exeDir + "param.ini";
};

TEST(Settings, RoundTripsByteForByte) {
  Fixture f;
  f.fs.files[f.path] = kSaved;
  LcdSettings s;
  ASSERT_TRUE(f.store.LoadSettings(s));
  EXPECT_EQ(s.TypeLCD, 3);
  EXPECT_EQ(s.COM, 888);
  s.barFill = "#";  // what the main window's load sets
  s.barEmpty = " ";
  // The two bar strings become the thirteenth and fourteenth lines, so they must match the "#" and
  // the blank of kFourteen for the bytes to agree.
  ASSERT_TRUE(f.store.SaveSettings(s));
  EXPECT_EQ(f.fs.files[f.path], kSaved);
}

// Gives the shortest file that loads: the header and ten settings, without the last three
// positional lines. The index counts from the header, so 1 is TypeLCD, 2 is COM and 10 is
// rep_seti. A negative index changes nothing, and one above 10 would write outside the vector.
std::string WithLine(int index, const std::string& line) {
  auto lines = std::vector<std::string>{"[parametres]", "TypeLCD=1",   "COM=1",        "C=16",
                                        "L=2",          "contrast=10", "backlight=10", "refresh=10",
                                        "scrolling=10", "rep_winamp=", "rep_seti="};
  if (index >= 0) lines[index] = line;
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

// Settings added after the fourteen lines: read by key, a missing key takes its default, and
// a line this version does not know comes back at the next save.
TEST(Settings, KeyedLinesAfterTheFourteen) {
  struct Case {
    const char* name;
    // Appended directly after the fourteenth line, so each line here needs its own CR LF.
    std::string after;  // the lines after the fourteen
    std::int16_t winampOption;
    // The known keys come first in their fixed order, then the lines that were not recognised, in
    // the order they were read. With "autre_cle=1", "winamp_option=1" and "futur=a=b", the middle
    // one moves up among the known keys and the other two end the file. A second "winamp_option"
    // is dropped, while "Winamp_Option" counts as unknown and is kept.
    std::string savedAfter;
  } cases[] = {
      {"a file of an earlier version", "", 0,
       "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"the key", "winamp_option=2\r\n", 2,
       "winamp_option=2\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"blanks around the number", "winamp_option= 1 \r\n", 1,
       "winamp_option=1\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"unknown keys kept in their order, before or after",
       "autre_cle=1\r\nwinamp_option=1\r\nfutur=a=b\r\n", 1,
       "winamp_option=1\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses="
       "0\r\noled_controleur=0\r\noled_hauteur=64\r\noled_rotation=0\r\ninterface_reseau=\r\npage_"
       "au_revoir=\r\nretro_eteint_arret=0\r\nautre_cle=1\r\nfutur=a="
       "b\r\n"},
      {"a line without a key is kept too", "texte libre\r\n", 0,
       "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses="
       "0\r\noled_controleur=0\r\noled_hauteur=64\r\noled_rotation=0\r\ninterface_reseau=\r\npage_"
       "au_revoir=\r\nretro_eteint_arret=0\r\ntexte libre\r\n"},
      {"out of range keeps the default", "winamp_option=3\r\n", 0,
       "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"not a number keeps the default", "winamp_option=deux\r\n", 0,
       "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"the first of two wins", "winamp_option=2\r\nwinamp_option=1\r\n", 2,
       "winamp_option=2\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"the key's case counts", "Winamp_Option=2\r\n", 0,
       "winamp_option=0\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses="
       "0\r\noled_controleur=0\r\noled_hauteur=64\r\noled_rotation=0\r\ninterface_reseau=\r\npage_"
       "au_revoir=\r\nretro_eteint_arret=0\r\nWinamp_Option=2\r\n"},
      {"a text key", "mbm_uid_pont=alice\r\n", 0,
       "winamp_option=0\r\nmbm_uid_pont=alice\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_"
       "port=13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_"
       "bus=/dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
      {"empty lines are dropped", "\r\nwinamp_option=1\r\n\r\n", 1,
       "winamp_option=1\r\nmbm_uid_pont=\r\njeu_caracteres=0\r\nlcdproc_serveur=0\r\nlcdproc_port="
       "13666\r\nlcdproc_adresse=127.0.0.1\r\nlcdd_hote=127.0.0.1\r\nlcdd_port=13666\r\ni2c_bus=/"
       "dev/"
       "i2c-1\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\nbarres_lisses=0\r\noled_"
       "controleur=0\r\noled_hauteur=64\r\n"
       "oled_rotation=0\r\ninterface_reseau=\r\npage_au_revoir=\r\nretro_eteint_arret=0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.fs.files[f.path] = kFourteen + c.after;
    LcdSettings s;
    ASSERT_TRUE(f.store.LoadSettings(s));
    // A rejected value must leave the default 0 here, and the comparison of the saved bytes shows
    // that the default also replaces it in the file.
    EXPECT_EQ(s.winamp_option, c.winampOption);
    s.barFill = "#";
    s.barEmpty = " ";
    ASSERT_TRUE(f.store.SaveSettings(s));
    EXPECT_EQ(f.fs.files[f.path], kFourteen + c.savedAfter);
  }
  // The port takes the whole 16-bit unsigned range, which an int16 field could not.
  struct PortCase {
    const char* line;
    // 65535 and 1 are the limits, and a value outside them is replaced by 13666, not moved to the
    // nearest limit. Blanks around the number are accepted, but "13667x" is refused as a whole and
    // not read up to the letter.
    std::int32_t port;
  } ports[] = {{"lcdproc_port=65535", 65535}, {"lcdproc_port= 2000 ", 2000},
               {"lcdproc_port=65536", 13666}, {"lcdproc_port=0", 13666},
               {"lcdproc_port=-1", 13666},    {"lcdproc_port=13667x", 13666}};
  for (const auto& p : ports) {
    SCOPED_TRACE(p.line);
    const auto read = ParseSettings(kFourteen + p.line + "\r\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lcdproc_port, p.port);
    // The closing CR LF makes sure that the whole number was written, not just a longer one that
    // starts with it.
    EXPECT_NE(SettingsFileText(*read).find("lcdproc_port=" + std::to_string(p.port) + "\r\n"),
              std::string::npos);
  }
  // The keyed lines are read after the fourteenth line only: a short file has none.
  const auto shortFile = ParseSettings(WithLine(-1, "") + "winamp_option=2\r\n");
  ASSERT_TRUE(shortFile);
  // WithLine gives eleven lines, so the added one is the twelfth. That is still a positional line,
  // and its key is not looked at.
  EXPECT_EQ(shortFile->winamp_option, 0);
}

TEST(Settings, I2cModuleKeys) {
  struct Case {
    const char* name;
    std::string after;
    std::string bus;
    // Decimal in the file: 39 is 0x27 and 63 is 0x3F. The last two settings accept only 0 and 1
    // among the values tried here, so 2 and -1 bring back 0.
    std::int16_t address, wiring, inverted;
  } cases[] = {
      {"defaults: the Pi's bus, 0x27, the common wiring", "", "/dev/i2c-1", 39, 0, 0},
      {"all four, any order",
       "i2c_retro_inverse=1\r\ni2c_cablage=1\r\ni2c_adresse=63\r\n"
       "i2c_bus=/home/alice/i2c virtuel\r\n",
       "/home/alice/i2c virtuel", 63, 1, 1},
      {"out of range keeps the defaults",
       "i2c_adresse=128\r\ni2c_cablage=2\r\ni2c_retro_inverse=-1\r\n", "/dev/i2c-1", 39, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = ParseSettings(kFourteen + c.after);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->i2c_bus, c.bus);
    EXPECT_EQ(s->i2c_adresse, c.address);
    EXPECT_EQ(s->i2c_cablage, c.wiring);
    EXPECT_EQ(s->i2c_retro_inverse, c.inverted);
    // A known key with a bad value is still a known key. Were it kept among the other lines, the
    // next save would write the key twice.
    EXPECT_TRUE(s->otherLines.empty());
    // Writing and reading again must change nothing, including the blank inside the bus path.
    EXPECT_EQ(ParseSettings(SettingsFileText(*s)), s);
  }
  // The I2C module is the fourth type.
  EXPECT_TRUE(ParseSettings(WithLine(1, "TypeLCD=4") + " \r\n#\r\n \r\n"));
}

TEST(Settings, AnImpossibleNumberIsToldOnceNamingItsKeyAndTheDefaultTaken) {
  const struct Case {
    std::string line;
    // Most rows hold only the part that names the key and the refused value; two hold the full
    // sentence with the range and the default. The accents and quotation marks are single bytes,
    // and a literal is split where a following digit or letter from a to f would be taken into the
    // escape.
    const char* told;  // nullptr: nothing to say
  } cases[] = {
      {"lcdproc_port=13667", nullptr},
      {"lcdproc_port=0",
       "param.ini : lcdproc_port=\xAB"
       "0\xBB n'est pas une valeur possible (de 1 "
       "\xE0 65535) ; 13666 est pris \xE0 la place."},
      {"lcdproc_port=70000",
       "lcdproc_port=\xAB"
       "70000\xBB"},
      {"lcdproc_port=-1", "lcdproc_port=\xAB-1\xBB"},
      {"lcdproc_port=abc",
       "lcdproc_port=\xAB"
       "abc\xBB"},
      {"i2c_adresse=39", nullptr},
      {"i2c_adresse=200",
       "param.ini : i2c_adresse=\xAB"
       "200\xBB n'est pas une valeur possible (de "
       "3 \xE0 119) ; 39 est pris \xE0 la place."},
      {"i2c_adresse=0",
       "i2c_adresse=\xAB"
       "0\xBB"},
      {"i2c_adresse=120",
       "i2c_adresse=\xAB"
       "120\xBB"},
      // A huge value is quoted in part.
      {"i2c_adresse=" + std::string(900'000, '9'),
       "i2c_adresse=\xAB"
       "9999999999999999999999999999999999999999999999999999999999999999\x85\xBB "},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters so that the row with 900,000 digits does not flood the trace.
    SCOPED_TRACE(c.line.substr(0, 40));
    Fixture f;
    f.fs.files[f.path] = kFourteen + c.line + "\r\n";
    LcdSettings s;
    // The load still succeeds: a bad keyed number costs only that setting, unlike a bad number
    // among the first lines, which fails the whole file.
    ASSERT_TRUE(f.store.LoadSettings(s));
    if (!c.told) {
      EXPECT_TRUE(f.prompts.notices.empty());
      continue;
    }
    // Exactly one, although the file goes through both reading and checking.
    ASSERT_EQ(f.prompts.notices.size(), 1u);
    EXPECT_NE(f.prompts.notices[0].find(c.told), std::string::npos) << f.prompts.notices[0];
    // Keeps the notice readable whatever the file holds, since the refused value is quoted in it.
    EXPECT_LT(f.prompts.notices[0].size(), 200u);
    // Notices and messages are recorded separately. A message is for a load that failed, and this
    // one did not.
    EXPECT_TRUE(f.prompts.messages.empty());
  }
}

TEST(Settings, TheModulesCharacterSet) {
  const struct Case {
    std::string after;
    std::int16_t charset;
  } cases[] = {
      {"", 0},  // files of earlier versions: bytes as they are
      {"jeu_caracteres=1\r\n", 1},
      {"jeu_caracteres=2\r\n", 2},
      {"jeu_caracteres=3\r\n", 0},
      {"jeu_caracteres=-1\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    Fixture f;
    f.fs.files[f.path] = kFourteen + c.after;
    LcdSettings s;
    ASSERT_TRUE(f.store.LoadSettings(s));
    EXPECT_EQ(s.jeu_caracteres, c.charset);
    ASSERT_TRUE(f.store.SaveSettings(s));
    // The CR LF in front pins the key to the start of a line. For the refused values 3 and -1 the
    // file must now hold 0.
    EXPECT_NE(f.fs.files[f.path].find("\r\njeu_caracteres=" + std::to_string(c.charset) + "\r\n"),
              std::string::npos);
  }
}

TEST(Settings, BargraphLinesCannotPushTheKeyedLinesOutOfPlace) {
  // Written as they are, these line breaks would add lines among the fourteen and move
  // "winamp_option" away from where the keyed lines start.
  LcdSettings s{.TypeLCD = 1, .COM = 1, .C = 16, .L = 2, .barFill = "a\r\nb", .barEmpty = "\n"};
  s.winamp_option = 2;
  const auto back = ParseSettings(SettingsFileText(s));
  ASSERT_TRUE(back);
  // 2 is not the default, so it can only come from the keyed line having been found in its place.
  EXPECT_EQ(back->winamp_option, 2);
  EXPECT_TRUE(back->otherLines.empty());
}

TEST(Settings, WizardFileHasEmptyBargraphLines) {
  LcdSettings s{.TypeLCD = 1,
                .COM = 2,
                .C = 16,
                .L = 2,
                .contrast = 10,
                .backlight = 10,
                .refresh = 10,
                .scrolling = 10};
  const std::string text = SettingsFileText(s);
  // After rep_seti come the line holding a single blank, then two empty lines for the bar strings
  // that were never set, and only then the first key. The empty lines must be written, because the
  // keyed part is found by counting.
  EXPECT_NE(text.find("rep_seti=\r\n \r\n\r\n\r\nwinamp_option=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("TypeLCD=1\r\nCOM=2\r\nC=16\r\nL=2\r\n"), std::string::npos);
}

TEST(Settings, FoldersSwapBlanksAndPercent) {
  LcdSettings s{.TypeLCD = 1,
                .COM = 1,
                .C = 16,
                .L = 2,
                .contrast = 1,
                .backlight = 2,
                .refresh = 3,
                .scrolling = 4,
                .rep_winamp = "/home/a b/winamp/",
                .rep_seti = "/srv/100%/"};
  const std::string text = SettingsFileText(s);
  // A blank in a folder is stored as "%" and turned back when the file is read.
  EXPECT_NE(text.find("rep_winamp=/home/a%b/winamp/\r\n"), std::string::npos);
  const auto back = ParseSettings(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rep_winamp, "/home/a b/winamp/");
  EXPECT_EQ(back->rep_seti, "/srv/100 /");  // a "%" comes back as a blank
}

TEST(Settings, LoadRules) {
  // The first lines are read by place, and their keys are not compared: the value starts after as
  // many characters as the expected key has. So "XYZ=2" in the place of "COM=" still gives 2,
  // while "Type" is too short to hold a value and fails the load.
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    // Compared only when the load succeeds; the 0 in the failing rows is a filler.
    std::int16_t com;
  } cases[] = {
      {"blanks around the number", WithLine(2, "COM= 2 "), true, 2},
      {"edited key of the same length", WithLine(2, "XYZ=2"), true, 2},
      {"nothing after the equals sign", WithLine(2, "COM="), false, 0},
      {"letters for a number", WithLine(2, "COM=un"), false, 0},
      {"beyond 16 bits", WithLine(2, "COM=40000"), false, 0},
      {"line shorter than its key", WithLine(1, "Type"), false, 0},
      {"ten lines only", WithLine(-1, "").substr(0, WithLine(-1, "").rfind("rep_seti")), false, 0},
      {"last three lines missing is fine", WithLine(-1, ""), true, 1},
      {"LF line ends are read too",
       "[parametres]\nTypeLCD=1\nCOM=2\nC=16\nL=2\ncontrast=1\n"
       "backlight=1\nrefresh=1\nscrolling=1\nrep_winamp=\nrep_seti=\n",
       true, 2},
      {"unknown controller type", WithLine(1, "TypeLCD=7"), false, 0},
      {"columns the program cannot drive", WithLine(3, "C=0"), false, 0},
      {"more lines than the display has", WithLine(4, "L=9"), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.fs.files[f.path] = c.file;
    LcdSettings s;
    EXPECT_EQ(f.store.LoadSettings(s), c.ok);
    if (c.ok) {
      EXPECT_EQ(s.COM, c.com);
      EXPECT_TRUE(f.prompts.messages.empty());
    } else {
      // Every failing row ends in the same single message, whichever line was wrong.
      ASSERT_EQ(f.prompts.messages.size(), 1u);
      EXPECT_EQ(f.prompts.messages[0].title, "Erreur lecture param\xE8tres.");
      EXPECT_EQ(f.prompts.messages[0].text,
                "Le fichier de param\xE8tres comporte une erreur.\n\r"
                "Supprimer le afin que le logiciel le recr\xE9\xE9.");
      EXPECT_EQ(f.prompts.messages[0].icon, PromptIcon::Information);
    }
  }
}

TEST(Settings, OutOfRangeLevelsAreClamped) {
  // These levels are moved to the nearest limit and the file still loads, unlike a wrong type or
  // size, which is refused, and a keyed number, which goes back to its default.
  std::string file = WithLine(5, "contrast=20");
  // 10 is the length of "refresh=10", and 12 below that of "scrolling=10". If WithLine changed and
  // the text was not found, replace would throw instead of letting the test pass unnoticed.
  file = file.replace(file.find("refresh=10"), 10, "refresh=0");
  file = file.replace(file.find("scrolling=10"), 12, "scrolling=5000");
  const auto s = ParseSettings(file);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->contrast, 15);
  EXPECT_EQ(s->refresh, 1);
  EXPECT_EQ(s->scrolling, 1000);
}

// A file that cannot be read is said so, with the reason: only a garbled one is to be deleted.
TEST(Settings, LoadFailuresSayWhatIsWrong) {
  const std::string garbled =
      "Le fichier de param\xE8tres comporte une erreur.\n\rSupprimer le afin que le logiciel le "
      "recr\xE9\xE9.";
  const struct {
    const char* what;
    // No value means that the file is not created at all, which is different from an empty file.
    std::optional<std::string> bytes;
    bool unreadable;
    // The first text spells out the path, so it depends on the folder the fake file system starts
    // with.
    std::string text;
  } cases[] = {
      {"a valid file the user may not read", kSaved, true,
       "Impossible de lire le fichier de param\xE8tres /opt/pixelune/param.ini : permission "
       "refus\xE9"
       "e.\n\rCorrigez ses droits ou son emplacement, puis relancez Pixelune."},
      {"a garbled file", "[parametres]\r\nTypeLCD=x\r\n", false, garbled},
      {"no file, and no reason told", std::nullopt, false, garbled},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.bytes) f.fs.files[f.path] = *c.bytes;
    // The content is valid in that row, so the message can only come from the failed read. It must
    // not advise deleting a good file.
    if (c.unreadable) f.fs.unreadable.insert(f.path);
    LcdSettings s;
    EXPECT_FALSE(f.store.LoadSettings(s)) << c.what;
    ASSERT_EQ(f.prompts.messages.size(), 1u) << c.what;
    EXPECT_EQ(f.prompts.messages[0].title, "Erreur lecture param\xE8tres.") << c.what;
    EXPECT_EQ(f.prompts.messages[0].text, c.text) << c.what;
  }
}

TEST(Settings, StartupNeedsTheExactName) {
  Fixture f;
  EXPECT_FALSE(f.store.SettingsFilePresent());
  f.fs.files[f.fs.exeDir + "Param.ini"] = kSaved;
  // The name differs only in the case of its first letter, and that is enough for it not to count.
  EXPECT_FALSE(f.store.SettingsFilePresent());
  f.fs.files[f.path] = kSaved;
  EXPECT_TRUE(f.store.SettingsFilePresent());
}

TEST(Settings, SaveFailureIsToldAndKeepsTheOldFile) {
  Fixture f;
  f.fs.files[f.path] = kSaved;
  // Maps a path to the reason its write fails with. The reason must reach the user's message word
  // for word, as checked below.
  f.fs.failWrites[f.path] = "Syst\xE8me de fichiers en lecture seule";  // as the platform words it
  LcdSettings s{.TypeLCD = 1, .COM = 1, .C = 16, .L = 2};
  EXPECT_FALSE(f.store.SaveSettings(s));
  EXPECT_FALSE(f.store.SaveSettings(s));
  ASSERT_EQ(f.prompts.messages.size(), 2u);  // every asked-for save that fails is told
  // A failed save is marked critical, while a failed load is shown as information.
  EXPECT_EQ(f.prompts.messages[0].icon, PromptIcon::Critical);
  EXPECT_NE(f.prompts.messages[0].text.find(f.path), std::string::npos);
  EXPECT_NE(f.prompts.messages[0].text.find("Syst\xE8me de fichiers"), std::string::npos);
  // The old content must survive a failed save whole, so the file may not be emptied before the
  // new text is written.
  EXPECT_EQ(f.fs.files[f.path], kSaved);
}

TEST(Settings, KeystrokeSavesAreToldOnceUntilASaveWorks) {
  Fixture f;
  f.fs.failWrites[f.path] = "No space left on device";
  LcdSettings s{.TypeLCD = 1, .COM = 1, .C = 16, .L = 2};
  // Each call still returns false. Only the repeated message is held back, so the caller can
  // always tell that nothing was saved.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.store.SaveSettings(s, /*quietRepeat=*/true));
  EXPECT_EQ(f.prompts.messages.size(), 1u);
  f.fs.failWrites.clear();
  // A save that works ends the silence, so the next failure counts as a new one.
  EXPECT_TRUE(f.store.SaveSettings(s, true));
  f.fs.failWrites[f.path] = "No space left on device";
  EXPECT_FALSE(f.store.SaveSettings(s, true));
  EXPECT_EQ(f.prompts.messages.size(), 2u);  // told again after a save had worked
}

TEST(Settings, PortList) {
  Fixture f;
  EXPECT_TRUE(f.store.LoadPortList().empty());
  f.fs.files[f.fs.exeDir + "_port.ini"] = "888\r\n\r\n632\r\n";
  // An empty line in the middle is kept as an empty entry, so the positions of the others do not
  // shift, but the final CR LF does not start a new one.
  EXPECT_EQ(f.store.LoadPortList(), (std::vector<std::string>{"888", "", "632"}));
  f.fs.files[f.fs.exeDir + "_port.ini"] = "";
  // An empty file gives no entries at all, not a single empty one.
  EXPECT_TRUE(f.store.LoadPortList().empty());
}

}  // namespace
}  // namespace pixelune
