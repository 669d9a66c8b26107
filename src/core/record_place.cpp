/*
 * Builds the Portuguese phrases that point to a record in a file. RecordLine and RecordNote wrap
 * RecordPlace, and FieldPart supplies the optional field to the singular and plural forms alike.
 */
#include "core/record_place.h"

#include "core/message_text.h"

namespace sorvan {
namespace {

// The trailing comma and space belong to this part, so an empty field leaves no stray punctuation.
std::string FieldPart(std::string_view field) {
  return field.empty() ? std::string() : "campo " + std::string(field) + ", ";
}

}  // namespace

std::string RecordPlace(std::string_view field, uint32_t record) {
  return FieldPart(field) + "registro " + std::to_string(record);
}

std::string RecordLine(std::string_view file, std::string_view field, uint32_t record, std::string_view stored) {
  std::string line = "Arquivo " + std::string(file) + ", " + RecordPlace(field, record);
  if (!stored.empty()) line += " (valor gravado: '" + ShownValue(stored) + "')";
  return line + ".";
}

std::string RecordsLine(std::string_view file, std::string_view field, uint32_t first, uint32_t again) {
  return "Arquivo " + std::string(file) + ", " + FieldPart(field) + "registros " + std::to_string(first) + " e " +
         std::to_string(again) + ".";
}

std::string RecordNote(std::string_view field, uint32_t record) { return " (" + RecordPlace(field, record) + ")"; }

}  // namespace sorvan
