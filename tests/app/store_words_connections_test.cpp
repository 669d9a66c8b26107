// The operator's sentences for the store's other connections: a live import
// of this machine is told as a run to wait for, never with the way an
// administrator ends a connection; other holders keep that way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/store_words.h"

namespace sorvan {
namespace {

constexpr const char* kHowToEnd = "DELETE FROM MON$ATTACHMENTS";

TEST(StoreWordsConnectionsTest, ALiveImportIsToldAsARunOthersWithTheWayToEndThem) {
  const target::Attachment live{
      12, "SYSDBA", "127.0.0.1/4567", "caixa1", "/opt/sorvan/importacao-sorvan", 4321, "2026-12-17 17:20:49"};
  const target::Attachment bare{13, "SYSDBA", "", "", "", 0, ""};
  const target::Attachment store{
      14, "CAIXA", "10.0.0.5/5000", "caixa2", "C:\\Sorvan\\Sorvan.exe", 77, "2026-12-17 08:00:00"};
  struct Case {
    const char* name;
    std::function<std::string()> text;
    std::vector<std::string> says;
    bool how_to_end;
  };
  const Case cases[] = {
      {"a live import",
       [&] { return ImportRunningNow({live}); },
       {"Uma importação está em andamento agora neste banco de dados, nesta máquina:\n"
        "- programa /opt/sorvan/importacao-sorvan (processo 4321), em andamento desde 2026-12-17 17:20:49\n"
        "Espere que ela termine"},
       false},
      {"a live import its connection says little of",
       [&] { return ImportRunningNow({bare}); },
       {"nesta máquina:\n- este programa\nEspere"},
       false},
      {"the store's program",
       [&] { return OtherConnectionsRefused({store}, false); },
       {"- conexão 14: usuário CAIXA, de 10.0.0.5/5000 (caixa2), programa C:\\Sorvan\\Sorvan.exe (processo 77)"},
       true},
      {"an import whose process is not seen here",
       [&] { return ImportMaybeRunning({live}); },
       {"pode ser uma importação em andamento", "conexão 12: usuário SYSDBA"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text();
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.find(kHowToEnd) != std::string::npos, c.how_to_end) << text;
    // The live run's connection number is nothing to act on.
    if (!c.how_to_end) {
      EXPECT_EQ(text.find("conexão 1"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace sorvan
