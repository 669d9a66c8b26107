// Where a file the program writes goes, byte by byte: a new file on disk
// (FileSink), or nowhere but a count (CountingSink: how big the file would
// be, for a dry run). The writer calls Write as often as it likes and
// Finish once, when everything is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace sorvan {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Everything written is where it goes for good.
  virtual void Finish() = 0;
};

// A file that could not be created, written or synced to disk: its path,
// and why in Portuguese ("disco cheio", "sem permissão para gravar", ...,
// or the system's own text).
class FileNotWritten : public Failure {
 public:
  FileNotWritten(std::filesystem::path path, std::string reason);
  const std::filesystem::path& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::filesystem::path path_;
  std::string reason_;
};

// The reason FileNotWritten gives for the system's error number `error`.
std::string WhyNotWritten(int error);

// A file created by the sink: never one that exists already (the
// constructor refuses it). Writes are buffered; Finish flushes them, syncs
// the file to disk and closes it. A FileSink that goes without a Finish
// that succeeded removes its partial file. Every failure throws
// FileNotWritten.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::filesystem::path path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void Write(std::string_view bytes) override;
  void Finish() override;
  const std::filesystem::path& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(int error);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool finished_ = false;
};

// Counts the bytes written and keeps none.
class CountingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  void Finish() override {}
  uint64_t Bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

}  // namespace sorvan
