// The LCDd client over a scripted connection: what it says, in what order, and how it lives
// through a server that refuses, stays silent, talks garbage or goes away.
#include "output/lcdd_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fakes.h"
#include "helpers/display_frame.h"
#include "helpers/waits.h"
#include "lcdproc/server.h"
#include "output/big_digits.h"
#include "output/hd44780_charset.h"
#include "output/line_writer.h"

namespace pixelune {
namespace {

using namespace testing;
// The fake clock counts nanoseconds, as the display's own Ns constants do, so a step of 100 * kMs
// is a tenth of a second.
constexpr std::int64_t kMs = 1'000'000;
// The same size as the Rig's default settings, so a rig greeted with it gets no notice about cut
// or padded lines.
constexpr char kConnect20x4[] =
    "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n";

// One display client with its settings and fakes. The client is declared last because it is built
// from the members above it: they exist before it and outlive it. Tests change settings, the clock
// and the socket after construction, and the client acts on the new values.
struct Rig {
  explicit Rig(LcdSettings s = {.TypeLCD = kLcdd, .C = 20, .L = 4, .backlight = 8})
      : settings(std::move(s)) {}
  LcdSettings settings;
  FakeTcpSocket socket;
  FakePrompts prompts;
  FakeClock clock;
  LcddDisplay lcdd{socket, settings, prompts, clock};

  // Opens and answers the greeting; what was sent so far is cleared.
  void Ready(const std::string& connect = kConnect20x4) {
    // Open connects and sends hello, so the greeting is put in the socket only afterwards, as the
    // answer to it; Pump then reads it and sends the set-up commands.
    lcdd.Open(DisplayDriver::OpenKind::kStart);
    socket.incoming = connect;
    lcdd.Pump();
  }
  // Answers every command sent since the last call with "success".
  void AnswerAll() {
    // One answer goes in for each newline sent, so a command still cut short by writeRoom gets
    // none yet. Right after Ready the count takes in hello as well as the set-up.
    for (char c : socket.sent)
      if (c == '\n') socket.incoming += "success\n";
    // Cleared before Pump, so whatever the client sends in reaction to the answers is still there
    // for the next check.
    socket.sent.clear();
    lcdd.Pump();
  }
  // Splits what was sent into commands without their newlines. A tail with no newline yet is left
  // out, and nothing is cleared, so calling it twice gives the same list.
  std::vector<std::string> SentLines() const {
    std::vector<std::string> out;
    std::string line;
    for (char c : socket.sent) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    return out;
  }
};

TEST(LcddDisplay, GreetsThenSetsUpOneScreenAndSendsOnlyChangedLines) {
  Rig r;
  r.lcdd.Open(DisplayDriver::OpenKind::kStart);
  ASSERT_EQ(r.socket.connects.size(), 1u);
  EXPECT_EQ(r.socket.connects[0], std::make_pair(std::string("127.0.0.1"), std::uint16_t{13666}));
  EXPECT_EQ(r.socket.sent, "hello\n");
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kGreeting);
  // A frame before the answer is kept for later.
  r.lcdd.WriteFrame(Frame({"un", "deux", "trois", "quatre"}));
  // Drops hello, so that the list compared below starts with the first command the greeting sets
  // off.
  r.socket.sent.clear();
  r.socket.incoming = kConnect20x4;
  r.lcdd.Pump();
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
  const std::vector<std::string> expected = {
      "client_set -name \"Pixelune\"",
      "screen_add pixelune",
      "screen_set pixelune -name \"Pixelune\" -priority foreground -heartbeat off",
      "widget_add pixelune l1 string",
      "widget_add pixelune l2 string",
      "widget_add pixelune l3 string",
      "widget_add pixelune l4 string",
      "widget_set pixelune l1 1 1 \"un                  \"",
      "widget_set pixelune l2 1 2 \"deux                \"",
      "widget_set pixelune l3 1 3 \"trois               \"",
      "widget_set pixelune l4 1 4 \"quatre              \"",
      "backlight on",
  };
  EXPECT_EQ(r.SentLines(), expected);
  EXPECT_TRUE(r.prompts.notices.empty());

  r.AnswerAll();
  r.lcdd.WriteFrame(Frame({"un", "DEUX", "trois", "quatre"}));
  EXPECT_EQ(r.SentLines(),
            std::vector<std::string>{"widget_set pixelune l2 1 2 \"DEUX                \""});
  r.AnswerAll();
  r.lcdd.WriteFrame(Frame({"un", "DEUX", "trois", "quatre"}));
  EXPECT_EQ(r.socket.sent, "");
  // A line the tick did not write keeps what it showed.
  DisplayFrame partial = Frame({"un", "x", "trois", "quatre"});
  partial.written[1] = false;
  r.lcdd.WriteFrame(partial);
  EXPECT_EQ(r.socket.sent, "");
  // Only the change between zero and non-zero matters to LCDd: the setting 8 gave "on" during the
  // set-up, 0 gives "off", 3 gives "on" again and 12 sends nothing.
  r.lcdd.SetBacklight(0);
  EXPECT_EQ(r.SentLines(), std::vector<std::string>{"backlight off"});
  r.AnswerAll();
  r.lcdd.SetBacklight(3);
  r.lcdd.SetBacklight(12);  // still on: nothing more
  EXPECT_EQ(r.SentLines(), std::vector<std::string>{"backlight on"});
  EXPECT_EQ(r.lcdd.Refused(), 0u);
}

TEST(LcddDisplay, ABusySocketHoldsFramesBackAndTheLatestGoesWhenItDrains) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  // Ten bytes are just the word widget_set, so the socket blocks in the middle of the first
  // command and the rest of the frame has to wait.
  r.socket.writeRoom = 10;
  r.lcdd.WriteFrame(Frame({"a", "b", "c", "d"}));
  EXPECT_EQ(r.socket.sent.size(), 10u);
  EXPECT_GT(r.lcdd.Pending(), 0u);
  EXPECT_TRUE(WaitsOf(r.lcdd).Writes());
  // Nothing is added while the last frame waits.
  const std::size_t pending = r.lcdd.Pending();
  // The new frame is remembered but not queued, so a slow server makes the client skip frames
  // rather than pile them up. The unchanged byte count shows it.
  r.lcdd.WriteFrame(Frame({"e", "f", "g", "h"}));
  EXPECT_EQ(r.lcdd.Pending(), pending);
  r.socket.writeRoom = SIZE_MAX;
  r.lcdd.Pump();  // the rest of the first frame, then the lines as they now are
  const std::vector<std::string> lines = r.SentLines();
  // Four commands belong to the frame that was cut and four to the latest one, so index 4 is the
  // first line of the second frame. The ten bytes sent earlier are still in the socket, which
  // makes the first command whole again.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4], "widget_set pixelune l1 1 1 \"e                   \"");
  EXPECT_EQ(r.lcdd.Pending(), 0u);
  EXPECT_FALSE(WaitsOf(r.lcdd).Writes());
}

