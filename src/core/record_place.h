// Which legacy record something came from, in the operator's words: every
// message that names a record says so through here. Records count from 1 in
// file order; an empty field is left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvan {

// The place itself, within a sentence: "campo <field>, registro <n>", or
// "registro <n>".
std::string RecordPlace(std::string_view field, uint32_t record);

// The line under a failure: "Arquivo <file>, campo <field>, registro <n>.",
// with " (valor gravado: '<stored>')" before the full stop when given.
std::string RecordLine(std::string_view file, std::string_view field, uint32_t record, std::string_view stored = {});

// The line under a value met in two records of one file: "Arquivo <file>,
// campo <field>, registros <first> e <again>."
std::string RecordsLine(std::string_view file, std::string_view field, uint32_t first, uint32_t again);

// After a reason whose file goes without saying (a dropped product's):
// " (campo <field>, registro <n>)", or " (registro <n>)".
std::string RecordNote(std::string_view field, uint32_t record);

}  // namespace sorvan
