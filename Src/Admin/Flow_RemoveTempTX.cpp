/*
 * Asks for confirmation through the Ask callback, or the standard message box when Ask is empty.
 * On OK it blanks the temporary transponder column of every row with one SQL update. Only when
 * that update succeeds does it also empty the field on each entry in the master-data list. A
 * failed update is logged and shown as an error, and the entries in memory are left as they were.
 */
#include "Flow_RemoveTempTX.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_MasterData.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "GUI_BaseForm.h"
#include "GUI_Dialog.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"

namespace {
quint8 AskUser(const std::function<quint8(const QString&, quint8, quint16)>& ask, int textId, quint8 kind,
               quint16 buttons) {
    const QString text = TGUI_BaseFormDlg::LanguageText(textId);
    // Execute takes an answer of 0 as OK. Any other answer, including a box closed without a
    // choice, cancels the command.
    return ask ? ask(text, kind, buttons) : ShowMessageDlg(text, kind, buttons, 0);
}
} // namespace

bool TFlow_RemoveTempTX::Execute() {
    if (AskUser(Ask, TextId::kConfirmClearTempTransponders, MessageKind::kDestructive,
                MessageButton::kOk | MessageButton::kCancel) != 0)
        return false;
    if (ClearTemporaryTransponders())
        return true;
    AskUser(Ask, TextId::kTempTransponderClearFailed, MessageKind::kError, MessageButton::kOk);
    return false;
}

bool TFlow_RemoveTempTX::ClearTemporaryTransponders() {
    // Without the core, its client or its master data nothing is attempted, and the caller sees
    // false, the same result as a failed update.
    TdmFFClient* client = Core ? Core->Client() : nullptr;
    TCore_MasterData* master = Core ? Core->MasterData() : nullptr;
    if (!client || !master)
        return false;
    // The same empty text as the entries in memory, so a reload gives what is shown now.
    if (!client->ExecSql(QStringLiteral("update user_adds set temp_transponder = ?;"), {QString()})) {
        if (Core->MainLog())
            Core->MainLog()->Error(QStringLiteral("Clearing the temporary transponders failed."));
        return false;
    }
    // The table is already cleared at this point, so this loop only brings memory in line with it.
    // Null slots in the list are skipped.
    for (TKVX_UserAdds* entry : *master->UserAdds())
        if (entry)
            entry->TempTransponder.clear();
    return true;
}
