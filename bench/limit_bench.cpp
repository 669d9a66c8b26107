// sorvan-bench-limit DSN retain|single|block|server SCALE: the floor under the
// import on the same server and rows. Each of the six tables gets its rows
// through its prepared INSERT (the datasets' own text), every parameter bound,
// values precomputed in memory before the clock starts (no reading, no
// conversion); then one execution of the discount statement per agreement.
// `retain` commits (retaining) after every row, as the import's default mode
// does; `single` commits once at the end; `block` too, with the import's
// own writer sending the rows in blocks (target/block_insert.h); `server`
// has the server insert the rows itself: they are first loaded into a global
// temporary table per table (not timed), then one INSERT ... SELECT per table
// copies them, in one transaction. Prints each table's time, and the
// executions and blocks sent. Password from ISC_PASSWORD.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "core/currency.h"
#include "core/failure.h"
#include "target/block_insert.h"
#include "target/connection.h"
#include "target/dataset_statements.h"
#include "target/discount_statement.h"
#include "target/server_work.h"
#include "target/server_writer.h"
#include "target/fb_client.h"
#include "target/field.h"
#include "stages/stage_table.h"
#include "target/maintenance.h"
#include "target/query.h"
#include "target/sql_params.h"
#include "target/transaction_modes.h"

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

