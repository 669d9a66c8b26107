#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>

#include "core/failure.h"
#include "support/temp_dir.h"

namespace sorvan {
namespace {

using sorvan::testing::TempDir;

EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

void MakePrivate(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsTest, DefaultsWithoutFileOrEnvironment) {
  TempDir dir;
  const Settings s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.user, "SYSDBA");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.server, "localhost");
  EXPECT_EQ(s.database, (dir.path() / "TORVALE.FDB").string());
  EXPECT_FALSE(s.single_transaction);
}

TEST(SettingsTest, FileThenEnvironmentEachOverrideTheOneBefore) {
  TempDir dir;
  MakePrivate(dir.Write(kSettingsFileName,
                        "; loja 12\n[conexao]\nusuario = LOJA\nservidor=\nbanco=/dados/T.FDB\nsenha=segredo\n"
                        "[importacao]\ntransacao=unica\n"));
  Settings s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.user, "LOJA");
  EXPECT_EQ(s.server, "");  // the embedded engine
  EXPECT_EQ(s.database, "/dados/T.FDB");
  EXPECT_EQ(s.password, "segredo");
  EXPECT_TRUE(s.single_transaction);

  s = LoadSettings(dir.path(), Env({{"ISC_USER", "OUTRO"}, {"ISC_PASSWORD", "env"}}));
  EXPECT_EQ(s.user, "OUTRO");
  EXPECT_EQ(s.password, "env");
}

TEST(SettingsTest, PasswordInAFileOthersCanReadIsRefusedWithAReason) {
  TempDir dir;
  const auto file = dir.Write(kSettingsFileName, "[conexao]\nsenha=segredo\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read);
  Settings s = LoadSettings(dir.path(), Env({}));
  EXPECT_EQ(s.password, "");
  EXPECT_NE(s.password_problem.find("chmod 600"), std::string::npos);
  EXPECT_EQ(s.password_problem.find("segredo"), std::string::npos);
  // The environment's password makes the file's irrelevant.
  s = LoadSettings(dir.path(), Env({{"ISC_PASSWORD", "env"}}));
  EXPECT_EQ(s.password, "env");
  EXPECT_EQ(s.password_problem, "");
}

TEST(SettingsTest, MalformedLineNamesTheFileAndLine) {
  TempDir dir;
  dir.Write(kSettingsFileName, "[conexao]\nusuario SYSDBA\n");
  try {
    LoadSettings(dir.path(), Env({}));
    FAIL() << "accepted a line without '='";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("Linha 2"), std::string::npos) << f.what();
    EXPECT_NE(std::string(f.what()).find(kSettingsFileName), std::string::npos);
  }
}

}  // namespace
}  // namespace sorvan
