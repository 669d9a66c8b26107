#include "target/store_attachments.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>

#include "core/platform.h"
#include "target/catalog_query.h"
#include "target/fb_client.h"

namespace sorvan::target {
namespace {

int64_t Number(const std::optional<std::string>& text) {
  try {
    return text ? std::stoll(*text) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The program's file name, lower case, without folder or ".exe".
std::string ProgramName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

// The same client machine: the same address (without the port) and the same
// machine name, both known. The embedded engine's attachments (no address)
// are this process's own.
bool SameMachine(const Attachment& a, const Attachment& self) {
  auto machine = [](const std::string& address) { return address.substr(0, address.find('/')); };
  if (a.address.empty() || self.address.empty()) return a.address.empty() && self.address.empty();
  // Windows machine names know no letter case (Wine reports this machine's
  // in capitals).
  auto folded = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  return machine(a.address) == machine(self.address) && folded(a.host) == folded(self.host);
}

// Another attachment of this very process is not a run of ours (a program
// of ours holds one connection): it is told as any other program.
bool Ours(const Attachment& a, const Attachment& self, const OurProgram& ours) {
  if (a.pid != 0 && a.pid == self.pid && SameMachine(a, self)) return false;
  if (!self.process.empty() && a.process == self.process) return true;
  const std::string name = ProgramName(a.process);
  return !name.empty() && std::find(ours.names.begin(), ours.names.end(), name) != ours.names.end();
}

// What an attachment is doing at one look: statements running, I/O figures.
struct Activity {
  int64_t running = 0;
  std::vector<int64_t> io;
  bool operator==(const Activity&) const = default;
};

std::map<int64_t, Activity> LookAt(Connection& connection, const std::vector<int64_t>& ids) {
  static const std::string kSql =
      "SELECT A.MON$ATTACHMENT_ID, "
      "(SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID "
      "AND S.MON$STATE = 1), "
      "I.MON$PAGE_READS, I.MON$PAGE_WRITES, I.MON$PAGE_FETCHES, I.MON$PAGE_MARKS "
      "FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID";
  std::map<int64_t, Activity> seen;
  for (const TextRow& row : ReadRowsApart(connection, kSql)) {
    const int64_t id = Number(row[0]);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    Activity a;
    a.running = Number(row[1]);
    for (size_t i = 2; i < row.size(); ++i) a.io.push_back(Number(row[i]));
    seen[id] = std::move(a);
  }
  return seen;
}

// The ids among `ids` that were idle at every look: no statement running,
// I/O figures unchanged. One gone at a later look counts as idle from then.
std::vector<int64_t> IdleOnes(Connection& connection, const std::vector<int64_t>& ids, const IdleProbe& probe) {
  std::map<int64_t, Activity> first = LookAt(connection, ids);
  std::vector<int64_t> idle;
  for (int64_t id : ids) {
    const auto at = first.find(id);
    if (at == first.end() || at->second.running == 0) idle.push_back(id);
  }
  for (int look = 1; look < probe.looks && !idle.empty(); ++look) {
    if (probe.sleep) probe.sleep(probe.pause);
    else std::this_thread::sleep_for(probe.pause);
    const std::map<int64_t, Activity> now = LookAt(connection, idle);
    std::erase_if(idle, [&](int64_t id) {
      const auto is = now.find(id);
      if (is == now.end()) return false;  // gone: nothing left to do
      const auto was = first.find(id);
      return is->second.running != 0 || was == first.end() || !(is->second == was->second);
    });
  }
  return idle;
}

}  // namespace

Attachments ListAttachments(Connection& connection) {
  static const std::string kSql =
      "SELECT MON$ATTACHMENT_ID, TRIM(MON$USER), TRIM(COALESCE(MON$REMOTE_ADDRESS, '')), "
      "TRIM(COALESCE(MON$REMOTE_HOST, '')), TRIM(COALESCE(MON$REMOTE_PROCESS, '')), COALESCE(MON$REMOTE_PID, 0), "
      "CAST(MON$TIMESTAMP AS VARCHAR(24)), IIF(MON$ATTACHMENT_ID = CURRENT_CONNECTION, 1, 0) "
      "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
      // The server's own automatic sweep (garbage collection) is no program.
      "AND NOT (MON$USER = 'SWEEPER' AND MON$REMOTE_PROTOCOL IS NULL) "
      "ORDER BY MON$TIMESTAMP, MON$ATTACHMENT_ID";
  Attachments found;
  for (const TextRow& row : ReadRowsApart(connection, kSql)) {
    Attachment a{Number(row[0]),
                 row[1].value_or("?"),
                 row[2].value_or(""),
                 row[3].value_or(""),
                 row[4].value_or(""),
                 Number(row[5]),
                 row[6].value_or("").substr(0, 19)};
    if (row[7].value_or("0") == "1") found.self = std::move(a);
    else found.others.push_back(std::move(a));
  }
  return found;
}

std::vector<JudgedAttachment> JudgeAttachments(Connection& connection, const Attachments& found, const OurProgram& ours,
                                               const IdleProbe& probe) {
  std::vector<JudgedAttachment> judged;
  std::vector<int64_t> gone;
  for (const Attachment& a : found.others) {
    JudgedAttachment j{a, AttachmentKind::kOther};
    if (Ours(a, found.self, ours) && SameMachine(a, found.self)) {
      // A process number of 0 says nothing: taken as running.
      if (ProcessRunning(a.pid)) {
        j.kind = AttachmentKind::kOursRunning;
      } else {
        j.kind = AttachmentKind::kOursDeadBusy;
        gone.push_back(a.id);
      }
    }
    judged.push_back(std::move(j));
  }
  if (gone.empty()) return judged;
  const std::vector<int64_t> idle = IdleOnes(connection, gone, probe);
  for (JudgedAttachment& j : judged) {
    if (j.kind == AttachmentKind::kOursDeadBusy && std::find(idle.begin(), idle.end(), j.attachment.id) != idle.end()) {
      j.kind = AttachmentKind::kOursDeadIdle;
    }
  }
  return judged;
}

void EndAttachment(Connection& connection, int64_t id) {
  SideTransaction ending(connection, SideTransaction::kWrite);
  // The id is the server's own number, written back as digits.
  const std::string sql = "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + std::to_string(id);
  Firebird::IAttachment* att = connection.Attachment();
  Checked([&](Firebird::ThrowStatusWrapper* st) {
    att->execute(st, ending.Handle(), 0, sql.c_str(), kSqlDialect, nullptr, nullptr, nullptr, nullptr);
  });
  ending.Commit();
}

}  // namespace sorvan::target
