// Where a dBASE file's bytes come from: a file opened read-only (others may
// keep it open and read it; on Windows none may write it while it is open)
// or a block of memory (tests and the fuzzer). A source reads at explicit offsets, so several readers may share
// one source without disturbing each other. A MemorySource does not own its
// bytes: the caller keeps them alive while the source is in use.
#pragma once

#include "core/paths.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace sorvan::legacy {

// How a source stands against what it was when opened.
enum class SourceChange { kNone, kSize, kTime, kGone };

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size in bytes, as taken when the source was opened.
  virtual uint64_t Size() const = 0;
  // Fills `into` with the bytes at `offset`; throws Failure when they cannot
  // all be read.
  virtual void ReadAt(uint64_t offset, std::span<uint8_t> into) = 0;
  // How messages name the source: the file's full path, or a label.
  virtual const std::string& Label() const = 0;
  // Whether the file's size or modification time differ now from when it
  // was opened (another program wrote it). A block of memory never changes.
  virtual SourceChange ChangeSinceOpen() const { return SourceChange::kNone; }
};

class FileSource final : public ByteSource {
 public:
  // Opens `path` for reading; throws Failure naming the path and the reason.
  explicit FileSource(const std::filesystem::path& path);
  uint64_t Size() const override { return size_; }
  void ReadAt(uint64_t offset, std::span<uint8_t> into) override;
  const std::string& Label() const override { return label_; }
  SourceChange ChangeSinceOpen() const override;

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::filesystem::path path_;
  std::unique_ptr<std::FILE, Closer> file_;
  uint64_t size_ = 0;
  std::filesystem::file_time_type modified_{};
  std::string label_;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(std::span<const uint8_t> bytes, std::string label);
  uint64_t Size() const override { return bytes_.size(); }
  void ReadAt(uint64_t offset, std::span<uint8_t> into) override;
  const std::string& Label() const override { return label_; }

 private:
  std::span<const uint8_t> bytes_;
  std::string label_;
};

}  // namespace sorvan::legacy
