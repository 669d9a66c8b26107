/*
 * Creates, reads and drops real databases through Firebird's object interface, so that tests can
 * compare what a run left behind. The reading methods work through attachments of their own, so
 * they see only what other connections have committed. Rows has values converted to text, and
 * Count, Generator and Snapshot build on it; Blob and ExactDump read the native form instead. The
 * constructor creates the file and its schema, and the destructor drops it, so other connections
 * to the database should be closed by then.
 */
#include "support/test_database.h"

#include <algorithm>

#include "core/platform.h"
#include "support/schema_file.h"

#include <firebird/Interface.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "target/connection.h"
#include "target/fb_client.h"

namespace sorvan::testing {

using namespace Firebird;
using sorvan::target::Checked;
using sorvan::target::Master;
using sorvan::target::Util;

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Opens the database, or creates it when `create` is set. `charset` is the character set in which
// this attachment exchanges text: UTF8 makes the server convert, while ExactDump passes NONE to
// get the stored bytes.
IAttachment* Attach(const std::string& dsn, const ServerLogin& login, bool create, const char* charset = "UTF8") {
  UseUtf8SystemText();
  return Checked([&](ThrowStatusWrapper* st) {
    IXpbBuilder* dpb = Util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    // Declares the strings in this parameter block, file names included, to be UTF-8.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    dpb->insertString(st, isc_dpb_user_name, login.user.c_str());
    dpb->insertString(st, isc_dpb_password, login.password.c_str());
    dpb->insertString(st, isc_dpb_lc_ctype, charset);
    dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    if (create) {
      dpb->insertInt(st, isc_dpb_page_size, 8192);
      // Columns declared without a character set of their own store ISO8859_1, whatever set the
      // attachment uses.
      dpb->insertString(st, isc_dpb_set_db_charset, "ISO8859_1");
      dpb->insertInt(st, isc_dpb_force_write, 0);  // tests keep per-row commits, without the disk syncs
    }
    IProvider* prov = Master()->getDispatcher();
    IAttachment* att = create ? prov->createDatabase(st, dsn.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st))
                              : prov->attachDatabase(st, dsn.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
    prov->release();
    dpb->dispose();
    return att;
  });
}

void Detach(IAttachment* att) {
  // A successful detach also releases the interface, so `att` must not be used afterwards.
  Checked([&](ThrowStatusWrapper* st) { att->detach(st); });
}

// Each statement is committed by itself while the same transaction handle goes on, so if one
// fails, those before it stay in the database.
void RunAll(IAttachment* att, const std::vector<std::string>& statements) {
  Checked([&](ThrowStatusWrapper* st) {
    ITransaction* tra = att->startTransaction(st, 0, nullptr);
    for (const auto& sql : statements) {
      att->execute(st, tra, 0, sql.c_str(), target::kSqlDialect, nullptr, nullptr, nullptr, nullptr);
      tra->commitRetaining(st);  // DDL must be committed before later statements use it
    }
    tra->commit(st);
  });
}

}  // namespace

ServerLogin TestServerLogin() {
  ServerLogin login{Env("SORVAN_TEST_SERVER", "127.0.0.1"), Env("ISC_USER", "SYSDBA"), Env("ISC_PASSWORD", "")};
  // An empty password is refused here, before any attempt to reach the server.
  if (login.password.empty()) {
    throw std::runtime_error(
        "ISC_PASSWORD is not set: run the tests through scripts/test.sh, "
        "which starts the test server and sets it");
  }
  return login;
}

