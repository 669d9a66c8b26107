// Who else is connected to the store's database, as the server's own
// monitoring tables tell it (MON$ATTACHMENTS, MON$STATEMENTS, MON$IO_STATS),
// and whether such a connection is doing anything. Findings only: which
// connection, from where, by which program, busy or idle; the app words
// them and decides. Every read runs in a short transaction of its own, so it
// sees the server as it is now and leaves the run's transaction (and its
// reservation) alone. The Connection must be connected and outlive the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "target/connection.h"

namespace sorvan::target {

// One user attachment to the database.
struct Attachment {
  int64_t id = 0;
  std::string user;
  std::string address;  // "127.0.0.1/44670"; empty for the embedded engine
  std::string host;     // the client machine's name
  std::string process;  // the client program's path
  int64_t pid = 0;      // the client's process number, as the client told it
  std::string since;    // "2026-12-17 17:20:49"
};

struct Attachments {
  Attachment self;
  std::vector<Attachment> others;  // in the order they connected
};

// Every user attachment (the server's own, its automatic sweep included,
// left out). A server that will not say
// (monitoring refused) throws.
Attachments ListAttachments(Connection& connection);

// How an attachment stands against this run, judged by facts the server and
// this machine give; never from its program's name alone.
enum class AttachmentKind {
  kOther,         // another program, or ours from another machine
  kOursRunning,   // this program, from this machine, its process alive here
  kOursDeadIdle,  // this program, this machine, its process gone, and idle across every look
  kOursDeadBusy,  // this program, this machine, its process not seen here, but working
};

struct JudgedAttachment {
  Attachment attachment;
  AttachmentKind kind = AttachmentKind::kOther;
};

// What makes an attachment "ours": the program names the app gives (file
// names without folder or ".exe", lower case), or the same program path as
// this run's own.
struct OurProgram {
  std::vector<std::string> names;
};

// Whether the attachment is idle: looked at `looks` times, `pause` apart,
// it never had a statement running and its I/O figures (page reads,
// writes, fetches, marks) never moved. One that leaves counts as idle.
struct IdleProbe {
  int looks = 3;
  std::chrono::milliseconds pause{2500};
  // Waits `pause` (the tests hand in their own clock).
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Judges every other attachment. Only an attachment of ours from this
// machine whose process is gone is probed for idleness (any doubt keeps it
// busy).
std::vector<JudgedAttachment> JudgeAttachments(Connection& connection, const Attachments& found, const OurProgram& ours,
                                               const IdleProbe& probe = {});

// Ends an attachment (DELETE FROM MON$ATTACHMENTS, in a transaction of its
// own; the server rolls back what it had not committed). Throws when the
// server refuses.
void EndAttachment(Connection& connection, int64_t id);

}  // namespace sorvan::target
