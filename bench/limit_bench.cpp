// sorvan-bench-limit DSN retain|single|block SCALE: the floor under the import on
// the same server and rows. Each of the six tables gets its rows through its
// prepared INSERT (the datasets' own text), every parameter bound, values
// precomputed in memory before the clock starts (no reading, no conversion);
// then one execution of the discount statement per agreement. `retain`
// commits (retaining) after every row, as the import's default mode does;
// `single` commits once at the end; `block` too, sending the rows in blocks
// of one EXECUTE BLOCK each (bench/block_writer.h). Password from ISC_PASSWORD.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "core/currency.h"
#include "target/connection.h"
#include "target/dataset_statements.h"
#include "target/discount_statement.h"
#include "target/server_writer.h"
#include "target/fb_client.h"
#include "target/field.h"
#include "stages/stage_table.h"
#include "bench/block_writer.h"
#include "target/maintenance.h"
#include "target/query.h"
#include "target/sql_params.h"

using namespace sorvan;
using namespace sorvan::target;
using namespace Firebird;
using Clock = std::chrono::steady_clock;

namespace {

struct Prepared {
  StatementHandle statement;
  std::vector<Message> rows;  // precomputed parameter rows
  std::vector<std::string> names;
};

int Param(const Prepared& p, const std::string& name) {
  for (size_t i = 0; i < p.names.size(); ++i) {
    if (p.names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Prepares `definition`'s INSERT and fills `count` rows with `fill(row, index)`.
template <typename Fill>
Prepared Prepare(Connection& c, const DatasetDefinition& definition, int32_t count, Fill fill) {
  Prepared p;
  const PositionalSql sql = ToPositional(JoinLines(GenerateStatements(definition).insert));
  p.names = sql.names;
  p.statement = PrepareStatement(c, sql.sql);
  Released<IMessageMetadata> in(Checked([&](ThrowStatusWrapper* st) { return p.statement->getInputMetadata(st); }));
  p.rows.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Message m(in.get());
    for (size_t k = 0; k < m.Count(); ++k) m.Item(k).name = p.names[k];
    auto set = [&](const char* name) { return Field(m, static_cast<size_t>(Param(p, name))); };
    fill(set, i);
    p.rows.push_back(std::move(m));
  }
  return p;
}

// Rows per EXECUTE BLOCK in the "block" method (fewer for wide rows: a
// block's message stays under 64 KB).
constexpr int kRowsPerBlock = 32;

// Bytes of a parameter row, its values and NULL flags.
size_t RowBytes(const Message& m) {
  size_t size = 0;
  for (size_t i = 0; i < m.Count(); ++i) {
    size = std::max<size_t>(size, std::max<size_t>(m.Item(i).offset + m.DataSize(i), m.Item(i).null_offset + 2));
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "uso: sorvan-bench-limit DSN retain|single|block ESCALA\n";
    return 64;
  }
  const std::string dsn = argv[1];
  const bool retain = std::string(argv[2]) == "retain";
  // The rows of one transaction sent in blocks (see target/batch_writer.h).
  const bool blocks = std::string(argv[2]) == "block";
  const auto size = bench::SizeAt(std::atof(argv[3]));
  try {
    Connection c;
    const auto colon = dsn.find(':');
    c.SetServer(dsn.substr(0, colon));
    c.SetPath(dsn.substr(colon + 1));
    if (const char* pw = std::getenv("ISC_PASSWORD")) c.SetPassword(pw);
    c.DefaultTransaction().SetAutoCommit(retain);
    c.Connect();
    Query scratch(c);
    PurgeTargetTables(scratch, c.DefaultTransaction(), sorvan::stages::PurgeOrder());
    c.DefaultTransaction().Commit();

    std::vector<Prepared> tables;
    tables.push_back(Prepare(c, kDestClientes, size.clientes, [](auto set, int32_t i) {
      set("CODIGO").AsInteger(i + 1);
      for (const char* col : {"NOME", "ENDERECORESIDENCIAL", "BAIRRORESIDENCIAL", "CIDADERESIDENCIAL", "RG"}) {
        set(col).AsString("JOSÉ DA CONCEIÇÃO");
      }
      set("ESTADORESIDENCIAL").AsString("MG");
      set("CEPRESIDENCIAL").AsString("37701-000");
      set("CIC").AsString("123.456.789-01");
      set("TELEFONERESIDENCIAL").AsString("(35)3721-4455");
    }));
    tables.push_back(Prepare(c, kDestProdutos, size.produtos, [](auto set, int32_t i) {
      char code[16];
      std::snprintf(code, sizeof code, "789%010d", i);
      set("CODIGO").AsString(code);
      set("PRODUTO").AsString("AÇÚCAR CRISTAL 1KG");
      set("PRECOCUSTO").AsCurrency(Currency::FromUnits(3));
      set("LUCRO").AsCurrency(Currency::FromScaled(333333));
      set("PRECOVENDA").AsCurrency(Currency::FromUnits(4));
      set("UNIDADE").AsString("UN");
      set("ESTOQUEATUAL").AsCurrency(Currency::FromUnits(25));
      set("SECAO").AsInteger(1);
      set("SUBSECAO").AsInteger(i % 1000);
      set("TRIBUTACAO").AsString("Substituição Tributária");
      set("ALIQUOTA").AsCurrency(Currency());
      set("BASECALCULO").AsCurrency(Currency());
      set("NCM").AsString("17019900");
    }));
    tables.push_back(Prepare(c, kDestSecao, 1, [](auto set, int32_t) {
      set("CODIGO").AsInteger(1);
      set("SECAO").AsString("CLASSE GLOBAL");
    }));
    tables.push_back(Prepare(c, kDestSubSecao, size.grupos, [](auto set, int32_t i) {
      set("CODIGO").AsInteger(i);
      set("NOME").AsString("GRUPO");
      set("SECAO").AsInteger(1);
      set("NAOATUALIZA").AsString("N");
      set("ALTERAPRECOENTRADA").AsString("N");
    }));
    tables.push_back(Prepare(c, kDestFornecedores, size.fornecedores, [](auto set, int32_t i) {
      set("CODIGO").AsInteger(i + 1);
      for (const char* col : {"NOME", "RAZAOSOCIAL", "ENDERECO", "BAIRRO", "CIDADE", "INSCRICAOESTADUAL"}) {
        set(col).AsString("DISTRIBUIDORA");
      }
      set("ESTADO").AsString("MG");
      set("CEP").AsString("37550-000");
      set("TELEFONE").AsString("(35)3423-1000");
      set("CGC").AsString("11222333000181");
    }));
    tables.push_back(Prepare(c, kDestConvenios, size.convenios, [](auto set, int32_t i) {
      set("CODIGO").AsInteger(i + 1);
      set("CODIGOINTERNO").AsInteger(i + 1);
      for (const char* col : {"NOME", "ENDERECO", "BAIRRO", "CIDADE"}) set(col).AsString("CONVÊNIO");
      set("ESTADO").AsString("MG");
    }));
    ServerWriter writer(c);
    DiscountStatement discount(writer);
    discount.Prepare();

    Transaction& tr = c.DefaultTransaction();
    bench::BatchWriter block_writer(c, kRowsPerBlock);
    std::vector<std::unique_ptr<RowStatement>> block_statements;
    if (blocks) {
      for (const DatasetDefinition* d : {&kDestClientes, &kDestProdutos, &kDestSecao, &kDestSubSecao,
                                         &kDestFornecedores, &kDestConvenios}) {
        block_statements.push_back(
            block_writer.PrepareWrite(d->table, ToPositional(JoinLines(GenerateStatements(*d).insert))));
      }
    }
    int64_t rows = 0;
    const auto t0 = Clock::now();
    for (size_t t = 0; t < tables.size(); ++t) {
      Prepared& p = tables[t];
      for (Message& m : p.rows) {
        if (blocks) {
          RowStatement& s = *block_statements[t];
          std::memcpy(s.Params().Buffer(), m.Buffer(), RowBytes(m));
          s.Execute();
        } else {
          Checked([&](ThrowStatusWrapper* st) { p.statement->execute(st, tr.Handle(), m.Metadata(), m.Buffer(), nullptr, nullptr); });
          tr.Changed();
        }
        ++rows;
      }
      block_writer.Flush();
    }
    for (int32_t i = 0; i < size.convenios; i += 2) {  // about half the agreements carry a discount
      discount.ParamByName("CONVENIO").AsInteger(i + 1);
      discount.ParamByName("DESCONTO").AsCurrency(Currency::FromUnits(5));
      discount.ExecSQL();
    }
    if (!retain) tr.Commit();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("limit_mode %s\nlimit_rows %lld\nlimit_seconds %.2f\nlimit_rows_per_s %.0f\n", argv[2],
                static_cast<long long>(rows), seconds, rows / seconds);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