TEST(LcddDisplay, ASmallerDisplayGetsCutLinesAndOneNotice) {
  Rig r({.TypeLCD = kLcdd, .C = 20, .L = 4});
  r.Ready("connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2 cellwid 5 cellhgt 8\n");
  r.AnswerAll();
  ASSERT_EQ(r.prompts.notices.size(), 1u);
  // The pieces of this literal end right after \xE9 where an "e" follows, since that letter is a
  // hex digit and would be taken into the escape.
  EXPECT_EQ(r.prompts.notices[0],
            "LCDd (127.0.0.1:13666) affiche 16 \xD7 2 caract\xE8res : les lignes de 20 \xD7 4 y "
            "sont coup\xE9"
            "es ou compl\xE9t\xE9"
            "es.");
  r.lcdd.WriteFrame(Frame({"12345678901234567890", "ab", "cd", "ef"}));
  const std::vector<std::string> expected = {"widget_set pixelune l1 1 1 \"1234567890123456\"",
                                             "widget_set pixelune l2 1 2 \"ab              \""};
  EXPECT_EQ(r.SentLines(), expected);
  // Reconnecting to the same display, or applying the same size, says nothing new.
  r.socket.peerClosed = true;
  r.lcdd.Pump();
  r.socket.peerClosed = false;
  // The client does not reconnect before this interval has passed. The two Pumps that follow give
  // it one call to connect again and another to read the greeting already waiting.
  r.clock.now += LcddDisplay::kRetryIntervalNs;
  r.socket.incoming = "connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2 cellwid 5 cellhgt 8\n";
  r.lcdd.Pump();
  r.lcdd.Pump();
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
  r.lcdd.Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(r.prompts.notices.size(), 1u);
  // A new size in Pixelune is told again.
  r.settings.C = 16;
  // 16 × 4 still differs from the display's 16 × 2, but it is not the pair of sizes already told,
  // so a second notice comes.
  r.lcdd.Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(r.prompts.notices.size(), 2u);
  r.settings.L = 2;
  // Pixelune and the display now agree on 16 × 2, so there is nothing to tell and the count stays
  // at 2.
  r.lcdd.Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(r.prompts.notices.size(), 2u);
}

TEST(LcddDisplay, TextCannotBreakOutOfItsCommand) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  r.lcdd.WriteFrame(Frame({std::string("a\"b\\c\rd\ne\0f\x01g", 13), "\x80\xE9", "", ""}));
  const std::vector<std::string> lines = r.SentLines();
  ASSERT_EQ(lines.size(), 2u);  // one command per line, whatever the line held
  // Quotes and backslashes are escaped and each control character becomes one space. The added
  // backslashes do not count as columns: 13 characters and 7 spaces make the 20 of the line.
  EXPECT_EQ(lines[0], "widget_set pixelune l1 1 1 \"a\\\"b\\\\c d e f g       \"");
  // Windows-1252 bytes go out as they are, as on the serial types.
  EXPECT_EQ(lines[1], "widget_set pixelune l2 1 2 \"\x80\xE9                  \"");
}

TEST(LcddDisplay, PlainAsciiGivesEveryCharacterOneItDrawsAndThePreviewAgrees) {
  const struct {
    const char* name;
    std::int16_t charset;
    // The line as Pixelune holds it, then the text expected between the quotes of the command:
    // padded to 20 columns and with its escapes. Each character is replaced by exactly one, so a
    // ligature becomes a single O and the columns after it do not shift.
    std::string line, sent;
  } cases[] = {
      {"as sent", 0,
       "M\xE9moire \xE0 45 \xB0"
       "C",
       "M\xE9moire \xE0 45 \xB0"
       "C     "},
      {"accents and degree", 1,
       "M\xE9moire \xE0 45 \xB0"
       "C",
       "Memoire a 45 oC     "},
      {"capitals, ligature, sharp s", 1, "\xC9t\xE9 \x8Cuvre \xDF\xC7", "Ete Ouvre sC        "},
      {"quotes, dashes, euro, micro", 1, "\x93\x80\x94 \x96 \xB5s \x85",
       "\\\"E\\\" - us .          "},
      {"nothing plain: a question mark", 1, "\xA4\xBC\x81x", "???x                "},
      {"A02 kept from an HD44780 is plain ASCII too", 2, "\xE9", "e                   "},
  };
  for (const auto& c : cases) {
    Rig r;
    // Set before Ready, so the client has this character set from its first connection and the
    // test needs no second Open.
    r.settings.jeu_caracteres = c.charset;
    r.Ready();
    r.AnswerAll();
    r.lcdd.WriteFrame(Frame({c.line, "", "", ""}));
    ASSERT_EQ(r.SentLines().size(), 1u) << c.name;
    EXPECT_EQ(r.SentLines()[0], "widget_set pixelune l1 1 1 \"" + c.sent + "\"") << c.name;
    // The preview shows what LCDd got, character for character.
    std::string shown = c.line;
    r.lcdd.ToShown(0, shown);
    std::string unquoted = c.sent;
    // Erasing the backslash puts the character it protected at the same index, and ++at steps over
    // that one. An escaped backslash would thus leave one backslash instead of vanishing.
    for (std::size_t at = 0; (at = unquoted.find('\\', at)) != std::string::npos; ++at)
      unquoted.erase(at, 1);
    EXPECT_EQ(shown, unquoted.substr(0, c.line.size())) << c.name;
  }
}