// The SQL type of a parameter, for a table that holds the same values.
std::string TypeText(const MessageItem& item) {
  const std::string n = std::to_string(item.length);
  switch (item.type) {
    case SQL_VARYING: return "VARCHAR(" + n + ")";
    case SQL_TEXT: return "CHAR(" + n + ")";
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_FLOAT: return "FLOAT";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    default: break;
  }
  if (item.scale < 0) {  // the precision that keeps the same storage
    const char* digits = item.type == SQL_SHORT ? "4" : item.type == SQL_LONG ? "9" : "18";
    return "NUMERIC(" + std::string(digits) + "," + std::to_string(-item.scale) + ")";
  }
  return item.type == SQL_SHORT ? "SMALLINT" : item.type == SQL_LONG ? "INTEGER" : "BIGINT";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The global temporary table that holds `definition`'s rows for the
// `server` method: the columns its stage sets, typed as the INSERT's
// parameters.
std::string StagingTable(const DatasetDefinition& definition) { return "BENCH_" + std::string(definition.table); }

void RunSql(Connection& c, const std::string& sql) {
  Query q(c);
  q.SetSQL(sql);
  q.ExecSQL();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[2] : "";
  if (mode != "retain" && mode != "single" && mode != "block" && mode != "server") {
    std::cerr << "uso: sorvan-bench-limit DSN retain|single|block|server ESCALA\n";
    return 64;
  }
  const std::string dsn = argv[1];
  const bool retain = mode == "retain";
  const bool blocks = mode == "block";
  const bool server = mode == "server";
  const auto size = bench::SizeAt(std::atof(argv[3]));
  try {
    Connection c;
    const auto colon = dsn.find(':');
    c.SetServer(dsn.substr(0, colon));
    c.SetPath(dsn.substr(colon + 1));
    if (const char* pw = std::getenv("ISC_PASSWORD")) c.SetPassword(pw);
    // Every mode but `retain` holds its commits for the one at the end.
    std::optional<CommitsHeld> held;
    if (!retain) held.emplace(c.DefaultTransaction());
    c.Connect();
    Query scratch(c);
    PurgeTargetTables(scratch, c.DefaultTransaction(), PlanPurge(c, sorvan::stages::PurgeOrder()),
                      retain ? CommitRule::kEachChange : CommitRule::kAtEnd);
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
    // One row per execution in `retain` and `single`; in blocks otherwise.
    ServerWriter writer(c, blocks || server ? kRowsPerBlock : 1);
    std::optional<ServerWriter::Grouping> grouping;
    if (blocks || server) grouping.emplace(writer, RowGrouping::kBlocks);
    DiscountStatement discount(writer);
    discount.Prepare();
    Transaction& tr = c.DefaultTransaction();
    const DatasetDefinition* definitions[] = {&kDestClientes, &kDestProdutos,     &kDestSecao,
                                              &kDestSubSecao, &kDestFornecedores, &kDestConvenios};

    // Where each table's rows are written: its INSERT, or for `server` the
    // staging table, loaded here before the clock starts.
    std::vector<std::unique_ptr<RowStatement>> inserts;
    std::vector<std::string> copies;  // `server`: each table's INSERT ... SELECT
    for (size_t t = 0; t < tables.size(); ++t) {
      const DatasetDefinition& d = *definitions[t];
      const std::string table(d.table);
      PositionalSql sql = ToPositional(JoinLines(GenerateStatements(d).insert));
      if (server) {
        const Message& params = tables[t].rows.front();
        std::vector<std::string> columns, markers, selected;
        for (size_t k = 0; k < params.Count(); ++k) {
          columns.push_back(tables[t].names[k] + " " + TypeText(params.Item(k)));
          markers.push_back("?");
        }
        for (std::string_view column : d.columns) {
          const bool set = std::find(tables[t].names.begin(), tables[t].names.end(), column) != tables[t].names.end();
          selected.push_back(set ? std::string(column) : "NULL");
        }
        RunSql(c, "CREATE GLOBAL TEMPORARY TABLE " + StagingTable(d) + " (" + Joined(columns) +
                      ") ON COMMIT PRESERVE ROWS");
        tr.Commit();
        std::vector<std::string> all(d.columns.begin(), d.columns.end());
        copies.push_back("INSERT INTO " + table + " (" + Joined(all) + ") SELECT " + Joined(selected) + " FROM " +
                         StagingTable(d));
        sql = PositionalSql{
            "INSERT INTO " + StagingTable(d) + " (" + Joined(tables[t].names) + ") VALUES (" + Joined(markers) + ")",
            tables[t].names};
      }
      inserts.push_back(writer.PrepareRowInsert(server ? StagingTable(d) : table, d.Key(), sql));
    }
    auto send_rows = [&](size_t t) {
      RowStatement& s = *inserts[t];
      if (s.Params().BufferSize() != tables[t].rows.front().BufferSize()) {
        throw Failure("the rows of " + std::string(definitions[t]->table) + " do not fit its statement");
      }
      for (Message& m : tables[t].rows) {
        std::memcpy(s.Params().Buffer(), m.Buffer(), m.BufferSize());
        s.Execute();
      }
      writer.Flush();
    };
    if (server) {
      for (size_t t = 0; t < tables.size(); ++t) send_rows(t);
      tr.Commit();  // the staging tables keep their rows
    }

    int64_t rows = 0;
    const auto t0 = Clock::now();
    std::vector<ServerWork> work;  // what the server did per table, printed after the clock stops
    for (size_t t = 0; t < tables.size(); ++t) {
      const ServerWork before = ReadServerWork(c);
      const auto start = Clock::now();
      if (server) {
        RunSql(c, copies[t]);
      } else {
        send_rows(t);
      }
      rows += static_cast<int64_t>(tables[t].rows.size());
      std::printf("limit_table %s %zu %.2f\n", std::string(definitions[t]->table).c_str(), tables[t].rows.size(),
                  std::chrono::duration<double>(Clock::now() - start).count());
      work.push_back(ReadServerWork(c) - before);
    }
    for (int32_t i = 0; i < size.convenios; i += 2) {  // about half the agreements carry a discount
      discount.ParamByName("CONVENIO").AsInteger(i + 1);
      discount.ParamByName("DESCONTO").AsCurrency(Currency::FromUnits(5));
      discount.ExecSQL();
    }
    if (!retain) tr.Commit();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // What was sent, to show the method measured was the one taken (for
    // `server`, the load of the staging tables before the clock started).
    int64_t executions = 0, block_count = 0;
    for (const DatasetDefinition* d : definitions) {
      const std::string table = server ? StagingTable(*d) : std::string(d->table);
      executions += writer.Executions(table);
      block_count += writer.Blocks(table);
    }
    std::printf("limit_mode %s\nlimit_rows %lld\nlimit_seconds %.2f\nlimit_rows_per_s %.0f\n", mode.c_str(),
                static_cast<long long>(rows), seconds, rows / seconds);
    std::printf("limit_executions %lld\nlimit_blocks %lld\n", static_cast<long long>(executions),
                static_cast<long long>(block_count));
    // The server's own counts per table: inserts, backouts, purges,
    // expunges, page reads, writes, fetches, marks.
    for (size_t t = 0; t < work.size(); ++t) {
      const ServerWork& w = work[t];
      std::printf("limit_server %s %lld %lld %lld %lld %lld %lld %lld %lld\n",
                  std::string(definitions[t]->table).c_str(), static_cast<long long>(w.inserts),
                  static_cast<long long>(w.backouts), static_cast<long long>(w.purges),
                  static_cast<long long>(w.expunges), static_cast<long long>(w.page_reads),
                  static_cast<long long>(w.page_writes), static_cast<long long>(w.page_fetches),
                  static_cast<long long>(w.page_marks));
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
