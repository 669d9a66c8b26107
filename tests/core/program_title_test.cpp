/*
 * Checks how a program title is made from an executable's path: the folder is dropped, the name is
 * cut at its first dot, and the characters after the first are lowered.
 */
#include "core/program_title.h"

#include <gtest/gtest.h>

#include "core/paths.h"

namespace sorvan {
namespace {

TEST(ProgramTitleTest, IsTheNameBeforeTheFirstDotWithTheRestLowerCased) {
  struct Case {
    const char* executable;
    const char* title;
  };
  // The dot in Dot.Folder must not cut the name, so the folder has to go first. A name that starts
  // with a dot leaves an empty title.
  const Case cases[] = {
      {"ImportacaoSorvan", "Importacaosorvan"},
      {"ImportacaoSorvan.exe", "Importacaosorvan"},
      {"/opt/Quadrelo/ImportacaoSorvan", "Importacaosorvan"},
      {"/opt/Dot.Folder/ImportacaoSorvan", "Importacaosorvan"},
      {"IMPORT.V2.EXE", "Import"},
      {"importacao-Sorvan", "importacao-sorvan"},
      {"ÉDITION", "Édition"},
      {"AÇÃO×ÉŸŁŽ", "Ação×éÿłž"},  // Latin-1 and Latin Extended-A; '×' has no case
      {"x", "x"},
      {".hidden", ""},
      {"", ""},
#ifdef _WIN32
      {"C:\\Quadrelo\\Dot.Folder\\ImportacaoSorvan.exe", "Importacaosorvan"},
      {"C:/Quadrelo/IMPORTAÇÃO.exe", "Importação"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramTitleFor(PathFromUtf8(c.executable)), c.title) << c.executable;
  }
}

TEST(ProgramTitleTest, ComesFromTheRunningExecutable) {
  // Tied to the test executable's name: renaming that target means changing this text.
  EXPECT_EQ(ProgramTitle(), "core_tests");  // this program: already in lower case
}

}  // namespace
}  // namespace sorvan
