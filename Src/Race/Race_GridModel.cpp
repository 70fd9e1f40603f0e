/*
 * Implements the grid model's update bracket and row lookup. SetRows marks the rows changed, and
 * only the closing of the outermost bracket after a change bumps the revision and calls OnChanged.
 */
#include "Race_GridModel.h"

void TRace_GridModel::EndUpdate() {
    if (FUpdateDepth == 0)
        return;
    if (--FUpdateDepth > 0 || !FChanged)
        return;
    FChanged = false;
    ++FRevision;
    if (OnChanged)
        OnChanged();
}

void TRace_GridModel::SetRows(std::vector<TRow> rows) {
    FRows = std::move(rows);
    FChanged = true;
    // Outside a bracket, an empty open-and-close publishes the new rows at once.
    if (FUpdateDepth == 0) {
        BeginUpdate();
        EndUpdate();
    }
}

const TRace_GridModel::TRow* TRace_GridModel::Row(int index) const {
    return index >= 0 && index < RowCount() ? &FRows[size_t(index)] : nullptr;
}

int TRace_GridModel::IndexOfEntry(const TKVX_UserAdds* entry) const {
    for (int i = 0; i < RowCount(); ++i)
        if (FRows[size_t(i)].Entry == entry)
            return i;
    return -1;
}
