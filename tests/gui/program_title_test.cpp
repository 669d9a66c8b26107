/*
 * Checks that a title is the executable's file name cut at its first dot, with its first character
 * kept as it is and the later ones lower-cased.
 */
#include "gui/program_title.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace sorvan::gui {
namespace {

TEST(ProgramTitleTest, IsTheNameBeforeTheFirstDotWithTheRestLowerCased) {
  struct Case { const char* executable; const char* title; };
  // Dots in a folder name must not cut the title, and a name that begins with a dot gives an empty
  // one.
  const Case cases[] = {
      {"ImportacaoSorvan", "Importacaosorvan"},
      {"ImportacaoSorvan.exe", "Importacaosorvan"},
      {"/opt/Quadrelo/ImportacaoSorvan", "Importacaosorvan"},
      {"/opt/Dot.Folder/ImportacaoSorvan", "Importacaosorvan"},
      {"IMPORT.V2.EXE", "Import"},
      {"importacao-Sorvan", "importacao-sorvan"},
      {"ÉDITION", "Édition"},
      {"x", "x"},
      {".hidden", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramTitleFor(QString::fromUtf8(c.executable)), QString::fromUtf8(c.title)) << c.executable;
  }
}

TEST(ProgramTitleTest, ComesFromTheRunningExecutable) {
  EXPECT_EQ(ProgramTitle(), QStringLiteral("gui_tests"));  // this program is gui_tests: first letter kept
}

}  // namespace
}  // namespace sorvan::gui
