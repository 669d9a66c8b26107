// The purge's order under the store's foreign keys among the replaced
// tables, decided from the keys alone (the server's side is in
// tests/app/store_keys_test.cpp).
#include "target/purge_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sorvan::target {
namespace {

// The order matters: it is the one the plan keeps wherever no key forces a change.
const std::vector<std::string_view> kTables = {
    "DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "SECAO", "SUBSECAO", "CONVENIOS", "FORNECEDORES"};

// Makes a key on a single column, by which table refers to referred, so table has to be emptied
// first. The defaults describe a key that constrains the order and whose column can be set to
// NULL; a case spells out the rule or nullability only where it differs.
KeyAmongReplaced Key(std::string constraint, std::string table, std::string column, std::string referred,
                     std::string rule = "RESTRICT", bool nullable = true) {
  return {std::move(constraint), std::move(table), {std::move(column)}, std::move(referred), std::move(rule), nullable};
}

// Reduces keys to their names but keeps their sequence, so the comparisons below check the order
// of the keys too.
std::vector<std::string> Constraints(const std::vector<KeyAmongReplaced>& keys) {
  std::vector<std::string> names;
  for (const KeyAmongReplaced& k : keys) names.push_back(k.constraint);
  return names;
}

using Order = std::vector<std::string>;
// Built from kTables, which must stay above it: objects in one file are initialized in the order
// they are defined.
const Order kBaseOrder(kTables.begin(), kTables.end());

struct Case {
  const char* name;
  std::vector<KeyAmongReplaced> keys;
  Order order;
  // Keys whose column is set to NULL before the deletions, so that they no longer hold up a table.
  std::vector<std::string> cleared;
  // Keys that no order can satisfy; one is enough to make the purge impossible.
  std::vector<std::string> blocking;
};

// In a cycle each table waits for the other, so a key has to give way. A cascade is let go, a
// nullable column is cleared first, and where neither exists the keys are reported as blocking and
// the tables stay in base order. The tables outside the cycle come first, which is why CONVENIOS
// and FORNECEDORES move ahead of SECAO and SUBSECAO in those cases.
TEST(PurgePlanTest, OrderClearedColumnsAndBlockingKeys) {
  // The expected orders fit one rule: next comes the first table in base order to which no
  // remaining table refers. In the chain, FORNECEDORES holds back CLIENTES, which holds back
  // CONVENIOS. The discounts, PRODUTOS, SECAO and SUBSECAO therefore go first, then FORNECEDORES
  // frees CLIENTES, and CLIENTES frees CONVENIOS.
  const Case cases[] = {
      {"no keys: the stage table's order", {}, kBaseOrder, {}, {}},
      {"the sample schema's cascades: the same order",
       {Key("FK_DESCONTO_CONVENIO", "DESCONTOCONVENIOSUBSECAO", "CONVENIO", "CONVENIOS", "CASCADE", false),
        Key("FK_DESCONTO_SUBSECAO", "DESCONTOCONVENIOSUBSECAO", "SUBSECAO", "SUBSECAO", "CASCADE", false)},
       kBaseOrder,
       {},
       {}},
      {"sub-sections refer to sections: emptied before them",
       {Key("FK_SUB_SECAO", "SUBSECAO", "SECAO", "SECAO")},
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "SUBSECAO", "SECAO", "CONVENIOS", "FORNECEDORES"},
       {},
       {}},
      {"a cascade key orders as a plain one",
       {Key("FK_SUB_SECAO", "SUBSECAO", "SECAO", "SECAO", "CASCADE", false)},
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "SUBSECAO", "SECAO", "CONVENIOS", "FORNECEDORES"},
       {},
       {}},
      {"a chain: suppliers -> clients -> agreements",
       {Key("FK_C", "CLIENTES", "CONVENIO", "CONVENIOS"), Key("FK_F", "FORNECEDORES", "CLIENTE", "CLIENTES")},
       {"DESCONTOCONVENIOSUBSECAO", "PRODUTOS", "SECAO", "SUBSECAO", "FORNECEDORES", "CLIENTES", "CONVENIOS"},
       {},
       {}},
      {"products refer to sub-sections: already in order",
       {Key("FK_PROD_SUB", "PRODUTOS", "SUBSECAO", "SUBSECAO")},
       kBaseOrder,
       {},
       {}},
      {"a product refers to a product (nullable): its column cleared first",
       {Key("FK_PAI", "PRODUTOS", "CODIGO_PAI", "PRODUTOS")},
       kBaseOrder,
       {"FK_PAI"},
       {}},
      {"a self-reference that cascades needs nothing",
       {Key("FK_PAI", "PRODUTOS", "CODIGO_PAI", "PRODUTOS", "CASCADE")},
       kBaseOrder,
       {},
       {}},
      {"a self-reference on a NOT NULL column: no order",
       {Key("FK_PAI", "PRODUTOS", "CODIGO_PAI", "PRODUTOS", "NO ACTION", false)},
       kBaseOrder,
       {},
       {"FK_PAI"}},
      {"a cycle with one nullable key: that one cleared",
       {Key("FK_SEC_SUB", "SECAO", "PRINCIPAL", "SUBSECAO", "RESTRICT", true),
        Key("FK_SUB_SECAO", "SUBSECAO", "SECAO", "SECAO", "RESTRICT", false)},
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "CONVENIOS", "FORNECEDORES", "SUBSECAO", "SECAO"},
       {"FK_SEC_SUB"},
       {}},
      {"a cycle with a cascade key: the cascade let go, nothing cleared",
       {Key("FK_SEC_SUB", "SECAO", "PRINCIPAL", "SUBSECAO", "CASCADE", false),
        Key("FK_SUB_SECAO", "SUBSECAO", "SECAO", "SECAO", "RESTRICT", false)},
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "CONVENIOS", "FORNECEDORES", "SUBSECAO", "SECAO"},
       {},
       {}},
      {"a cycle of NOT NULL keys: no order",
       {Key("FK_SEC_SUB", "SECAO", "PRINCIPAL", "SUBSECAO", "RESTRICT", false),
        Key("FK_SUB_SECAO", "SUBSECAO", "SECAO", "SECAO", "NO ACTION", false)},
       {"DESCONTOCONVENIOSUBSECAO", "CLIENTES", "PRODUTOS", "CONVENIOS", "FORNECEDORES", "SECAO", "SUBSECAO"},
       {},
       {"FK_SEC_SUB", "FK_SUB_SECAO"}},
      {"keys to and from other tables are not the purge's",
       {Key("FK_VENDA", "VENDAS", "CLIENTE", "CLIENTES"), Key("FK_X", "CLIENTES", "LOJA", "LOJAS", "RESTRICT", false)},
       kBaseOrder,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This form of PlanPurge takes the tables and keys as plain values, so no database is needed.
    const PurgePlan plan = PlanPurge(kTables, c.keys);
    EXPECT_EQ(plan.order, c.order);
    EXPECT_EQ(Constraints(plan.cleared_first), c.cleared);
    EXPECT_EQ(Constraints(plan.blocking), c.blocking);
    // Only blocking keys make a purge impossible; keys to be cleared first do not.
    EXPECT_EQ(plan.Possible(), c.blocking.empty());
  }
}

}  // namespace
}  // namespace sorvan::target