TEST(LcddDisplay, ChangingTheCharacterSetSendsTheLinesAgainAndShortLinesCoverTheOldCells) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  r.lcdd.WriteFrame(
      Frame({"45 \xB0"
             "C \xE9t\xE9",
             "", "", ""}));
  r.AnswerAll();
  r.settings.jeu_caracteres = 1;
  // The frame written next has the same text as the one before. It goes out again only because the
  // new character set changes what the display should receive.
  r.lcdd.Open(DisplayDriver::OpenKind::kSettings);
  r.lcdd.WriteFrame(
      Frame({"45 \xB0"
             "C \xE9t\xE9",
             "", "", ""}));
  const std::vector<std::string> lines = r.SentLines();
  // ASSERT rather than EXPECT, since the next check indexes the list and must not run on an empty
  // one.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "widget_set pixelune l1 1 1 \"45 oC ete           \"");
  r.AnswerAll();
  // The 9 characters shown before are longer than "ok", so 18 spaces have to follow it or the end
  // of the old text would stay on the display.
  r.lcdd.WriteFrame(Frame({"ok", "", "", ""}));
  EXPECT_EQ(r.SentLines(),
            std::vector<std::string>{"widget_set pixelune l1 1 1 \"ok                  \""});
}

TEST(LcddDisplay, EveryAnswerIsConsumedAndRefusalsCounted) {
  Rig r;
  r.Ready();
  // Five answers in one read: success with and without a carriage return, the listen and ignore
  // messages the server sends by itself, and one huh?. All are consumed, but only huh? counts as a
  // refusal.
  r.socket.incoming =
      "success\nlisten pixelune\nsuccess\r\nhuh? Invalid command\nignore pixelune\n";
  r.lcdd.Pump();
  EXPECT_EQ(r.socket.incoming, "");
  EXPECT_EQ(r.lcdd.Refused(), 1u);
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
}

TEST(LcddDisplay, AServerRefusingEverythingIsToldOnceWithItsFirstReasonCut) {
  Rig r;
  r.Ready();
  // Its 5,005 characters stay under the 8,192 bytes at which an answer ends the connection, so
  // this is read as a refusal and not as a fault. The notice quotes the first 64 and closes with
  // an ellipsis.
  const std::string reason = "huh? " + std::string(5000, 'z');
  for (int i = 0; i < 20; ++i) {
    // AnswerAll would answer success, so the refusals are written here. The first round covers the
    // whole set-up, which makes the long reason the first one seen; later rounds give a short one
    // that must not replace it.
    for (char c : r.socket.sent)
      if (c == '\n') r.socket.incoming += (i == 0 ? reason : "huh? Invalid command") + "\n";
    r.socket.sent.clear();
    r.clock.now += 100 * kMs;
    r.lcdd.WriteFrame(Frame({std::to_string(i), "", "", ""}));
  }
  // The loss and return of the connection does not tell it again.
  r.socket.peerClosed = true;
  r.lcdd.Pump();
  r.socket.peerClosed = false;
  // Runs up to 3 seconds in steps of 100 ms until the client is ready again. The greeting is
  // offered only while it is awaited, with a refusal right behind it to see whether the new
  // connection repeats the notice.
  for (int i = 0; i < 30 && r.lcdd.State() != LcddDisplay::Link::kReady; ++i) {
    r.clock.now += 100 * kMs;
    if (r.lcdd.State() == LcddDisplay::Link::kGreeting)
      r.socket.incoming = std::string(kConnect20x4) + "huh? Invalid command\n";
    r.lcdd.Pump();
  }
  EXPECT_GT(r.lcdd.Refused(), 20u);
  ASSERT_EQ(r.prompts.notices.size(), 1u);
  EXPECT_EQ(r.prompts.notices[0],
            "LCDd (127.0.0.1:13666) refuse les commandes de Pixelune : \xAB " +
                reason.substr(0, 64) + "\x85 \xBB ; l'afficheur peut ne rien montrer.");
}

