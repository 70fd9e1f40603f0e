#include "Flow_QualyRace.h"

#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_SecurityManager.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"

#include "GUI_RaceDlg.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "MAIN.h"
#include "Race_GroupManager.h"
#include "Race_PanelManager.h"
#include "Race_QualyRaceManager.h"
#include "Race_SectionManager.h"

#include <QPushButton>

namespace {
constexpr int kQualifying = 3;
TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}
} // namespace

void TFlow_QualyRace::Initialize() {
    TFlow_BaseRace::Initialize();
    if (FForm)
        FForm->SetCaptionId(TextId::kRaceWindowCaption, 11);
    if (Core && Core->SecurityManager())
        Core->SecurityManager()->LockRaceTypes(true);
    TCore_RaceManager* manager = Manager();
    TKVX_Section* section = nullptr;
    if (manager && manager->SectionManager()->Count() > 0) {
        section = manager->SectionManager()->GetSection(0);
        manager->SelectSection(0);
        section->RaceKind = kQualifying;
    }
    TKVX_Group* group = section ? section->QualyGroupManager()->GetGroup(0) : nullptr;
    TKVX_Heat* heat = group ? group->QualyHeats().Get(0) : nullptr;
    BindSection(section, group, heat);
    PrepareHeat();
}

void TFlow_QualyRace::BindEvents() {
    TFlow_BaseRace::BindEvents();
    if (FForm)
        FForm->OnCloseQuery = [this] { return CloseQuery(); };
}

void TFlow_QualyRace::PrepareHeat() {
    if (!Ready())
        return;
    // The printed page header names the track from now on.
    if (Core && Section())
        Core->SetCurrentSection(Section());
    if (TCore_RaceManager* manager = Manager()) {
        manager->ClearTxLog();
        manager->ResetStartTime();
    }
    BindHeat();
    const TKVX_HeatData* data = HeatData();
    if (data && data->Started) {
        PanelManager()->Clear();
        HideStartButton();
    } else {
        FillCorrectionPanel(kQualifying);
        ShowStartButton();
    }
}

void TFlow_QualyRace::BindHeat() {
    struct TReadyScope {
        TFlow_QualyRace* Flow;
        ~TReadyScope() { Flow->SetReady(true); }
    } scope{this};
    SetReady(false);
    if (FForm)
        FForm->btnStartRace->setEnabled(true);
    if (Section() && Group()) {
        Section()->QualyGroupManager()->SetCurrentGroup(Group());
        Group()->SelectQualyHeat(Heat() ? Heat()->Number : 1);
    }
    RemovePendingParticipants();
    if (Group())
        Group()->ClearActiveTransponders();
    ClearCaption();
    ResetClock();
}

void TFlow_QualyRace::PrepareRaceTime(bool full) {
    if (!Section())
        return;
    const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    if (full) {
        SetRaceDuration(TCore_RaceManager::ConfiguredRaceTimeS());
        if (FForm)
            FForm->btnStartRace->setEnabled(true);
    }
    if (Core && Core->DataInterface() && config)
        Core->DataInterface()->SetOffTime(Core->RaceConfig()->GetOffTime());
}

bool TFlow_QualyRace::CloseQuery() {
    TCore_RaceManager* manager = Manager();
    // A finish lets events run through its progress window and dialogs: the window closes once
    // the finish is done.
    if (Finishing() || FinishQueued() || (manager && manager->FinishRunning())) {
        CloseAfterFinish(false);
        return false;
    }
    // A dialog of the window runs its own event loop on this controller: the window stays.
    if (DialogOpen())
        return false;
    const auto state = [manager] { return manager ? manager->HeatState() : quint8(TCore_RaceManager::kNoHeat); };
    // A heat whose time is over has its results: it is finished, never abandoned, whoever closes.
    if (Group() && state() == TCore_RaceManager::kTimeOver) {
        FinishBeforeClose();
        return false;
    }
    // One click on a close box must not lose a running heat. A program that ends on a signal
    // asks no one and keeps the heat's counted laps.
    const bool quiet = Core && Core->QuietShutdown();
    if (!quiet && Group() && state() == TCore_RaceManager::kRunning) {
        bool abandon = false;
        RunDisabled(
            [&] { abandon = !Ui().Confirm || Ui().Confirm(TGUI_RaceDlg::LanguageText(TextId::kAbandonRunningHeat)); });
        if (!abandon)
            return false;
        // The time ran out while the question was open: the answer was about a running heat.
        if (state() == TCore_RaceManager::kTimeOver) {
            FinishBeforeClose();
            return false;
        }
    }
    StopTimers();
    if (Group() && manager) {
        if (!quiet) {
            manager->AbortRace();
            RemovePendingParticipants();
        }
        for (TKVX_UserAdds* member : Group()->Members())
            if (TCore_RaceResults* results = member ? member->CurrentResults() : nullptr)
                results->StopTimers();
    }
    if (Core && Core->SecurityManager())
        Core->SecurityManager()->LockRaceTypes(false);
    // The window goes away before its controller: nothing may reach it from here on.
    if (manager) {
        manager->Hooks().OnClockTick = nullptr;
        manager->Hooks().OnTimeUp = nullptr;
        manager->Hooks().EnablePanel = nullptr;
        manager->QualyRaceManager()->GridModel().OnChanged = nullptr;
        manager->SetRaceDialog(nullptr);
    }
    TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
    return true;
}
