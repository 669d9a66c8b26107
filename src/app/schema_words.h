// The operator's sentences for what the checks of the store's structure
// find before anything changes (target/target_checks, privileges,
// outside_references, outside_triggers): a table, column or generator
// missing or unusable, the privileges the user lacks, the rows of other
// tables that refer to the replaced ones, the triggers that act outside the
// run's transaction. Portuguese, LF line breaks; pure functions: no server,
// no state.
#pragma once

#include <string>
#include <vector>

#include "target/outside_references.h"
#include "target/outside_triggers.h"
#include "target/privileges.h"
#include "target/target_checks.h"

namespace sorvan {

std::string SchemaProblemText(const target::SchemaProblem& problem);

// The refusal for privileges the user lacks, with the GRANTs that give them.
std::string PrivilegesRefusal(const target::PrivilegesMissing& found);

// The refusal for other tables' rows referring to the replaced tables: each
// key, what emptying would do to its rows, and what to do.
std::string ReferencesFromOtherTablesRefusal(const std::vector<target::ReferenceFromOutside>& references);

// "T_FILA (PRODUTOS): IN AUTONOMOUS TRANSACTION; pelo procedimento P: ..."
std::string OutsideWriterLine(const target::OutsideWriter& writer);
// "T_LOG (CLIENTES): gerador GEN_LOG"
std::string GeneratorAdvancedLine(const target::GeneratorAdvanced& advanced);

// The refusal when triggers writing outside the transaction would fire in
// the dress rehearsal and the settings do not accept it.
std::string OutsideWritersRefusal(const std::vector<target::OutsideWriter>& writers);
// The notice for triggers acting outside the transaction that the run goes
// on with (`rehearsed`: the default mode, with its dress rehearsal); empty
// when there are none.
std::string OutsideTriggersNotice(const target::OutsideTriggers& found, bool rehearsed);

}  // namespace sorvan