// A fault, then the time that passes before the client looks again.
TEST(LcddDisplay, FaultsGiveOneMessageAndTheClientComesBack) {
  // The fault is applied to a fresh rig before Open, so it strikes the very first connection. The
  // reason is the part of the message that differs from case to case.
  struct Case {
    const char* name;
    std::function<void(Rig&)> fault;
    std::string reason;
  };
  // The two size cases sit one past each limit, 257 columns and 65 lines. The case that does
  // nothing still fails, because the socket connects by default and then stays silent.
  const Case cases[] = {
      {"refused at once", [](Rig& r) { r.socket.connectAnswer = IoResult::Failed({}); },
       "connexion refus\xE9"
       "e"},
      {"the connection never completes",
       [](Rig& r) {
         r.socket.connectAnswer = IoResult::WouldBlock();
         r.socket.finishAnswer = IoResult::WouldBlock();
       },
       "pas de r\xE9ponse \xE0 la connexion"},
      {"no answer to hello", [](Rig&) {}, "pas de r\xE9ponse \xE0 hello"},
      {"garbage for hello", [](Rig& r) { r.socket.incoming = "bonjour\n"; },
       "r\xE9ponse inattendue \xE0 hello"},
      {"a line without end", [](Rig& r) { r.socket.incoming = std::string(9000, 'x'); },
       "une r\xE9ponse d\xE9passe 8192 octets"},
      {"a greeting wider than any display",
       [](Rig& r) { r.socket.incoming = "connect LCDproc 0.5.9 protocol 0.3 lcd wid 257 hgt 4\n"; },
       "LCDd annonce 257 \xD7 4 caract\xE8res, hors des tailles d'un afficheur (1 \xE0 256 "
       "colonnes, 1 \xE0 64 lignes)"},
      {"a greeting taller than any display",
       [](Rig& r) { r.socket.incoming = "connect LCDproc 0.5.9 lcd wid 20 hgt 65\n"; },
       "LCDd annonce 20 \xD7 65 caract\xE8res, hors des tailles d'un afficheur (1 \xE0 256 "
       "colonnes, 1 \xE0 64 lignes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.fault(r);
    r.lcdd.Open(DisplayDriver::OpenKind::kStart);
    // These 4 seconds have to cover both kAnswerTimeoutNs and kRetryIntervalNs, or the silent
    // cases would not reach the second connection checked below. WriteFrame alone drives the
    // client here: it notices the fault, lets the deadline pass and tries again.
    for (int i = 0; i < 40; ++i) {
      r.lcdd.WriteFrame(Frame({"a", "b", "c", "d"}));
      r.clock.now += 100 * kMs;
    }
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_EQ(r.prompts.messages[0].title, "LCDd");
    EXPECT_EQ(r.prompts.messages[0].text,
              "Impossible de joindre LCDd (127.0.0.1:13666) : " + c.reason +
                  ".\n\rL'aper\xE7u continue sans l'afficheur.");
    EXPECT_GE(r.socket.connects.size(), 2u);  // tried again, silently
    // The server is back: the whole screen goes out.
    r.socket.connectAnswer = r.socket.finishAnswer = IoResult::Moved();
    // What the fault left unread would otherwise be taken ahead of the greeting on the next
    // connection.
    r.socket.incoming.clear();
    for (int i = 0; i < 30 && r.lcdd.State() != LcddDisplay::Link::kReady; ++i) {
      r.clock.now += 100 * kMs;
      r.lcdd.WriteFrame(Frame({"a", "b", "c", "d"}));
      if (r.lcdd.State() == LcddDisplay::Link::kGreeting) r.socket.incoming = kConnect20x4;
      r.lcdd.Pump();
    }
    ASSERT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
    EXPECT_EQ(r.prompts.messages.size(), 1u);
    const std::vector<std::string> sent = r.SentLines();
    ASSERT_EQ(sent.size(), 13u);  // hello, the set-up, four lines, the backlight
    EXPECT_EQ(sent[0], "hello");
    EXPECT_EQ(sent[8], "widget_set pixelune l1 1 1 \"a                   \"");
    // Back for good once the connection has held; a later loss has its own message.
    for (std::int64_t t = 0; t <= LcddDisplay::kSettledNs; t += 100 * kMs) {
      r.clock.now += 100 * kMs;
      r.AnswerAll();
    }
    EXPECT_EQ(r.prompts.notices,
              std::vector<std::string>{"LCDd (127.0.0.1:13666) r\xE9pond de nouveau."});
    // The return has been told, so this counts as a new loss and gets a second message, with the
    // reason for this one.
    r.socket.peerClosed = true;
    r.lcdd.Pump();
    ASSERT_EQ(r.prompts.messages.size(), 2u);
    EXPECT_NE(r.prompts.messages[1].text.find("LCDd a ferm\xE9 la connexion"), std::string::npos);
  }
}

// A server that greets and then fails, again and again, is one loss until a connection holds.
TEST(LcddDisplay, AServerThatFailsAfterEachGreetingIsToldOnceAndOnceWhenItHolds) {
  // What the server does right behind a good greeting: close the connection, or send 9,000 bytes
  // without a newline, past the 8,192 an answer may have. Either way the client gets through the
  // greeting and then loses the connection.
  const struct Case {
    const char* name;
    std::string afterGreeting;
    bool closes;
  } cases[] = {
      {"closes", "", true},
      {"sends an endless line", std::string(9000, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.lcdd.Open(DisplayDriver::OpenKind::kStart);
    int greetings = 0;
    for (int i = 0; i < 300; ++i) {  // 30 s
      r.clock.now += 100 * kMs;
      // The socket is opened up again once the loss has been noticed, so the next try connects and
      // gets as far as the greeting.
      if (r.lcdd.State() == LcddDisplay::Link::kLost) r.socket.peerClosed = false;
      if (r.lcdd.State() == LcddDisplay::Link::kGreeting) {
        r.socket.incoming = kConnect20x4 + c.afterGreeting;
        r.socket.peerClosed = c.closes;
        ++greetings;
      }
      r.lcdd.WriteFrame(Frame({"a", "b", "c", "d"}));
    }
    EXPECT_GE(greetings, 10);
    // At least ten connections were greeted and lost, yet there is one message and no notice: none
    // lasted for kSettledNs, so no return was told, and without a return the later losses belong
    // to the first.
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_TRUE(r.prompts.notices.empty());
    // Now it holds: said once it has held long enough, and only then.
    for (int i = 0; i < 30 && r.lcdd.State() != LcddDisplay::Link::kReady; ++i) {
      r.clock.now += 100 * kMs;
      r.socket.peerClosed = false;
      if (r.lcdd.State() == LcddDisplay::Link::kGreeting) r.socket.incoming = kConnect20x4;
      r.lcdd.Pump();
    }
    ASSERT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
    // Stops about 200 ms before kSettledNs, where the notice must still be absent. The five steps
    // after it go about 300 ms past, where it must have come exactly once.
    for (std::int64_t t = 0; t < LcddDisplay::kSettledNs - 200 * kMs; t += 100 * kMs) {
      r.clock.now += 100 * kMs;
      r.AnswerAll();
    }
    EXPECT_TRUE(r.prompts.notices.empty());
    for (int i = 0; i < 5; ++i) {
      r.clock.now += 100 * kMs;
      r.AnswerAll();
    }
    EXPECT_EQ(r.prompts.notices,
              std::vector<std::string>{"LCDd (127.0.0.1:13666) r\xE9pond de nouveau."});
    EXPECT_EQ(r.prompts.messages.size(), 1u);
  }
}

TEST(LcddDisplay, TheLargestDisplayIsServed) {
  Rig r;
  // 256 × 64 is the upper limit itself, accepted where 257 columns or 65 lines are refused.
  r.Ready("connect LCDproc 0.5.9 protocol 0.3 lcd wid 256 hgt 64 cellwid 5 cellhgt 8\n");
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
  EXPECT_TRUE(r.prompts.messages.empty());
  const std::vector<std::string> sent = r.SentLines();
  ASSERT_GE(sent.size(), 9u);
  // Index 8 follows hello, three screen commands and four widget_add: the widgets number
  // Pixelune's 4 lines, not the display's 64. No frame was written, so the line is blank, but it
  // is padded to the display's full width of 256.
  EXPECT_EQ(sent[8], "widget_set pixelune l1 1 1 \"" + std::string(256, ' ') + "\"");
}

TEST(LcddDisplay, AServerThatStopsAnsweringIsDroppedAfterTheDeadline) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  // AnswerAll left nothing to wait for, so the deadline starts with this frame, the first that
  // gets no answer.
  r.lcdd.WriteFrame(Frame({"x", "", "", ""}));
  // It reads what it is sent but never answers: writes alone do not keep it alive.
  for (std::int64_t t = 0; t < LcddDisplay::kAnswerTimeoutNs - 100 * kMs; t += 100 * kMs) {
    r.clock.now += 100 * kMs;
    // The text changes in each round, so a command leaves each time. If sending pushed the
    // deadline back, the client would still be ready after the last step.
    r.lcdd.WriteFrame(Frame({std::to_string(t), "", "", ""}));
    ASSERT_EQ(r.lcdd.State(), LcddDisplay::Link::kReady);
  }
  // The loop ends 100 ms before the deadline, so 200 ms more puts the clock 100 ms past it.
  r.clock.now += 200 * kMs;
  r.lcdd.Pump();
  EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kLost);
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("LCDd ne r\xE9pond plus"), std::string::npos);
}

