#pragma once

namespace tallivo {

// Lets screen readers meet the sheet as it is seen: one table for the list
// and one for its total row. The views laid over the body to keep columns and
// the total row in view repeat cells the body and the total row already
// have; they are left out of the table's box, and what they are asked for
// themselves is empty. Installed once, by the first sheet table.
void installSheetAccessibility();

} // namespace tallivo