std::filesystem::path TestDatabaseFolder() {
  std::filesystem::path dir = Env("SORVAN_TEST_DB_DIR", "/tmp/sorvan-test-databases");
  std::filesystem::create_directories(dir);
  // Every user may create files here, which the server needs when it runs under another account;
  // the sticky bit limits deletion to a file's owner, the folder's owner or root.
  std::filesystem::permissions(dir, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  return dir;
}

// The name decides both paths: "vendas" gives vendas.fdb and the folder vendas-copias. Two objects
// alive at once therefore need different names, as the second would remove the first one's files.
TestDatabase::TestDatabase(const std::string& name, const std::vector<std::string>& ddl)
    : login_(TestServerLogin()), path_(TestDatabaseFolder() / (name + ".fdb")) {
  std::error_code ignored;
  // Clears what an earlier run with this name left. Errors are ignored here because creating the
  // database does not overwrite: a file that could not be removed makes the creation below fail.
  std::filesystem::remove(path_, ignored);
  std::filesystem::remove_all(CopyFolder(), ignored);
  IAttachment* att = Attach(Dsn(), login_, true);
  RunAll(att, ddl.empty() ? SchemaStatements(SchemaFile()) : ddl);
  Detach(att);
}

TestDatabase::~TestDatabase() {
  std::error_code kept;
  std::filesystem::remove_all(CopyFolder(), kept);
  // No exception may leave a destructor. If the server cannot attach or drop, for instance because
  // another connection is still open, the file itself is removed as far as permissions allow.
  try {
    IAttachment* att = Attach(Dsn(), login_, false);
    // Dropping also ends the attachment, so no Detach follows.
    Checked([&](ThrowStatusWrapper* st) { att->dropDatabase(st); });
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

void TestDatabase::Execute(const std::vector<std::string>& statements) const {
  IAttachment* att = Attach(Dsn(), login_, false);
  RunAll(att, statements);
  Detach(att);
}

// Takes the statement's own output description, rewrites every column in it as text, and opens the
// cursor with the result, so that Firebird does the conversions and the loop below has a single
// layout to read.
std::vector<Row> TestDatabase::Rows(const std::string& select) const {
  // The room for one value in bytes, not characters: 400 bytes hold 100 characters of four bytes
  // each.
  constexpr unsigned kWidth = 400;
  IAttachment* att = Attach(Dsn(), login_, false);
  std::vector<Row> rows;
  Checked([&](ThrowStatusWrapper* st) {
    ITransaction* tra = att->startTransaction(st, 0, nullptr);
    IStatement* stmt =
        att->prepare(st, tra, 0, select.c_str(), target::kSqlDialect, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* described = stmt->getOutputMetadata(st);
    IMetadataBuilder* builder = described->getBuilder(st);
    const unsigned count = described->getCount(st);
    for (unsigned i = 0; i < count; ++i) {  // every column as UTF-8 text
      // The added 1 is Firebird's mark for a nullable column; with it each value has a null
      // indicator.
      builder->setType(st, i, SQL_VARYING + 1);
      builder->setLength(st, i, kWidth);
      builder->setCharSet(st, i, 4);
      // A NUMERIC column comes with a scale of its own, which must not carry over to the text
      // type.
      builder->setScale(st, i, 0);
    }
    IMessageMetadata* out = builder->getMetadata(st);
    builder->release();
    described->release();
    // One buffer serves all rows: each fetch overwrites it, so values are copied out before the
    // next.
    std::vector<unsigned char> buffer(out->getMessageLength(st));
    IResultSet* rs = stmt->openCursor(st, tra, nullptr, nullptr, out, 0);
    while (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
      Row row;
      for (unsigned i = 0; i < count; ++i) {
        int16_t null_flag;
        // The indicator is a 16-bit number kept apart from the value: zero means a value is
        // present, anything else NULL.
        std::memcpy(&null_flag, &buffer[out->getNullOffset(st, i)], 2);
        if (null_flag) {
          row.push_back(std::nullopt);
          continue;
        }
        uint16_t len;
        const unsigned char* p = &buffer[out->getOffset(st, i)];
        // A VARCHAR is a 16-bit length followed by its bytes: "abc" is the number 3 and then three
        // bytes from p + 2. What lies beyond them is not part of the value.
        std::memcpy(&len, p, 2);
        row.push_back(std::string(reinterpret_cast<const char*>(p + 2), len));
      }
      rows.push_back(std::move(row));
    }
    rs->close(st);
    out->release();
    stmt->free(st);
    tra->commit(st);
  });
  Detach(att);
  return rows;
}

// Leaves the column in its native type, so the row holds only a blob id, which is then opened in
// the same transaction and read piece by piece. A query without rows gives an empty string.
std::string TestDatabase::Blob(const std::string& select) const {
  IAttachment* att = Attach(Dsn(), login_, false);
  std::string bytes;
  Checked([&](ThrowStatusWrapper* st) {
    ITransaction* tra = att->startTransaction(st, 0, nullptr);
    IStatement* stmt =
        att->prepare(st, tra, 0, select.c_str(), target::kSqlDialect, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = stmt->getOutputMetadata(st);
    std::vector<unsigned char> buffer(out->getMessageLength(st));
    IResultSet* rs = stmt->openCursor(st, tra, nullptr, nullptr, out, 0);
    if (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
      ISC_QUAD id;
      std::memcpy(&id, &buffer[out->getOffset(st, 0)], sizeof id);
      IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
      char segment[4096];
      unsigned length = 0;
      for (;;) {
        const int result = blob->getSegment(st, sizeof segment, segment, &length);
        // RESULT_SEGMENT means that the buffer was filled before the segment ended; that piece
        // counts too, and the next call continues from there.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) break;
        bytes.append(segment, length);
      }
      blob->close(st);
    }
    rs->close(st);
    out->release();
    stmt->free(st);
    tra->commit(st);
  });
  Detach(att);
  return bytes;
}

int64_t TestDatabase::Count(const std::string& table) const {
  // COUNT(*) gives exactly one row and never NULL, so both at(0) and the dereference hold even for
  // an empty table.
  return std::stoll(*Rows("SELECT COUNT(*) FROM " + table).at(0).at(0));
}

int64_t TestDatabase::Generator(const std::string& name) const {
  // Adding 0 reads the generator without moving it, and RDB$DATABASE has exactly one row. The name
  // goes into the SQL as given, so one that needs quotes must arrive quoted.
  return std::stoll(*Rows("SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE").at(0).at(0));
}

// Each table and generator is read through a separate attachment, so the result is one consistent
// state only if nothing commits meanwhile.
std::vector<std::string> TestDatabase::Snapshot() const {
  static const char* const kGenerators[] = {"GEN_CLIENTES_ID", "GEN_SECAO_ID", "GEN_SUBSECAO_ID", "GEN_FORNECEDORES_ID",
                                            "GEN_CONVENIOS_ID"};
  std::vector<std::string> lines;
  // Every table of the database, the store's other tables included.
  const auto tables = Rows(
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
      "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
  for (const auto& table : tables) {
    // Quoted as stored: a name may hold spaces or double quotes.
    std::string quoted = "\"";
    // Doubles each inner quote: a table stored as A"B is selected as "A""B".
    for (char c : *table[0]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    for (const auto& row : Rows("SELECT * FROM " + quoted + "\" ORDER BY 1")) {
      std::string line = *table[0];
      // NULL gets a mark of its own, so it differs from an empty text: a row may read
      // "T|1|<null>|".
      for (const auto& v : row) line += "|" + v.value_or("<null>");
      lines.push_back(line);
    }
  }
  std::sort(lines.begin(), lines.end());  // rows with equal first columns in any order
  // Added after the sort, so the generators stay at the end in a fixed order.
  for (const char* g : kGenerators) lines.push_back(std::string(g) + "=" + std::to_string(Generator(g)));
  return lines;
}

// Reads all the tables in one transaction and writes out each value's bytes without conversion, so
// that even differences a text form would hide show up. The names are quoted and so must match the
// stored case.
std::vector<std::string> TestDatabase::ExactDump(const std::vector<std::string>& tables,
                                                 const std::vector<std::string>& generators) const {
  static const char kHex[] = "0123456789abcdef";
  // Two digits per byte, high half first: byte 199 is 12 * 16 + 7 and becomes "c7".
  const auto hex = [](const unsigned char* p, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += std::string{kHex[p[i] >> 4], kHex[p[i] & 15]};
    return text;
  };
  std::vector<std::string> lines;
  // In NONE, the server hands every text over as the bytes it stores.
  IAttachment* att = Attach(Dsn(), login_, false, "NONE");
  Checked([&](ThrowStatusWrapper* st) {
    ITransaction* tra = att->startTransaction(st, 0, nullptr);
    for (const std::string& table : tables) {
      IStatement* stmt = att->prepare(st, tra, 0, ("SELECT * FROM \"" + table + "\"").c_str(), target::kSqlDialect,
                                      IStatement::PREPARE_PREFETCH_METADATA);
      IMessageMetadata* out = stmt->getOutputMetadata(st);
      const unsigned count = out->getCount(st);
      std::vector<unsigned char> buffer(out->getMessageLength(st));
      IResultSet* rs = stmt->openCursor(st, tra, nullptr, nullptr, out, 0);
      while (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
        std::string line = table;
        for (unsigned i = 0; i < count; ++i) {
          line += std::string("|") + out->getField(st, i) + "=";
          int16_t null_flag;
          std::memcpy(&null_flag, &buffer[out->getNullOffset(st, i)], 2);
          const unsigned char* data = &buffer[out->getOffset(st, i)];
          // The lowest bit only says whether the column is nullable; cleared, 449 and 448 both
          // compare equal to SQL_VARYING.
          const unsigned type = out->getType(st, i) & ~1u;
          if (null_flag) {
            line += "<null>";
          } else if (type == SQL_VARYING) {
            // Only the used length is dumped, as the bytes after it may be left from an earlier
            // row.
            uint16_t length;
            std::memcpy(&length, data, 2);
            line += hex(data + 2, length);
          } else if (type == SQL_BLOB) {
            // The id only locates the blob and can differ between two equal databases, so the
            // contents are dumped: "abc" becomes "blob:3:616263".
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
            std::string bytes;
            char piece[8192];
            unsigned got = 0;
            while (blob->getSegment(st, sizeof piece, piece, &got) != IStatus::RESULT_NO_DATA) bytes.append(piece, got);
            blob->close(st);
            line += "blob:" + std::to_string(bytes.size()) + ":" +
                    hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
          } else {
            // Other types are dumped at their full declared length, so a CHAR includes its
            // padding.
            line += hex(data, out->getLength(st, i));
          }
        }
        lines.push_back(line);
      }
      rs->close(st);
      out->release();
      stmt->free(st);
    }
    tra->commit(st);
  });
  Detach(att);
  // The queries have no ORDER BY; sorting makes two dumps comparable whatever order the rows came
  // in.
  std::sort(lines.begin(), lines.end());
  // Quoted here because Generator puts the name into its SQL unchanged.
  for (const std::string& g : generators) lines.push_back(g + "=" + std::to_string(Generator("\"" + g + "\"")));
  return lines;
}

void PointTo(target::Connection& connection, const ServerLogin& login, const std::filesystem::path& path) {
  connection.SetUsername(login.user);
  connection.SetPassword(login.password);
  connection.SetServer(login.server);
  connection.SetPath(path.string());
}

void ConnectTo(target::Connection& connection, const TestDatabase& db) {
  PointTo(connection, db.Login(), db.Path());
  connection.Connect();
}

std::vector<std::string> WithoutTable(std::vector<std::string> snapshot, const std::string& table) {
  // The bar belongs to the prefix, so removing "ITEM" keeps the rows of "ITEM_X"; generator lines
  // have "=" after the name and stay as well.
  std::erase_if(snapshot, [&table](const std::string& line) { return line.rfind(table + "|", 0) == 0; });
  return snapshot;
}

}  // namespace sorvan::testing