TEST(LcddDisplay, AnUnusablePortIsToldAndNothingIsContacted) {
  // The values just outside 1 to 65535, then text that is not a number, empty text and a number
  // with a letter behind it, which must not be read as 13666.
  for (const char* port : {"0", "65536", "abc", "", "13666x"}) {
    SCOPED_TRACE(port);
    Rig r;
    r.settings.lcdd_port = port;
    r.lcdd.Open(DisplayDriver::OpenKind::kStart);
    // Well past any retry: the state is kClosed and not kLost, so neither time nor a new frame
    // makes the client connect or repeat its message.
    r.clock.now += 5'000 * kMs;
    r.lcdd.WriteFrame(Frame({"a", "b"}));
    EXPECT_TRUE(r.socket.connects.empty());
    EXPECT_EQ(r.lcdd.State(), LcddDisplay::Link::kClosed);
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_NE(r.prompts.messages[0].text.find("le port doit \xEAtre un nombre de 1 \xE0 65535"),
              std::string::npos);
  }
}

TEST(LcddDisplay, AddressesAsTyped) {
  const struct Case {
    const char* typed;
    bool taken;
    // Host and port are left null in the refused cases. That holds because they are read only
    // where taken is true.
    const char* host;
    const char* port;
  } cases[] = {
      {"127.0.0.1:13666", true, "127.0.0.1", "13666"},
      {"192.168.1.20", true, "192.168.1.20", "13666"},
      {"[::1]:14000", true, "::1", "14000"},
      {"[::1]", true, "::1", "13666"},
      {"::1", true, "::1", "13666"},  // a bare IPv6 address: no port in it
      {"localhost:1", true, "localhost", "1"},
      {"", false},
      {":13666", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:port", false},
      {"[::1", false},
      {"[::1]x", false},
      {"un hote:1", false},
      {"a\"b:1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    LcdSettings s;
    // Both fields start with values no case produces, so a refused address that changed even one
    // of them would show. An address without a port gives 13666, not the port that was there.
    s.lcdd_hote = "avant";
    s.lcdd_port = "1";
    EXPECT_EQ(TakeLcddAddress(c.typed, s), c.taken);
    EXPECT_EQ(s.lcdd_hote, c.taken ? c.host : "avant");
    EXPECT_EQ(s.lcdd_port, c.taken ? c.port : "1");
  }
}

TEST(LcddDisplay, TheLoopIsToldWhatToWaitFor) {
  Rig r;
  using S = WaitState;
  EXPECT_EQ(WaitsOf(r.lcdd), S{});
  r.socket.connectAnswer = IoResult::WouldBlock();
  r.socket.finishAnswer = IoResult::WouldBlock();
  r.lcdd.Open(DisplayDriver::OpenKind::kStart);
  // While connecting, the loop waits for the descriptor to become writable, and at the latest
  // until the deadline, when the try is given up.
  EXPECT_EQ(WaitsOf(r.lcdd),
            (S{{{.descriptor = 42, .write = true}}, r.clock.now + LcddDisplay::kAnswerTimeoutNs}));
  r.socket.finishAnswer = IoResult::Moved();
  r.clock.now += 10 * kMs;
  r.lcdd.Pump();  // connected: hello goes, its answer is awaited
  // The deadline is counted afresh from the moment of connection, 10 ms later than the first; time
  // spent connecting is not taken from the time for the greeting.
  EXPECT_EQ(WaitsOf(r.lcdd),
            (S{{{.descriptor = 42, .read = true}}, r.clock.now + LcddDisplay::kAnswerTimeoutNs}));
  r.socket.incoming = kConnect20x4;
  r.lcdd.Pump();
  r.AnswerAll();
  // Idle and answered: nothing to watch, the next tick reads what comes.
  EXPECT_EQ(WaitsOf(r.lcdd), S{});
  // A frame awaits its answers until the deadline; bytes that wait to leave are watched.
  r.socket.writeRoom = 5;
  r.lcdd.WriteFrame(Frame({"x", "", "", ""}));
  // With bytes stuck in the client the descriptor is watched both ways. Once they have left, only
  // the deadline remains, since the ordinary ticks read the answers.
  EXPECT_EQ(WaitsOf(r.lcdd), (S{{{.descriptor = 42, .read = true, .write = true}},
                                r.clock.now + LcddDisplay::kAnswerTimeoutNs}));
  r.socket.writeRoom = SIZE_MAX;
  r.lcdd.Pump();
  EXPECT_EQ(WaitsOf(r.lcdd), (S{{}, r.clock.now + LcddDisplay::kAnswerTimeoutNs}));
  r.socket.peerClosed = true;
  r.lcdd.Pump();
  // A lost connection has no descriptor to watch, only the time of the next try. After Close even
  // that is gone, so a closed client does not wake the loop.
  EXPECT_EQ(WaitsOf(r.lcdd), (S{{}, r.clock.now + LcddDisplay::kRetryIntervalNs}));
  r.lcdd.Close();
  EXPECT_EQ(WaitsOf(r.lcdd), S{});
}

// Pieces as letters: 1 to 5 a bar cell of that many columns, anything else text.
std::string Bars(std::string_view cells) {
  std::string out;
  // A bar piece has the number of its lit columns as its value, so the digit converts directly: "
  // 52" gives kNoPiece, 5, 2.
  for (char c : cells) out += static_cast<char>(c >= '1' && c <= '5' ? c - '0' : kNoPiece);
  return out;
}

// Big digits drawn from column x (from 0) into lines and pieces, as the LCDproc server does.
void PutDigits(std::vector<std::string>& lines, std::vector<std::string>& pieces, std::size_t x,
               std::string_view digits) {
  for (char c : digits) {
    // The number of lines chooses the form of the digit, on two or four lines. Cells past the
    // right edge are dropped while x still moves on by the full width, so "12:3" from 0 starts its
    // characters at 0, 3, 6 and 7.
    const BigDigit d = BigDigitOf(c, static_cast<int>(lines.size()));
    for (std::size_t r = 0; r < lines.size(); ++r)
      for (std::size_t i = 0; i < d.text[r].size() && x + i < lines[r].size(); ++i) {
        lines[r][x + i] = d.text[r][i];
        pieces[r][x + i] = d.pieces[r][i];
      }
    x += static_cast<std::size_t>(d.width);
  }
}

using Kind = LcddPicture::Kind;

TEST(LcddPictures, BarsBecomeHbarsInPixelsAndTheirCellsAreBlanked) {
  struct Case {
    const char* what;
    std::string text;
    std::string pieces;
    // Full cells count with the display's own width: on cells 6 wide, the pieces 5, 5, 2 make 6 +
    // 6 + 2 = 14 pixels, not 12.
    int cellWidth;
    std::vector<LcddPicture> pictures;
    std::string left;  // the text once the bars are taken
  };
  const std::vector<Case> cases = {
      {"whole cells then a part",
       "[###--]",
       Bars(" 553  "),
       5,
       {{Kind::kHbar, 2, 1, 13}},
       "[   --]"},
      {"a part cell alone", "[#----]", Bars(" 1    "), 5, {{Kind::kHbar, 2, 1, 1}}, "[ ----]"},
      {"a full line", "#####", Bars("55555"), 5, {{Kind::kHbar, 1, 1, 25}}, "     "},
      {"two bars on one line",
       "a##b#c",
       Bars(" 52 4 "),
       5,
       {{Kind::kHbar, 2, 1, 7}, {Kind::kHbar, 5, 1, 4}},
       "a  b c"},
      // A part cell ends the bar: what follows is a bar of its own.
      {"a part then full cells",
       "####",
       Bars("3555"),
       5,
       {{Kind::kHbar, 1, 1, 3}, {Kind::kHbar, 2, 1, 15}},
       "    "},
      {"LCDd's cells wider than five", "###", Bars("552"), 6, {{Kind::kHbar, 1, 1, 14}}, "   "},
      {"pieces shorter than the text",
       "[##]  ",
       Bars(" 55"),
       5,
       {{Kind::kHbar, 2, 1, 10}},
       "[  ]  "},
      {"no pieces", "[##--]", "", 5, {}, "[##--]"},
      {"a digit piece alone stays text",
       "#",
       std::string(1, static_cast<char>(kDigitUpper)),
       5,
       {},
       "#"},
  };
  for (const Case& c : cases) {
    // The bars sit on the second line below an empty one, to show that y follows the line. The
    // cases write y as 1, and the loop below sets it to 2.
    std::vector<std::string> lines = {"", c.text};
    const std::vector<std::string> pieces = {"", c.pieces};
    std::vector<LcddPicture> expected = c.pictures;
    for (LcddPicture& p : expected) p.y = 2;
    // This call also blanks the bars' cells in lines, so the check of the remaining text has to
    // come after it.
    EXPECT_EQ(TakePictures(lines, pieces, c.cellWidth, 8, false), expected) << c.what;
    EXPECT_EQ(lines[1], c.left) << c.what;
  }
}

TEST(LcddPictures, BigDigitsFromTheTopLineBecomeNumsOnTwoAndFourLines) {
  struct Case {
    std::size_t lines;
    std::size_t at;
    std::string digits;
    std::vector<LcddPicture> pictures;
  };
  const std::vector<Case> cases = {
      {2,
       0,
       "12:3",
       {{Kind::kNum, 1, 1, 1},
        {Kind::kNum, 4, 1, 2},
        {Kind::kNum, 7, 1, 10},
        {Kind::kNum, 8, 1, 3}}},
      {4,
       2,
       "0:59",
       {{Kind::kNum, 3, 1, 0},
        {Kind::kNum, 6, 1, 10},
        {Kind::kNum, 7, 1, 5},
        {Kind::kNum, 10, 1, 9}}},
      {4,
       0,
       "8888",
       {{Kind::kNum, 1, 1, 8},
        {Kind::kNum, 4, 1, 8},
        {Kind::kNum, 7, 1, 8},
        {Kind::kNum, 10, 1, 8}}},
      // Cut at the edge: LCDd would draw it whole, so it stays text.
      {2, 12, "47", {{Kind::kNum, 13, 1, 4}}},
      // A dot is no num of LCDd's.
      {4, 0, "1.", {{Kind::kNum, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines(c.lines, std::string(16, ' '));
    std::vector<std::string> pieces(c.lines, std::string(16, static_cast<char>(kNoPiece)));
    PutDigits(lines, pieces, c.at, c.digits);
    // A copy from before the call, which blanks cells in place; both the comparison below and the
    // second call need the text as it was drawn.
    const std::vector<std::string> drawn = lines;
    EXPECT_EQ(TakePictures(lines, pieces, 5, 8, true), c.pictures) << c.digits;
    // Every cell a num covers is blank; the rest is as drawn.
    for (std::size_t r = 0; r < c.lines; ++r)
      for (std::size_t x = 0; x < 16; ++x) {
        const bool covered = std::any_of(c.pictures.begin(), c.pictures.end(), [&](auto& p) {
          const auto from = static_cast<std::size_t>(p.x - 1);
          return x >= from && x < from + (p.value == 10 ? 1u : 3u);
        });
        EXPECT_EQ(lines[r][x], covered ? ' ' : drawn[r][x]) << c.digits << " " << r << "," << x;
      }
    // Where LCDd's height is not Pixelune's, the digits stay text cells.
    std::vector<std::string> again = drawn;
    // The last argument allows nums. Without it nothing is taken, and the lines come back
    // unchanged.
    EXPECT_TRUE(TakePictures(again, pieces, 5, 8, false).empty());
    EXPECT_EQ(again, drawn);
  }
}

// Pieces as letters: F a full cell, 1 to 7 a bar cell of that many rows, U and b a big
// digit's upper half and dark cell, anything else text.
char UpPiece(char c) {
  if (c == 'F') return static_cast<char>(kDigitFull);
  // Relies on the seven row pieces having consecutive values from kBarRows1: '3' gives kBarRows1 +
  // 2.
  if (c >= '1' && c <= '7') return static_cast<char>(kBarRows1 + (c - '1'));
  if (c == 'U') return static_cast<char>(kDigitUpper);
  if (c == 'b') return static_cast<char>(kDigitBlank);
  return static_cast<char>(kNoPiece);
}

TEST(LcddPictures, BarsUpBecomeVbarsFromTheirBottomCell) {
  struct Case {
    const char* what;
    // Read from top to bottom, while a bar is measured from its lowest cell: ".3FF" gives y 4 and
    // 8 + 8 + 3 = 19 pixels, or 17 where cells are 7 high.
    std::string column;  // at x = 3, from the top line
    std::string beside;  // at x = 4
    int cellHeight;
    std::vector<LcddPicture> pictures;
  };
  const std::vector<Case> cases = {
      {"full cells under a part", ".3FF", "....", 8, {{Kind::kVbar, 3, 4, 19}}},
      {"one full cell", "...F", "....", 8, {{Kind::kVbar, 3, 4, 8}}},
      {"a part alone, off the bottom", "7...", "....", 8, {{Kind::kVbar, 3, 1, 7}}},
      {"the whole height", "FFFF", "....", 8, {{Kind::kVbar, 3, 4, 32}}},
      {"LCDd's cells shorter than eight", ".3FF", "....", 7, {{Kind::kVbar, 3, 4, 17}}},
      // A part cell ends the bar: the cell above it is a bar of its own.
      {"a full cell over a part",
       "F3F.",
       "....",
       8,
       {{Kind::kVbar, 3, 1, 8}, {Kind::kVbar, 3, 3, 11}}},
      {"bars side by side", "..FF", ".5FF", 8, {{Kind::kVbar, 3, 4, 16}, {Kind::kVbar, 4, 4, 21}}},
      // Full cells are a big digit's too: beside its other shapes they stay text.
      {"beside a digit's half cell", "FF..", "..U.", 8, {}},
      {"beside a digit's dark cell", ".FF.", ".b..", 8, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines(4, std::string(6, 'x'));
    std::vector<std::string> pieces(4, std::string(6, static_cast<char>(kNoPiece)));
    for (std::size_t r = 0; r < 4; ++r) {
      pieces[r][2] = UpPiece(c.column[r]);
      pieces[r][3] = UpPiece(c.beside[r]);
    }
    // The comparison depends on order: bars come column by column from the left and, within a
    // column, from the top.
    EXPECT_EQ(TakePictures(lines, pieces, 5, c.cellHeight, false), c.pictures) << c.what;
    // A bar's cells are blank; every other cell keeps its text.
    for (std::size_t r = 0; r < 4; ++r)
      for (std::size_t x = 0; x < 6; ++x) {
        // A cell belongs to a bar if it is in the bar's column, no lower than its bottom line, and
        // has a bar's piece. Since r counts from 0 and y from 1, r < p.y takes in the bottom line
        // itself.
        const bool covered = std::any_of(c.pictures.begin(), c.pictures.end(), [&](auto& p) {
          const char piece = pieces[r][x];
          return static_cast<std::size_t>(p.x - 1) == x && static_cast<int>(r) < p.y &&
                 piece != static_cast<char>(kNoPiece) && piece != static_cast<char>(kDigitUpper) &&
                 piece != static_cast<char>(kDigitBlank);
        });
        EXPECT_EQ(lines[r][x], covered ? ' ' : 'x') << c.what << " " << r << "," << x;
      }
  }
  // No big digit, whole or cut at either edge, is ever read as bars up. Its last column alone
  // is full cells, which LCDd's vbar draws the same, so that cut is left out.
  for (const std::size_t height : {2u, 4u})
    for (const char digit : std::string_view("0123456789:"))
      for (int at = -1; at <= 4; ++at) {
        std::vector<std::string> lines(height, std::string(6, ' '));
        std::vector<std::string> pieces(height, std::string(6, static_cast<char>(kNoPiece)));
        const BigDigit d = BigDigitOf(digit, static_cast<int>(height));
        for (std::size_t r = 0; r < height; ++r)
          for (int i = 0; i < d.width; ++i)
            if (at + i >= 0 && at + i < 6)
              pieces[r][static_cast<std::size_t>(at + i)] =
                  d.pieces[r][static_cast<std::size_t>(i)];
        EXPECT_TRUE(TakePictures(lines, pieces, 5, 8, false).empty())
            << digit << " on " << height << " lines at " << at;
      }
}

TEST(LcddPictures, IconsBecomeLcddsIconsByNameWithTheirCellsBlanked) {
  struct Case {
    const char* name;
    // Counted from 0, whereas the picture's column counts from 1, hence the + 1 in the expected
    // value.
    std::size_t x;
    std::string left;  // line 2 once the icon is taken
  };
  const std::vector<Case> cases = {
      {"HEART_FILLED", 0, " bcdef"}, {"heart_open", 2, "ab def"},
      {"STOP", 1, "a  def"},                                 // a plain form of two cells
      {"REC", 4, "abcd  "},          {"NEXT", 5, "abcde "},  // its second cell off the edge
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"", "abcdef"};
    std::vector<std::string> pieces = {"", std::string(6, static_cast<char>(kNoPiece))};
    const std::uint8_t piece = IconPiece(c.name);
    // Stops here for an unknown name, because the piece minus kFirstIcon is used as an index into
    // IconNames right after.
    ASSERT_NE(piece, kNoPiece) << c.name;
    pieces[1][c.x] = static_cast<char>(piece);
    // An icon whose plain form has two characters marks the second cell with kIconTail, and both
    // are blanked: STOP at 1 turns "abcdef" into "a  def". At the last column there is no second
    // cell to mark.
    if (IconNames()[piece - kFirstIcon].plain.size() > 1 && c.x + 1 < 6)
      pieces[1][c.x + 1] = static_cast<char>(kIconTail);
    const std::vector<LcddPicture> expected = {
        {Kind::kIcon, static_cast<int>(c.x) + 1, 2, piece - kFirstIcon}};
    EXPECT_EQ(TakePictures(lines, pieces, 5, 8, false), expected) << c.name;
    EXPECT_EQ(lines[1], c.left) << c.name;
  }
}

TEST(LcddDisplay, BarsUpAndIconsFollowOnlyTheirChanges) {
  // Builds a frame of 4 lines with a bar at index 4, column 5 for LCDd, and an icon at index 9,
  // column 10. The # under each piece must be blanked before sending; otherwise the steps below
  // would also show a widget_set for the text lines.
  const auto frame = [](std::string_view column, std::string_view icon) {
    DisplayFrame f = Frame({"", "", "", ""});
    for (std::size_t r = 0; r < 4; ++r) {
      f.text[r] = std::string(20, ' ');
      f.pieces[r] = std::string(20, static_cast<char>(kNoPiece));
      f.pieces[r][4] = UpPiece(column[r]);
      if (column[r] != '.') f.text[r][4] = '#';
    }
    if (!icon.empty()) {
      f.pieces[0][9] = static_cast<char>(IconPiece(icon));
      f.text[0][9] = '#';
    }
    return f;
  };
  struct Step {
    const char* what;
    std::string column;
    const char* icon;
    // A widget is added once, then only set when its value changes, and deleted when it goes. The
    // bar's values add up as "..5F" = 8 + 5 = 13 and ".2FF" = 8 + 8 + 2 = 18.
    std::vector<std::string> sent;
  };
  const std::vector<Step> steps = {
      {"first shown",
       "..5F",
       "HEART_FILLED",
       {"widget_add pixelune v5_0 vbar", "widget_set pixelune v5_0 5 4 13",
        "widget_add pixelune i0 icon", "widget_set pixelune i0 10 1 HEART_FILLED"}},
      {"the same again", "..5F", "HEART_FILLED", {}},
      {"the bar grows a line", ".2FF", "HEART_FILLED", {"widget_set pixelune v5_0 5 4 18"}},
      {"the heart beats", ".2FF", "HEART_OPEN", {"widget_set pixelune i0 10 1 HEART_OPEN"}},
      {"both gone", "....", "", {"widget_del pixelune v5_0", "widget_del pixelune i0"}},
  };
  Rig r;
  r.Ready();
  r.AnswerAll();
  for (const Step& s : steps) {
    r.lcdd.WriteFrame(frame(s.column, s.icon));
    EXPECT_EQ(r.SentLines(), s.sent) << s.what;
    // Clears what was sent, so each step sees only its own commands, while the client keeps what
    // it has shown from one step to the next.
    r.AnswerAll();
  }
  EXPECT_EQ(r.lcdd.Refused(), 0u);
}

TEST(LcddDisplay, PicturesGoAsLcddsOwnWidgetsAndOnlyTheirChangesFollow) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  DisplayFrame f = Frame({"CPU [###---]", "", "", ""});
  // Five empty cells put the bar at column 6, over the three #, with 5 + 5 + 3 = 13 pixels. The
  // text line therefore goes out with spaces in their place.
  f.pieces[0] = Bars("     553    ");
  r.lcdd.WriteFrame(f);
  EXPECT_EQ(r.SentLines(),
            (std::vector<std::string>{"widget_set pixelune l1 1 1 \"CPU [   ---]        \"",
                                      "widget_add pixelune b1_0 hbar",
                                      "widget_set pixelune b1_0 6 1 13"}));
  r.AnswerAll();
  // The bar grows within its last cell: one widget_set, nothing else.
  f.pieces[0] = Bars("     554    ");
  r.lcdd.WriteFrame(f);
  EXPECT_EQ(r.SentLines(), std::vector<std::string>{"widget_set pixelune b1_0 6 1 14"});
  r.AnswerAll();
  r.lcdd.WriteFrame(f);
  EXPECT_EQ(r.socket.sent, "");
  // Gone from the frame: its widget goes, and the cells show their text again.
  r.lcdd.WriteFrame(Frame({"CPU [----]", "", "", ""}));
  EXPECT_EQ(r.SentLines(),
            (std::vector<std::string>{"widget_set pixelune l1 1 1 \"CPU [----]          \"",
                                      "widget_del pixelune b1_0"}));
  r.AnswerAll();
  // A new connection's screen gets its widgets added again.
  r.lcdd.WriteFrame(f);
  r.AnswerAll();
  // The bar was on the display when the connection went, and no frame is written afterwards. What
  // the new screen gets has to come from what the client remembers.
  r.socket.peerClosed = true;
  r.lcdd.Pump();
  r.socket.peerClosed = false;
  // Without this, the widget_add from before the loss could satisfy the searches below.
  r.socket.sent.clear();
  r.clock.now += LcddDisplay::kRetryIntervalNs;
  r.lcdd.Pump();
  r.socket.incoming = kConnect20x4;
  r.lcdd.Pump();
  const auto& again = r.SentLines();
  EXPECT_NE(std::find(again.begin(), again.end(), "widget_add pixelune b1_0 hbar"), again.end());
  EXPECT_NE(std::find(again.begin(), again.end(), "widget_set pixelune b1_0 6 1 14"), again.end());
  EXPECT_EQ(r.lcdd.Refused(), 0u);
}

// A client of Pixelune's own LCDproc server shown through LCDd: its big digits, its bars and
// its icon reach LCDd as LCDd's widgets, through the one way frames leave.
TEST(LcddDisplay, AnLcdprocClientsNumBarsAndIconReachLcddAsItsWidgets) {
  Rig r;
  r.Ready();
  r.AnswerAll();
  // The server shares the rig's clock and settings. Its Compose draws into the frames of the
  // writer, which hands them to the same client as ordinary lines, so the pictures go through text
  // and pieces on their way.
  lcdproc::Server server(r.clock, r.settings);
  LineWriter writer([&]() -> DisplayDriver* { return &r.lcdd; });
  writer.SetOverlay([&](DisplayFrame& f, bool own) { return server.Compose(f, own); });
  const int c = server.Connect();
  for (const char* line :
       {"hello", "screen_add s", "screen_set s -priority foreground -heartbeat off",
        "widget_add s n num", "widget_set s n 2 7", "widget_add s b hbar", "widget_set s b 12 2 37",
        "widget_add s v vbar", "widget_set s v 8 4 19", "widget_add s i icon",
        "widget_set s i 12 4 stop"})
    server.Receive(c, std::string(line) + "\n");
  // Sends a frame made of the overlay alone, as no line of Pixelune's own has been written. The
  // bars come through exactly: 37 pixels become seven cells of 5 and a part of 2, and 19 become
  // two cells of 8 and a part of 3, which add up again on the way out.
  writer.OverlayOnly(4);
  const std::vector<std::string> sent = r.SentLines();
  // Looked up one by one, since the frame also holds other commands whose order does not matter
  // here. The icon was named "stop" by the client and leaves as STOP.
  for (const char* wanted : {"widget_add pixelune n0 num", "widget_set pixelune n0 2 7",
                             "widget_add pixelune b2_0 hbar", "widget_set pixelune b2_0 12 2 37",
                             "widget_add pixelune v8_0 vbar", "widget_set pixelune v8_0 8 4 19",
                             "widget_add pixelune i0 icon", "widget_set pixelune i0 12 4 STOP"})
    EXPECT_NE(std::find(sent.begin(), sent.end(), wanted), sent.end()) << wanted;
}

}  // namespace
}  // namespace pixelune
