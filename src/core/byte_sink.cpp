/*
 * Writes a new file through a buffered C stream and turns system error numbers into Portuguese
 * reasons. The file is kept only if Finish gets through both sync and close; until then finished_
 * is false and the destructor deletes it.
 */
#include "core/byte_sink.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/paths.h"
#include "core/platform.h"

namespace sorvan {

std::string WhyNotWritten(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "disco cheio";
    case EACCES:
    case EPERM: return "sem permissão para gravar";
    case EROFS: return "o disco só permite leitura";
    case EEXIST: return "o arquivo já existe";
    default: return std::generic_category().message(error);
  }
}

namespace {

constexpr size_t kBufferBytes = 1 << 16;

}  // namespace

FileNotWritten::FileNotWritten(std::filesystem::path path, std::string reason)
    : Failure("Não foi possível gravar o arquivo " + PathToUtf8(path) + ": " + reason + "."),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

FileSink::FileSink(std::filesystem::path path) : path_(std::move(path)) {
  file_ = CreateNewFile(path_);
  // When a constructor throws, its destructor doesn't run, so a file that already existed isn't
  // removed here.
  if (file_ == nullptr) throw FileNotWritten(path_, WhyNotWritten(errno));
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

FileSink::~FileSink() {
  if (finished_) return;
  // Closed before the removal, as Windows normally refuses to delete an open file.
  if (file_ != nullptr) std::fclose(file_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void FileSink::Fail(int error) {
  // The file is left to the destructor, which removes it.
  throw FileNotWritten(path_, WhyNotWritten(error));
}

void FileSink::Write(std::string_view bytes) {
  if (file_ == nullptr) Fail(EBADF);
  if (bytes.empty()) return;
  // Cleared so that an older error isn't reported; if the write fails without setting errno, EIO
  // stands in.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno != 0 ? errno : EIO);
}

void FileSink::Finish() {
  if (file_ == nullptr) Fail(EBADF);
  errno = 0;
  if (!SyncToDisk(file_, path_)) Fail(errno != 0 ? errno : EIO);
  // file_ is emptied before fclose, which ends the stream even when it fails, so the destructor
  // can't close it twice.
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0) Fail(errno != 0 ? errno : EIO);
  finished_ = true;
}

}  // namespace sorvan
