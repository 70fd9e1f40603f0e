/*
 * Flips the race configuration's club-transponder flag and writes it through SetClubTxEnabled. If
 * the write fails, the flag in memory is set back and the language text is logged and shown. The
 * menu entry's check mark then shows whichever value remains.
 */
#include "Flow_ClubTxEnabled.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_RaceConfig.h"
#include "Core_TextIds.h"
#include "Core_WindowHooks.h"
#include "GUI_BaseForm.h"

#include <QAction>

bool TFlow_ClubTxEnabled::Execute() {
    TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    if (!config)
        return false;
    const bool enabled = !config->ClubTxEnabled;
    const bool saved = config->SetClubTxEnabled(enabled);
    if (!saved) {
        config->ClubTxEnabled = !enabled;
        const QString text = TGUI_BaseFormDlg::LanguageText(TextId::kClubTxNotSaved);
        if (Core->MainLog())
            Core->MainLog()->Error(text);
        if (Core->WindowHooks())
            Core->WindowHooks()->ShowError(text);
    }
    if (FMenuEntry) {
        FMenuEntry->setCheckable(true);
        FMenuEntry->setChecked(config->ClubTxEnabled);
    }
    return saved;
}
