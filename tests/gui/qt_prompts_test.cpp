#include "qt_prompts.h"

#include <gtest/gtest.h>

namespace pixelune {
namespace {

TEST(QtPrompts, SentencesJoinedWithLfCrShowAsTwoLines) {
  struct Case {
    std::string in;
    QString out;
  } cases[] = {
      {"Un.\n\rDeux.", QStringLiteral("Un.\nDeux.")},
      {"a\n\rb\n\rc\n\r", QStringLiteral("a\nb\nc\n")},
      {"a\r\nb", QStringLiteral("a\nb")},
      {"a\rb", QStringLiteral("a\nb")},
      {"Param\xE8tres \x80", QStringLiteral("Paramètres €")},
  };
  for (const auto& c : cases) EXPECT_EQ(PromptText(c.in), c.out) << c.in;
}

TEST(QtPrompts, FiltersBecomeQtNameFilters) {
  EXPECT_EQ(
      QtNameFilters(
          "Tous les fichiers (*.*)|*.*|Fichiers texte(*.txt)|*.txt|Fichiers ini (*.ini)|*.ini"),
      (QStringList{"Tous les fichiers (*)", "Fichiers texte(*.txt)", "Fichiers ini (*.ini)"}));
  EXPECT_EQ(QtNameFilters("Executable de winamp (winamp.exe)|winamp.exe"),
            (QStringList{"Executable de winamp (winamp.exe)"}));
  EXPECT_EQ(QtNameFilters("Images|*.png;*.bmp"), (QStringList{"Images (*.png *.bmp)"}));
  EXPECT_EQ(QtNameFilters("dangling"), QStringList{});
}

}  // namespace
}  // namespace pixelune
