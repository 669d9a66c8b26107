#include "legacy/byte_source.h"

#include <cerrno>
#include <cstring>

#include "core/failure.h"

namespace sorvan::legacy {

FileSource::FileSource(const std::filesystem::path& path) : label_(PathToUtf8(path)) {
  errno = 0;
  // An input stream opens read-only and does not lock the file against
  // other readers or writers.
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) {
    const int error = errno;
    throw Failure("Não foi possível abrir o arquivo " + label_ + ": " +
                  (error != 0 ? std::strerror(error) : "motivo desconhecido"));
  }
  stream_.seekg(0, std::ios::end);
  const std::streamoff end = stream_.tellg();
  if (!stream_ || end < 0) throw Failure("Não foi possível ler o tamanho do arquivo " + label_);
  size_ = static_cast<uint64_t>(end);
}

void FileSource::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  if (into.empty()) return;
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
  if (!stream_ || static_cast<size_t>(stream_.gcount()) != into.size()) {
    throw Failure("Não foi possível ler " + std::to_string(into.size()) + " bytes na posição " +
                  std::to_string(offset) + " do arquivo " + label_);
  }
}

MemorySource::MemorySource(std::span<const uint8_t> bytes, std::string label)
    : bytes_(bytes), label_(std::move(label)) {}

void MemorySource::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  if (into.empty()) return;
  if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
    throw Failure("Não foi possível ler " + std::to_string(into.size()) + " bytes na posição " +
                  std::to_string(offset) + " de " + label_);
  }
  std::memcpy(into.data(), bytes_.data() + offset, into.size());
}

}  // namespace sorvan::legacy
