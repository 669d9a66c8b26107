// One code page for the files of one folder that do not say theirs. The
// files of a legacy folder were written by one program in one code page; but
// a table with few accented names gives too little evidence on its own, and
// would fall back to Windows-1252 beside a table clearly detected as DOS 850
// ("SÇO JOÇO" in one table, "SÃO JOÃO" in the next). So the text bytes of
// every open file without a mark (nor a setting or .cpg deciding for it) are
// weighed together, and the page they point to is used for all of them, with
// evidence that says so. Tables with a mark, a .cpg or the setting keep theirs.
#pragma once

#include <span>

#include "legacy/legacy_table.h"

namespace sorvan::legacy {

// The tables must be open; before any of their text is read.
void DecideFolderCodePage(std::span<LegacyTable* const> tables);

}  // namespace sorvan::legacy
