/*
 * Takes down a section's final groups. Clear walks every group, optionally deleting its database
 * rows, and sets each member's final car number to 0 before ClearGroups frees the groups.
 */
#include "Race_FinalManager.h"

#include "Core.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Group.h"
#include "KVX_UserAdds.h"

void TRace_FinalManager::Clear(bool deleteRows) {
    for (int g = 0; g < GroupCount(); ++g) {
        TKVX_Group* group = GetGroup(g);
        if (!group)
            continue;
        // A group whose key is 0 or less has no rows; DeleteGroupRows reports success for it
        // without touching the database.
        if (deleteRows)
            DeleteGroupRows(group->Key);
        for (TKVX_UserAdds* entry : group->Members())
            if (entry)
                entry->SetCarNumberInGroup(0, 4);
    }
    ClearGroups();
}

bool TRace_FinalManager::DeleteGroupRows(qint64 groupKey) {
    if (groupKey <= 0)
        return true;
    if (!Core || !Core->Client())
        return false;
    const QString key = QString::number(groupKey);
    bool ok = true;
    for (const QString& sql : {QStringLiteral("delete from heat_data where group_id = %1;"),
                               QStringLiteral("delete from pilot where group_id = %1;"),
                               QStringLiteral("delete from groups where key = %1;"),
                               QStringLiteral("delete from linkup where group_id = %1;")})
        ok = Core->Client()->ExecSql(sql.arg(key)) && ok;
    return ok;
}
