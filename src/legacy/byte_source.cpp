/*
 * Serves bytes at explicit offsets from an open file or a block of memory, and turns a short read
 * into a Failure that names the position and the source. A file's size and modification time are
 * taken once, at opening, and the change check compares later values with them. File reads share
 * one FILE position, so each non-empty read seeks first.
 */
#include "legacy/byte_source.h"

#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "core/platform.h"

namespace sorvan::legacy {

FileSource::FileSource(const std::filesystem::path& path) : path_(path), label_(PathToUtf8(path)) {
  // Cleared so that a failure that sets no errno reports an unknown reason, not a stale one.
  errno = 0;
  file_.reset(OpenHeldForReading(path));
  if (!file_) {
    const int error = errno;
    throw Failure("Não foi possível abrir o arquivo " + label_ + ": " +
                  (error != 0 ? std::strerror(error) : "motivo desconhecido"));
  }
  std::error_code failed;
  size_ = std::filesystem::file_size(path, failed);
  if (failed) throw Failure("Não foi possível ler o tamanho do arquivo " + label_ + ": " + failed.message());
  modified_ = std::filesystem::last_write_time(path, failed);
  if (failed) throw Failure("Não foi possível ler a data do arquivo " + label_ + ": " + failed.message());
}

void FileSource::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  if (into.empty()) return;
  if (!SeekTo(file_.get(), offset) || std::fread(into.data(), 1, into.size(), file_.get()) != into.size()) {
    std::clearerr(file_.get());
    throw Failure("Não foi possível ler " + std::to_string(into.size()) + " bytes na posição " +
                  std::to_string(offset) + " do arquivo " + label_);
  }
}

SourceChange FileSource::ChangeSinceOpen() const {
  std::error_code failed;
  const uint64_t size = std::filesystem::file_size(path_, failed);
  if (failed) return SourceChange::kGone;
  // Size is compared first, so a file changed in both size and time reports kSize.
  if (size != size_) return SourceChange::kSize;
  const auto modified = std::filesystem::last_write_time(path_, failed);
  if (failed) return SourceChange::kGone;
  return modified == modified_ ? SourceChange::kNone : SourceChange::kTime;
}

MemorySource::MemorySource(std::span<const uint8_t> bytes, std::string label)
    : bytes_(bytes), label_(std::move(label)) {}

void MemorySource::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  if (into.empty()) return;
  // Subtracting after the offset check avoids wraparound in offset + size. With 100 bytes, offset
  // 90 and 20 wanted, 20 > 10 throws.
  if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
    throw Failure("Não foi possível ler " + std::to_string(into.size()) + " bytes na posição " +
                  std::to_string(offset) + " de " + label_);
  }
  std::memcpy(into.data(), bytes_.data() + offset, into.size());
}

}  // namespace sorvan::legacy
