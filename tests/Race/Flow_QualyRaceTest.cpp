// The race window's controller against a qualifying heat on a fresh database in virtual time.
#include "Flow_QualyRace.h"

#include "App.h"
#include "App_Config.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "Flow_PrintWizard.h"
#include "Flow_UserAdministration.h"
#include "GUI_AssignUserDlg.h"
#include "GUI_FieldSelectionDlg.h"
#include "GUI_PrintDialogDlg.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridDelegate.h"
#include "GUI_RaceGridModel.h"
#include "GUI_RaceLapsDlg.h"
#include "GUI_RaceResultDlg.h"
#include "GUI_ReportProgressDlg.h"
#include "GUI_TXSettingsDlg.h"
#include "GUI_UserAdministration.h"
#include "GuiRunningProgram.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "MAIN.h"
#include "Platform_FakeClock.h"
#include "Platform_IniFile.h"
#include "RaceFixture.h"
#include "Race_PanelManager.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"
#include "Report_InterruptedHeats.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

// A heat of three drivers with the race window open on it; messages and the print wizard are
// recorded instead of shown.
class TRaceWindow {
public:
    // before runs on the fixture before the window opens.
    explicit TRaceWindow(const std::function<void(TRaceFixture&)>& before = {},
                         const QStringList& transponders = {"1001", "1002", "1003"})
        : Fx(transponders) {
        Fx.Config().RaceTime = 60;
        if (before)
            before(Fx);
        Flow = std::make_unique<TFlow_QualyRace>();
        Flow->Ui().ShowError = [this](const QString& text) { Errors << text; };
        Flow->Ui().PrintWizard = [this](const QString& file) { Wizards << file; };
        Flow->Ui().Confirm = [this](const QString& question) {
            Questions << question;
            return ConfirmAnswer;
        };
        Flow->Show();
    }
    ~TRaceWindow() { Flow.reset(); }

    TCore_RaceManager& Manager() { return Fx.Manager(); }
    TGUI_RaceDlg& Form() { return *Flow->Form(); }
    qint64 Rows(const char* table) {
        return Fx.Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE group_id = ?").arg(QLatin1String(table)),
                        {Fx.Group()->Key});
    }
    QString Clock() {
        QString text;
        for (int i = 0; i < 6; ++i)
            text += QString::number(Form().ShownDigit(i));
        return text;
    }
    // Writes the report when asked to, else reports that none was written.
    void InstallReportWriter(bool writes) {
        Manager().Hooks().CreateOnlineReport = [this, writes](TKVX_Section*, TKVX_Group*, quint8) {
            if (!writes)
                return QStringLiteral("-");
            const QString name = Fx.Db().Folder().File("Reports/heat.html");
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            file.write("<html></html>");
            return name;
        };
    }

    TRaceFixture Fx;
    std::unique_ptr<TFlow_QualyRace> Flow;
    QStringList Errors;
    QStringList Wizards;
    QStringList Questions;
    bool ConfirmAnswer = true;
};

// A progress window that runs a step's events through OnStep instead of waiting.
class TStepProgress : public TCore_RaceManager::TProgress {
public:
    explicit TStepProgress(std::function<void(int)> onStep) : FOnStep(std::move(onStep)) {}
    void Show() override {}
    void ShowStep(int step, int) override {
        if (FOnStep)
            FOnStep(step);
    }

private:
    std::function<void(int)> FOnStep;
};

// The top-level window of the type, or nullptr.
template <class T> T* OpenWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<T*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

TEST(Flow_QualyRaceTest, OpeningStartsTheHeatOneSecondLaterWithoutAClick) {
    TRaceWindow w;
    EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
    EXPECT_EQ(w.Manager().RaceTime(), 60u);
    EXPECT_EQ(w.Clock(), "000000");
    EXPECT_EQ(w.Form().Model->rowCount(), 3);
    w.Fx.Clock().Advance(999);
    EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
    w.Fx.Clock().Advance(1);
    EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
    EXPECT_FALSE(w.Form().btnStartRace->isEnabled());
    EXPECT_TRUE(w.Form().btnRaceDone->isEnabled());
    EXPECT_TRUE(w.Flow->DayTimerActive());
}

TEST(Flow_QualyRaceTest, ButtonsFollowTheirStateTable) {
    struct Step {
        const char* Name;
        std::function<void(TRaceWindow&)> Act;
        bool StartVisible;
        bool StartEnabled;
        bool FinishEnabled;
    };
    const Step steps[] = {
        {"opened", [](TRaceWindow&) {}, true, true, false},
        {"auto start", [](TRaceWindow& w) { w.Fx.Clock().Advance(1000); }, true, false, true},
        {"finish", [](TRaceWindow& w) { w.Form().btnRaceDone->click(); }, true, true, false},
        {"start button", [](TRaceWindow& w) { w.Form().btnStartRace->click(); }, true, false, true},
        {"abort", [](TRaceWindow& w) { w.Flow->AbortRace(); }, true, true, false},
        {"start again", [](TRaceWindow& w) { w.Flow->StartRace(); }, true, false, true},
        {"time up", [](TRaceWindow& w) { w.Flow->OnTimeUp(); }, true, false, true},
        {"heat marked started and prepared again",
         [](TRaceWindow& w) {
             w.Flow->AbortRace();
             w.Flow->SetStartedFlag();
             w.Flow->PrepareHeat();
         },
         false, true, false},
    };
    TRaceWindow w;
    w.InstallReportWriter(true);
    for (const Step& step : steps) {
        step.Act(w);
        EXPECT_EQ(!w.Form().btnStartRace->isHidden(), step.StartVisible) << step.Name;
        EXPECT_EQ(w.Form().btnStartRace->isEnabled(), step.StartEnabled) << step.Name;
        EXPECT_EQ(w.Form().btnRaceDone->isEnabled(), step.FinishEnabled) << step.Name;
    }
}

TEST(Flow_QualyRaceTest, FinishKeepsRowsUntilReportExistsAndTellsTheDirector) {
    struct Case {
        const char* Name;
        bool ReportWritten;
        bool HidePrintDialog;
        bool WizardOffered;
        bool RowsKept;
    };
    const Case cases[] = {
        {"report written", true, false, true, false},
        {"report written, wizard hidden", true, true, false, false},
        {"no report", false, false, false, true},
    };
    for (const Case& c : cases) {
        TRaceWindow w;
        w.Fx.Config().HidePrintDialog = c.HidePrintDialog;
        w.InstallReportWriter(c.ReportWritten);
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        w.Fx.PassAt("1002", 22000);
        ASSERT_EQ(w.Rows("laps"), 3) << c.Name;
        w.Fx.AdvanceTo(30000);
        w.Form().btnRaceDone->click();

        EXPECT_EQ(w.Rows("laps") > 0, c.RowsKept) << c.Name;
        EXPECT_EQ(w.Rows("results") > 0, c.RowsKept) << c.Name;
        EXPECT_EQ(w.Wizards.size(), c.WizardOffered ? 1 : 0) << c.Name;
        EXPECT_EQ(w.Errors,
                  c.ReportWritten ? QStringList() : QStringList{TGUI_RaceDlg::LanguageText(TextId::kReportNotWritten)})
            << c.Name;
        // The heat is prepared again, whatever became of the report.
        EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared) << c.Name;
        EXPECT_EQ(w.Clock(), "000000") << c.Name;
        EXPECT_FALSE(w.Flow->HeatData()->Started) << c.Name;
        EXPECT_EQ(w.Fx.Results("1001")->Laps, 0u) << c.Name;
    }
}

TEST(Flow_QualyRaceTest, FinishWithoutAReportKeepsEveryLapOfProvisionalDriversUntilAPageExists) {
    TRaceWindow w;
    w.InstallReportWriter(false);
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("7777", 1200);
    w.Fx.PassAt("1001", 21000);
    w.Fx.PassAt("7777", 22000);
    w.Fx.PassAt("7777", 43000);
    ASSERT_NE(w.Fx.Member("7777"), nullptr);
    const qint64 laps = w.Rows("laps");
    ASSERT_EQ(laps, 5);
    w.Fx.AdvanceTo(50000);
    w.Form().btnRaceDone->click();

    // The provisional driver leaves the grid; his laps stay with the heat's results.
    EXPECT_EQ(w.Fx.Member("7777"), nullptr);
    EXPECT_EQ(w.Rows("laps"), laps);
    EXPECT_EQ(w.Rows("results"), 4);
    EXPECT_EQ(w.Fx.Count("SELECT count(*) FROM laps WHERE tx_nr = '7777' AND valid_lap = 1"), 2);

    // The next start writes the heat's page from these rows; then they go, his with the rest.
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, TRace_ReportManager::CoreTexts());
    QString page;
    const int pages = TReport_InterruptedHeats::ReportAll(
        TRace_ReportManager::CoreTexts(), {},
        [&](const TReport_HeatInput& heat) { return page = reports.CreateOnlineReport(heat, 0); }, {});
    EXPECT_EQ(pages, 1);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    EXPECT_TRUE(html.contains("7777"));
    EXPECT_TRUE(html.contains("20.800")); // his two laps
    EXPECT_TRUE(html.contains("21.000"));
    EXPECT_EQ(w.Rows("laps"), 0);
    EXPECT_EQ(w.Rows("results"), 0);
}

TEST(Flow_QualyRaceTest, FinishWhileRacingEndsTheRacingTimeFirstAndStoresResults) {
    TRaceWindow w;
    quint64 storedBeforeReset = 0;
    w.Manager().Hooks().CreateOnlineReport = [&w, &storedBeforeReset](TKVX_Section*, TKVX_Group*, quint8) {
        storedBeforeReset = quint64(w.Rows("results"));
        return QStringLiteral("-");
    };
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("1001", 20000);
    ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
    w.Flow->FinishRace();
    EXPECT_EQ(storedBeforeReset, 3u);
    EXPECT_TRUE(w.Fx.Member("1001")->CurrentHeat()->HasRun);
    EXPECT_TRUE(w.Flow->HeatData()->EndTime.isValid());
}

TEST(Flow_QualyRaceTest, AbortAndCloseLeaveNoRowsOfTheHeat) {
    struct Case {
        const char* Name;
        bool Close;
    };
    const Case cases[] = {{"abort", false}, {"close while running", true}};
    for (const Case& c : cases) {
        TRaceWindow w;
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1002", 2000);
        w.Fx.PassAt("1001", 21000);
        ASSERT_EQ(w.Rows("laps"), 3) << c.Name;
        if (c.Close) {
            w.Form().close();
            EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kAborted) << c.Name;
            EXPECT_FALSE(w.Flow->DayTimerActive()) << c.Name;
        } else {
            w.Flow->AbortRace();
            EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared) << c.Name;
            EXPECT_EQ(w.Clock(), "000000") << c.Name;
        }
        EXPECT_EQ(w.Rows("laps"), 0) << c.Name;
        EXPECT_EQ(w.Rows("results"), 0) << c.Name;
    }
}

// One click on a close box must not lose a running heat: the window asks, and only Yes
// abandons the heat; a heat that does not run closes without a question.
TEST(Flow_QualyRaceTest, ClosingDuringARunningHeatAsksAndAbandonsOnlyOnYes) {
    struct Case {
        const char* Name;
        bool Running;
        bool Answer;
        bool Closes;
    };
    const Case cases[] = {
        {"running, No", true, false, false},
        {"running, Yes", true, true, true},
        {"prepared", false, false, true},
    };
    for (const Case& c : cases) {
        TRaceWindow w;
        w.ConfirmAnswer = c.Answer;
        if (c.Running) {
            w.Fx.Clock().Advance(1000);
            w.Fx.PassAt("1001", 1000);
            w.Fx.PassAt("1001", 21000);
        }
        const qint64 laps = w.Rows("laps");
        EXPECT_EQ(w.Form().close(), c.Closes) << c.Name;
        EXPECT_EQ(w.Questions.size(), c.Running ? 1 : 0) << c.Name;
        if (c.Running) {
            EXPECT_EQ(w.Questions.value(0), TGUI_RaceDlg::LanguageText(TextId::kAbandonRunningHeat)) << c.Name;
        }
        EXPECT_EQ(w.Rows("laps"), c.Closes ? 0 : laps) << c.Name;
        EXPECT_EQ(w.Form().isVisible(), !c.Closes) << c.Name;
        if (!c.Closes) {
            EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning) << c.Name;
            EXPECT_TRUE(w.Flow->DayTimerActive()) << c.Name;
            EXPECT_EQ(w.Fx.Results("1001")->Laps, 1u) << c.Name;
        }
    }
}

// A program that ends on a signal closes the window of a running heat without a question and
// keeps what was counted, as a crash would.
TEST(Flow_QualyRaceTest, QuietShutdownClosesARunningHeatWithoutAQuestionAndKeepsItsLaps) {
    TRaceWindow w;
    w.ConfirmAnswer = false; // were it asked, the window would stay
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("1001", 21000);
    w.Fx.PassAt("1002", 22000);
    const qint64 laps = w.Rows("laps");
    ASSERT_GT(laps, 0);
    Core->SetQuietShutdown(true);
    const bool closed = w.Form().close();
    Core->SetQuietShutdown(false);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(w.Questions.isEmpty());
    EXPECT_EQ(w.Rows("laps"), laps);
    EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
}

// While one of its dialogs runs its own event loop on the controller, neither the window nor
// its MDI frame closes; once the dialog is done the window closes as usual.
TEST(Flow_QualyRaceTest, WindowWithAnOpenDialogDoesNotCloseUnderIt) {
    struct Case {
        const char* Name;
        bool Frame; // close the MDI frame (close box, Ctrl+F4) instead of the window
    };
    const Case cases[] = {{"window", false}, {"MDI frame", true}};
    for (const Case& c : cases) {
        TRaceWindow w;
        QMdiArea area;
        QPointer<QMdiSubWindow> frame = area.addSubWindow(&w.Form());
        frame->setAttribute(Qt::WA_DeleteOnClose, true);
        area.show();
        frame->show();
        QPointer<TGUI_RaceDlg> form = &w.Form();
        form->cxRaceTable->setCurrentIndex(form->Model->index(0, TGUI_RaceGridModel::kDriver));
        ASSERT_NE(w.Flow->SelectedEntry(), nullptr) << c.Name;
        bool closed = true;
        bool dialogSeen = false;
        QTimer::singleShot(0, [&] {
            TGUI_RaceLapsDlg* laps = OpenWindow<TGUI_RaceLapsDlg>();
            dialogSeen = laps != nullptr;
            closed = c.Frame ? frame->close() : form->close();
            if (laps)
                laps->close();
        });
        w.Flow->ShowLaps();
        EXPECT_TRUE(dialogSeen) << c.Name;
        EXPECT_FALSE(closed) << c.Name;
        ASSERT_FALSE(form.isNull()) << c.Name;
        ASSERT_FALSE(frame.isNull()) << c.Name;
        EXPECT_TRUE(form->isEnabled()) << c.Name;
        EXPECT_TRUE(frame->close()) << c.Name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << c.Name;
    }
}

TEST(Flow_QualyRaceTest, ClosingFreesProvisionalDriversAndDestroyingLeavesNoRaceKind) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("7777", 1000);
    ASSERT_EQ(w.Fx.Group()->ParticipantCount(), 4);
    w.Form().close();
    EXPECT_EQ(w.Fx.Group()->ParticipantCount(), 3);
    w.Flow.reset();
    EXPECT_EQ(w.Fx.Section()->RaceKind, 5);
}

TEST(Flow_QualyRaceTest, DayCheckRestartsTheHeatAtMidnightOnlyWhenConfigured) {
    struct Case {
        const char* Name;
        bool ResetAtMidnight;
        QTime Start;
        bool Restarted;
    };
    const Case cases[] = {
        {"same day", true, QTime(12, 0), false},
        {"midnight, reset on", true, QTime(23, 59, 30), true},
        {"midnight, reset off", false, QTime(23, 59, 30), false},
    };
    for (const Case& c : cases) {
        TRaceWindow w([&c](TRaceFixture& fx) {
            fx.Config().ResetAtMidnight = c.ResetAtMidnight;
            fx.Config().RaceTime = 300;
            fx.Clock().SetNow(QDateTime(QDate(2026, 6, 6), c.Start));
        });
        w.Fx.Clock().Advance(1000);
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning) << c.Name;
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        ASSERT_EQ(w.Rows("laps"), 2) << c.Name;
        w.Fx.AdvanceTo(61000); // the day timer runs from the start at 1 s
        // A restart abandons the heat's laps and starts it again at once.
        EXPECT_EQ(w.Rows("laps"), c.Restarted ? 0 : 2) << c.Name;
        EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning) << c.Name;
        EXPECT_TRUE(w.Flow->DayTimerActive()) << c.Name;
        if (c.Start.hour() == 23) {
            EXPECT_EQ(w.Flow->DayStamp().date(), QDate(2026, 6, 7)) << c.Name;
        }
    }
}

TEST(Flow_QualyRaceTest, HiddenHeatActionsChangeOnlyWhatTheyName) {
    struct Case {
        const char* Name;
        std::function<void(TKVX_HeatData&)> Before;
        QAction* TGUI_RaceDlg::*Action;
        std::function<bool(const TKVX_HeatData&)> Changed;
    };
    const Case cases[] = {
        {"confirm", [](TKVX_HeatData& d) { d.Started = true; }, &TGUI_RaceDlg::actConfirmHeat,
         [](const TKVX_HeatData& d) { return d.Confirmed && d.Started; }},
        {"started flag", [](TKVX_HeatData& d) { d.Started = false; }, &TGUI_RaceDlg::actSetStartedFlag,
         [](const TKVX_HeatData& d) { return d.Started; }},
        {"wet", [](TKVX_HeatData& d) { d.Started = true; }, &TGUI_RaceDlg::actSetWetHeat,
         [](const TKVX_HeatData& d) { return d.Rating == 1 && d.Started; }},
        {"dry",
         [](TKVX_HeatData& d) {
             d.Started = true;
             d.Rating = 1;
         },
         &TGUI_RaceDlg::actSetDryHeat, [](const TKVX_HeatData& d) { return d.Rating == 0; }},
        {"cancel", [](TKVX_HeatData& d) { d.Counted = true; }, &TGUI_RaceDlg::actCancelHeat,
         [](const TKVX_HeatData& d) { return !d.Counted; }},
        {"count", [](TKVX_HeatData& d) { d.Counted = false; }, &TGUI_RaceDlg::actCountHeat,
         [](const TKVX_HeatData& d) { return d.Counted; }},
    };
    for (const Case& c : cases) {
        TRaceWindow w;
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        TKVX_HeatData& data = *w.Flow->HeatData();
        c.Before(data);
        (w.Form().*c.Action)->trigger();
        EXPECT_TRUE(c.Changed(data)) << c.Name;
        EXPECT_EQ(w.Rows("laps"), 2) << c.Name;
        EXPECT_EQ(w.Fx.Results("1001")->Laps, 1u) << c.Name;
        EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning) << c.Name;
    }
}

TEST(Flow_QualyRaceTest, GridShowsAPassingByChangingRowsNotByRebuilding) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    TGUI_RaceGridModel* model = w.Form().Model;
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    w.Fx.PassAt("1002", 1000);
    w.Fx.PassAt("1002", 21000);
    w.Fx.AdvanceTo(21500); // the display refresh
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(changes.count(), 0);
    // Ordered by best lap: the only driver with a lap is on top.
    EXPECT_EQ(model->data(model->index(0, TGUI_RaceGridModel::kDriver)).toString(), "Driver 1002 First");
    EXPECT_EQ(model->data(model->index(0, TGUI_RaceGridModel::kRounds)).toUInt(), 1u);
    EXPECT_EQ(model->data(model->index(0, TGUI_RaceGridModel::kRoundTime)).toString(), model->Row(0)->RoundTime);
}

TEST(Flow_QualyRaceTest, SelectionDisappearsOneAndAHalfSecondsAfterTheLastFocusChange) {
    TRaceWindow w;
    QTableView* table = w.Form().cxRaceTable;
    table->selectRow(1);
    ASSERT_NE(w.Flow->SelectedEntry(), nullptr);
    TKVX_UserAdds* selected = w.Flow->SelectedEntry();
    w.Fx.Clock().Advance(1000);
    table->selectRow(2); // restarts the wait
    w.Fx.Clock().Advance(1499);
    EXPECT_TRUE(table->selectionModel()->hasSelection());
    w.Fx.Clock().Advance(1);
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_FALSE(table->currentIndex().isValid());
    EXPECT_NE(w.Flow->SelectedEntry(), selected);
    EXPECT_NE(w.Flow->SelectedEntry(), nullptr);
}

TEST(Flow_QualyRaceTest, DoubleClickAssignsAPersonOnlyToAnUnnamedProvisionalDriver) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("4242", 1000);
    w.Fx.AdvanceTo(1500);
    TKVX_Group* group = w.Fx.Group();
    const qint64 users = w.Fx.Db().RowCount("users");
    const qint64 entries = w.Fx.Db().RowCount("user_adds");
    int dialogs = 0;
    // Answers the dialog as soon as it shows.
    auto answer = [&dialogs] {
        QTimer::singleShot(0, [&dialogs] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TGUI_AssignUserDlg*>(widget); dialog && dialog->isVisible()) {
                    ++dialogs;
                    dialog->edtName->setText("Rossi");
                    dialog->edtPrename->setText("Vale");
                    dialog->btnOk->click();
                }
        });
    };
    QTableView* table = w.Form().cxRaceTable;
    for (int row = 0; row < group->OrderCount(); ++row) {
        table->selectRow(row);
        TKVX_UserAdds* entry = w.Flow->SelectedEntry();
        ASSERT_NE(entry, nullptr);
        const bool provisional = entry->AutoCreated;
        answer();
        w.Flow->GridDblClick();
        QApplication::processEvents();
        if (provisional) {
            EXPECT_TRUE(entry->Named);
            EXPECT_EQ(entry->User()->LastName, "Rossi");
        }
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.Fx.Db().RowCount("users"), users + 1);
    EXPECT_EQ(w.Fx.Db().RowCount("user_adds"), entries + 1);
    EXPECT_EQ(w.Fx.Db().Scalar("SELECT transponder_id1 FROM user_adds ORDER BY key DESC").toString(), "4242");
}

// "Transponder..." on a driver refuses the number of another driver of the heat as the person
// administration does: the director reads why, the window stays open for a correction, and the
// other driver keeps his passings.
TEST(Flow_QualyRaceTest, TransponderOfAnotherDriverIsRefusedWithTheMessageAndTheWindowStaysOpen) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    TKVX_UserAdds* entry = w.Fx.Member("1001");
    for (int row = 0; row < w.Fx.Group()->OrderCount(); ++row)
        if (w.Fx.Group()->OrderItem(row) == entry)
            w.Form().cxRaceTable->selectRow(row);
    ASSERT_EQ(w.Flow->SelectedEntry(), entry);
    bool openAfterOk = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TGUI_TXSettingsDlg*>(widget); dialog && dialog->isVisible()) {
                dialog->edtTransponder1->setText("01002");
                dialog->btnOk->click();
                QApplication::processEvents();
                openAfterOk = dialog->isVisible();
                dialog->btnCancel->click();
            }
    });
    w.Flow->EditTransponder();
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(w.Errors.size(), 1);
    EXPECT_TRUE(w.Errors[0].contains("1002 already belongs to Driver 1002 First")) << w.Errors[0].toStdString();
    EXPECT_EQ(entry->Transponder1, "1001");
    w.Fx.PassAt("1002", 5000);
    EXPECT_EQ(w.Fx.Group()->ParticipantCount(), 3);
    EXPECT_EQ(w.Fx.Results("1002")->PassingCount(), 1);
}

// "Transponder..." on a driver who joined by his car: the number he is given is stored for the
// person he is named after, and every later passing of it counts in his one row under his name, in
// this heat and the next. A driver of nobody's car has it for his row of this heat.
TEST(Flow_QualyRaceTest, NewTransponderOfADriverWhoJoinedByHisCarCountsInHisRowInThisHeatAndTheNext) {
    struct Case {
        const char* Name;
        const char* Person; // the last name of the person whose transponder joined; nullptr: nobody's
        QString First;
        QString Second;
        QString NextHeatDriver; // the name the second number joins the next heat under
    };
    const Case cases[] = {
        {"a person's car", "Meier", "1001", "8008", "Meier Hans"},
        {"nobody's car", nullptr, "4242", "5151", "5151"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKVX_UserAdds* person = nullptr;
        TRaceWindow w(
            [&](TRaceFixture& fx) {
                if (c.Person)
                    person = fx.StorePerson(c.Person, "Hans", c.First);
            },
            {});
        w.InstallReportWriter(true);
        w.Fx.Config().HidePrintDialog = true;
        w.Fx.Clock().Advance(1000); // the auto-start
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
        // A passing at decoder time t of a heat whose decoder clock was reset at steady time zero.
        const auto pass = [&w](const QString& transponder, qint64 t, qint64 zero) {
            w.Fx.AdvanceTo(zero + t);
            w.Fx.Pass(transponder, t);
        };
        TGUI_RaceGridModel* model = w.Form().Model;
        const qint64 entries = w.Fx.Db().RowCount("user_adds");
        for (const qint64 t : {1000, 11000, 21000})
            pass(c.First, t, 1000);
        ASSERT_EQ(model->rowCount(), 1);
        const QString driver = model->Row(0)->Driver.trimmed();
        EXPECT_EQ(driver, c.Person ? "Meier Hans" : c.First);

        w.Form().cxRaceTable->selectRow(0);
        ASSERT_NE(w.Flow->SelectedEntry(), nullptr);
        bool typed = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TGUI_TXSettingsDlg*>(widget); dialog && dialog->isVisible()) {
                    EXPECT_EQ(dialog->edtTransponder1->text(), c.First);
                    dialog->edtTransponder1->setText(c.Second);
                    dialog->btnOk->click();
                    typed = true;
                }
        });
        w.Flow->EditTransponder();
        ASSERT_TRUE(typed);
        EXPECT_TRUE(w.Errors.isEmpty()) << w.Errors.join('\n').toStdString();
        if (person) {
            EXPECT_EQ(person->Transponder1, c.Second);
            EXPECT_EQ(w.Fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE key = ?", {person->Key}).toString(),
                      c.Second);
        }
        EXPECT_EQ(w.Fx.Db().RowCount("user_adds"), entries);

        for (const qint64 t : {31000, 41000})
            pass(c.Second, t, 1000);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->Row(0)->Driver.trimmed(), driver);
        EXPECT_EQ(model->Row(0)->Rounds, 4u);

        // The next heat: his new number joins him under the name his person gives him.
        w.Fx.AdvanceTo(46000);
        w.Form().btnRaceDone->click();
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
        w.Fx.AdvanceTo(50000);
        w.Form().btnStartRace->click();
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
        for (const qint64 t : {1000, 11000, 21000})
            pass(c.Second, t, 50000);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->Row(0)->Driver.trimmed(), c.NextHeatDriver);
        EXPECT_EQ(model->Row(0)->Rounds, 2u);
    }
}

namespace {
// Clicks the person's node in the person window's tree.
void ClickPerson(TFlow_UserAdministration& persons, const QString& lastName) {
    const QStandardItem* root = persons.Form()->TreeModel->item(0);
    for (int i = 0; i < root->rowCount(); ++i)
        if (root->child(i)->text().startsWith(lastName + " ")) {
            persons.Form()->tvClubs->setCurrentIndex(root->child(i)->index());
            persons.TreeClick();
            return;
        }
    ADD_FAILURE() << "no node " << lastName.toStdString();
}
} // namespace

// During a heat the director changes a person's number in Persons while the person's car is in the
// heat (his driver named after him by his car, or by the director), perhaps gives his old number to
// somebody else, and then changes the driver's number in the race window. The driver stays tied to
// his person: the new number in Persons counts in his one row, the race window's number is stored
// for him alone and joins him under his name in the next heat, and nobody else's number changes.
TEST(Flow_QualyRaceTest, NumberChangedInPersonsDuringTheHeatKeepsTheDriverOnOneRowTiedToHisPerson) {
    struct Case {
        const char* Situation;
        bool NamedByTheDirector;       // his car joined unnamed and the director gave it Meier Hans
        bool NewNumberPasses;          // his car passes with the number Persons gave him
        bool OldNumberToWeiss;         // Persons then gives Weiss his old number
        bool RaceWindow;               // the race window then gives his driver 8008
        const char* OldNumberNextHeat; // the driver the old number joins the next heat as
    };
    const Case cases[] = {
        {"his new number passes", false, true, false, false, "1001"},
        {"the race window gives him another", false, false, false, true, "1001"},
        {"the race window gives him another after Weiss got his old one", false, false, true, true, "Weiss Walter"},
        {"named by the director, all of it", true, true, true, true, "Weiss Walter"},
    };
    const auto run = [](const Case& c) {
        TKVX_UserAdds* weiss = nullptr;
        TRaceWindow w(
            [&](TRaceFixture& fx) {
                if (!c.NamedByTheDirector)
                    fx.StorePerson("Meier", "Hans", "1001");
                weiss = fx.StorePerson("Weiss", "Walter", "3002");
            },
            {});
        w.InstallReportWriter(true);
        w.Fx.Config().HidePrintDialog = true;
        w.Fx.Clock().Advance(1000); // the auto-start
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
        const auto pass = [&w](const QString& transponder, qint64 t, qint64 zero) {
            w.Fx.AdvanceTo(zero + t);
            w.Fx.Pass(transponder, t);
        };
        const auto stored = [&w](const TKVX_UserAdds* entry) {
            return w.Fx.Db().Scalar("SELECT transponder_id1 FROM user_adds WHERE key = ?", {entry->Key}).toString();
        };
        TGUI_RaceGridModel* model = w.Form().Model;
        for (const qint64 t : {1000, 11000, 21000})
            pass("1001", t, 1000);
        ASSERT_EQ(model->rowCount(), 1);
        if (c.NamedByTheDirector) {
            w.Form().cxRaceTable->selectRow(0);
            QTimer::singleShot(0, [] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<TGUI_AssignUserDlg*>(widget); dialog && dialog->isVisible()) {
                        dialog->edtName->setText("Meier");
                        dialog->edtPrename->setText("Hans");
                        dialog->btnOk->click();
                    }
            });
            w.Flow->GridDblClick();
        }
        ASSERT_EQ(model->Row(0)->Driver.trimmed(), "Meier Hans");
        TKVX_UserAdds* meier = Core->MasterData()->EntryOfTransponder1("1001");
        ASSERT_NE(meier, nullptr);

        // Persons: Meier's car carries 2002 now; perhaps Weiss gets his old number.
        TFlow_UserAdministration persons;
        QStringList told;
        persons.Ask = [&told](const QString& text, quint8, quint16) {
            told << text;
            return quint8(0);
        };
        persons.Show();
        const auto give = [&persons](const QString& lastName, const QString& number) {
            ClickPerson(persons, lastName);
            persons.Form()->edtTransponder->setText(number);
            return persons.SaveClick();
        };
        ASSERT_TRUE(give("Meier", "2002"));
        if (c.OldNumberToWeiss) {
            ASSERT_TRUE(give("Weiss", "1001"));
        }
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        const QString weissHas = c.OldNumberToWeiss ? "1001" : "3002";
        quint32 laps = 2;

        // His new number counts in his one row.
        if (c.NewNumberPasses) {
            for (const qint64 t : {31000, 41000})
                pass("2002", t, 1000);
            laps += 2;
            ASSERT_EQ(model->rowCount(), 1);
            EXPECT_EQ(model->Row(0)->Driver.trimmed(), "Meier Hans");
            EXPECT_EQ(model->Row(0)->Rounds, laps);
        }

        // The race window gives his driver 8008: stored for Meier, and for nobody else.
        QString number = "2002";
        if (c.RaceWindow) {
            w.Form().cxRaceTable->selectRow(0);
            ASSERT_NE(w.Flow->SelectedEntry(), nullptr);
            QString shown;
            QTimer::singleShot(0, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<TGUI_TXSettingsDlg*>(widget); dialog && dialog->isVisible()) {
                        shown = dialog->edtTransponder1->text();
                        dialog->edtTransponder1->setText("8008");
                        dialog->btnOk->click();
                        dialog->btnCancel->click(); // should OK have left it open
                    }
            });
            w.Flow->EditTransponder();
            EXPECT_EQ(shown, "2002");
            EXPECT_TRUE(w.Errors.isEmpty()) << w.Errors.join('\n').toStdString();
            number = "8008";
        }
        EXPECT_EQ(meier->Transponder1, number);
        EXPECT_EQ(stored(meier), number);
        EXPECT_EQ(weiss->Transponder1, weissHas);
        EXPECT_EQ(stored(weiss), weissHas);
        pass(number, 51000, 1000);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->Row(0)->Rounds, laps + 1);

        // The next heat: his number joins as Meier, his old number as whoever has it now.
        w.Fx.AdvanceTo(56000);
        w.Form().btnRaceDone->click();
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
        w.Fx.AdvanceTo(60000);
        w.Form().btnStartRace->click();
        ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kRunning);
        pass(number, 1000, 60000);
        pass("1001", 2000, 60000);
        ASSERT_EQ(model->rowCount(), 2);
        QStringList drivers;
        for (int row = 0; row < model->rowCount(); ++row)
            drivers << model->Row(row)->Driver.trimmed();
        drivers.sort();
        QStringList expected{"Meier Hans", c.OldNumberNextHeat};
        expected.sort();
        EXPECT_EQ(drivers, expected);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        run(c);
    }
}

TEST(Flow_QualyRaceTest, StoredLayoutDoesNotOverruleTheConfiguredColumns) {
    QString layoutFile;
    {
        TRaceWindow w;
        w.Form().SetColumnVisible(TGUI_RaceGridModel::kTransponder, true);
        layoutFile = w.Form().LayoutFile();
        w.Flow.reset(); // stores the layout
        ASSERT_TRUE(QFile::exists(layoutFile));
        w.Fx.Config().FieldTransponder = false;
        w.Fx.Config().FieldClub = true;
        w.Flow = std::make_unique<TFlow_QualyRace>();
        EXPECT_FALSE(w.Flow->Form()->ColumnVisible(TGUI_RaceGridModel::kTransponder));
        EXPECT_TRUE(w.Flow->Form()->ColumnVisible(TGUI_RaceGridModel::kClub));
        EXPECT_FALSE(w.Flow->Form()->ColumnVisible(TGUI_RaceGridModel::kMediumTime));
    }
}

// Renders a running heat of a dozen drivers; with QUENDRA_SCREENSHOT set, the picture is written
// to that file.
TEST(Flow_QualyRaceTest, RunningHeatOfADozenDriversRendersEveryRow) {
    struct Driver {
        const char* Transponder;
        const char* LastName;
        const char* FirstName;
        int LapMs;     // steady lap time
        int StopAfter; // passings before he stops (0: never)
    };
    const Driver drivers[] = {
        {"2101", "Berger", "Lukas", 15410, 0},   {"2102", "Moretti", "Giulia", 15870, 0},
        {"2103", "Dubois", "Antoine", 16020, 0}, {"2104", "Keller", "Jonas", 15650, 0},
        {"2105", "Rossi", "Marco", 16480, 0},    {"2106", "Lambert", "Chloe", 17110, 0},
        {"2107", "Schmid", "Felix", 15990, 4},   {"2108", "Bianchi", "Luca", 16750, 0},
        {"2109", "Fischer", "Anna", 18230, 0},   {"2110", "Martin", "Hugo", 16340, 0},
        {"2111", "Wagner", "Elias", 17480, 0},   {"2112", "Ricci", "Sofia", 15530, 0},
    };
    TApp_Config config(nullptr);
    config.SetGridFontSize(11);
    config.BuildGridFont();
    TRaceWindow w(
        [&](TRaceFixture& fx) {
            auto language = std::make_unique<TCore_Language>();
            language->LoadBuiltIn(2);
            fx.Db().CoreObject().SetLanguage(std::move(language));
            fx.Db().CoreObject().SetAppConfig(&config);
            fx.Config().RaceTime = 300;
            for (const Driver& d : drivers) {
                TKVX_UserAdds* entry = fx.AddMember(d.Transponder, d.LastName);
                entry->User()->FirstName = d.FirstName;
            }
        },
        {});
    w.Form().setWindowState(Qt::WindowNoState);
    w.Form().resize(1280, 640);
    w.Fx.Clock().Advance(1000); // the auto-start
    // Everybody crosses the loop once to start his run, then laps at his own pace with a
    // little scatter; one driver stops early.
    std::vector<std::pair<qint64, int>> passings;
    for (int i = 0; i < 12; ++i) {
        const Driver& d = drivers[i];
        qint64 t = 1200 + i * 350;
        for (int n = 0; t < 95000 && (d.StopAfter == 0 || n <= d.StopAfter); ++n) {
            passings.emplace_back(t, i);
            t += d.LapMs + ((n * 37 + i * 91) % 700) - 350;
        }
    }
    std::sort(passings.begin(), passings.end());
    for (const auto& [t, i] : passings)
        w.Fx.PassAt(drivers[i].Transponder, t);
    // One driver crosses again right away: his info cell shows the blocking.
    w.Fx.PassAt(drivers[0].Transponder, passings.back().first + 300);
    w.Fx.AdvanceTo(passings.back().first + 800);
    w.Form().cxRaceTable->selectRow(3);

    TGUI_RaceGridModel* model = w.Form().Model;
    ASSERT_EQ(model->rowCount(), 12);
    EXPECT_GE(model->Row(0)->Rounds, 5u);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(); // pending layouts
    // No time is cut short in the grid's font.
    const QFontMetrics metrics(w.Form().Delegate->Colors().Font);
    EXPECT_GE(w.Form().cxRaceTable->columnWidth(TGUI_RaceGridModel::kAbsolutTime),
              metrics.horizontalAdvance(model->Row(0)->AbsolutTime));
    const QPixmap picture = w.Form().grab();
    EXPECT_FALSE(picture.isNull());
    if (const QByteArray file = qgetenv("QUENDRA_SCREENSHOT"); !file.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(file), "PNG"));
    }
}

TEST(Flow_QualyRaceTest, RightClickFocusesTheRowAndOffersTransponderAndLaps) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    QTableView* table = w.Form().cxRaceTable;
    const QRect row = table->visualRect(w.Form().Model->index(1, TGUI_RaceGridModel::kDriver));
    w.Flow->GridMouseDown(Qt::LeftButton, table->viewport()->mapToGlobal(row.center()));
    EXPECT_FALSE(w.Form().pmRaceTools->isVisible());
    w.Flow->GridMouseDown(Qt::RightButton, table->viewport()->mapToGlobal(row.center()));
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(w.Flow->SelectedEntry(), w.Fx.Group()->OrderItem(1));
    EXPECT_TRUE(w.Form().pmRaceTools->isVisible());
    QStringList shown;
    for (QAction* action : w.Form().pmRaceTools->actions())
        if (action->isVisible() && !action->isSeparator())
            shown << action->objectName();
    EXPECT_EQ(shown, (QStringList{"actEditTransponder", "actShowLaps"}));
    w.Form().pmRaceTools->hide();
}

// The result correction of a confirmed heat stores the corrected row, rebuilds the report and
// takes the confirmation back; when the row cannot be stored the director is told, the result
// stays as stored, nothing is rebuilt and the heat stays confirmed.
TEST(Flow_QualyRaceTest, CorrectingAConfirmedHeatStoresRebuildsAndAsksForConfirmationAgain) {
    struct Case {
        const char* Name;
        bool Stored;
    };
    const Case cases[] = {{"stored", true}, {"not stored", false}};
    for (const Case& c : cases) {
        TRaceWindow w;
        int reports = 0;
        w.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section*, TKVX_Group*, quint8) {
            ++reports;
            return QStringLiteral("-");
        };
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        w.Manager().EndRaceTime();
        TCore_RaceResults* results = w.Fx.Results("1001");
        ASSERT_TRUE(results->InsertRow(w.Fx.Group()->Key, w.Fx.Member("1001")->PilotId(3), 1)) << c.Name;
        TKVX_HeatData& data = *w.Flow->HeatData();
        data.Started = true;
        w.Form().actConfirmHeat->trigger();
        ASSERT_TRUE(data.Confirmed) << c.Name;
        w.Form().cxRaceTable->setCurrentIndex(w.Form().Model->index(0, TGUI_RaceGridModel::kDriver));
        ASSERT_EQ(w.Flow->SelectedEntry(), w.Fx.Member("1001")) << c.Name;
        if (!c.Stored) {
            ASSERT_TRUE(w.Fx.Db().Client().ExecSql("ALTER TABLE results RENAME TO results_away")) << c.Name;
        }

        bool dialogSeen = false;
        QTimer::singleShot(0, [&] {
            TGUI_RaceResultDlg* dialog = OpenWindow<TGUI_RaceResultDlg>();
            dialogSeen = dialog != nullptr;
            if (!dialog)
                return;
            dialog->sedtLapCount->setValue(3);
            dialog->btnSave->click();
        });
        w.Form().actResultCorrection->trigger();
        EXPECT_TRUE(dialogSeen) << c.Name;
        if (!c.Stored) {
            ASSERT_TRUE(w.Fx.Db().Client().ExecSql("ALTER TABLE results_away RENAME TO results")) << c.Name;
        }
        EXPECT_EQ(results->Laps, c.Stored ? 3u : 1u) << c.Name;
        EXPECT_EQ(w.Fx.Count("SELECT r_laps FROM results WHERE key = ?", {results->Key}), c.Stored ? 3 : 1) << c.Name;
        EXPECT_EQ(reports, c.Stored ? 1 : 0) << c.Name;
        EXPECT_EQ(data.Confirmed, !c.Stored) << c.Name;
        EXPECT_EQ(w.Errors.size(), c.Stored ? 0 : 1) << c.Name;
        if (!c.Stored) {
            EXPECT_EQ(w.Errors.value(0), TGUI_RaceDlg::LanguageText(TextId::kCorrectedResultNotStored)) << c.Name;
        }
    }
}

// The column-selection dialog shows the configured columns; OK takes the ticks over into the
// configuration and the grid, Cancel and the close box change nothing.
TEST(Flow_QualyRaceTest, ColumnSelectionTakesItsTicksOnlyOnOk) {
    struct Case {
        const char* Name;
        std::function<void(TGUI_FieldSelectionDlg&)> Answer;
        bool Taken;
    };
    const Case cases[] = {
        {"OK", [](TGUI_FieldSelectionDlg& d) { d.btnOk->click(); }, true},
        {"Cancel", [](TGUI_FieldSelectionDlg& d) { d.btnCancel->click(); }, false},
        {"close box", [](TGUI_FieldSelectionDlg& d) { d.close(); }, false},
    };
    for (const Case& c : cases) {
        TRaceWindow w([](TRaceFixture& fx) { fx.Config().FieldTransponder = true; });
        bool shownAsConfigured = false;
        QTimer::singleShot(0, [&] {
            TGUI_FieldSelectionDlg* dialog = OpenWindow<TGUI_FieldSelectionDlg>();
            if (!dialog)
                return;
            shownAsConfigured = dialog->cbFieldTransponder->isChecked() && !dialog->cbFieldClub->isChecked();
            dialog->cbFieldTransponder->setChecked(false);
            dialog->cbFieldClub->setChecked(true);
            c.Answer(*dialog);
        });
        w.Form().btnFieldSelection->click();
        EXPECT_TRUE(shownAsConfigured) << c.Name;
        EXPECT_EQ(w.Fx.Config().FieldClub, c.Taken) << c.Name;
        EXPECT_EQ(w.Fx.Config().FieldTransponder, !c.Taken) << c.Name;
        EXPECT_EQ(w.Form().ColumnVisible(TGUI_RaceGridModel::kClub), c.Taken) << c.Name;
        EXPECT_EQ(w.Form().ColumnVisible(TGUI_RaceGridModel::kTransponder), !c.Taken) << c.Name;
    }
}

// Twenty-five drivers nobody entered lap on: a finished heat, passings while the next run waits
// for its start, then the next run. Every driver is back on the grid of the second run.
TEST(Flow_QualyRaceTest, SecondRunOfAHeatShowsEveryProvisionalDriver) {
    TRaceWindow w([](TRaceFixture& fx) { fx.Config().RaceTime = 45; }, {});
    w.InstallReportWriter(true);
    w.Fx.Config().HidePrintDialog = true;
    w.Fx.Clock().Advance(1000); // the auto-start
    // Passings with decoder times from..to (ms after the decoder's clock reset at steady time zero).
    const auto feed = [&w](qint64 from, qint64 to, qint64 zero) {
        std::vector<std::pair<qint64, int>> passings;
        for (int d = 0; d < 25; ++d)
            for (qint64 t = 1000 + 150 * d; t < to; t += 9000 + 37 * d)
                if (t >= from)
                    passings.emplace_back(t, d);
        std::sort(passings.begin(), passings.end());
        for (const auto& [t, d] : passings) {
            w.Fx.AdvanceTo(zero + t);
            w.Fx.Pass(QString::number(1001 + d), t);
        }
    };
    TGUI_RaceGridModel* model = w.Form().Model;
    feed(0, 57000, 1000);
    ASSERT_EQ(model->rowCount(), 25);
    w.Form().btnRaceDone->click();
    feed(57000, 80000, 1000);
    ASSERT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
    w.Form().btnStartRace->click();
    feed(0, 30000, 81000);
    w.Fx.AdvanceTo(112000);
    ASSERT_EQ(model->rowCount(), 25);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(model->Row(r)->Transponder, QString::number(1001 + r)) << r;
        EXPECT_EQ(model->Row(r)->Number, quint32(r + 1)) << r;
        EXPECT_GE(model->Row(r)->Rounds, 2u) << r;
    }
}

// The printed page header names the track once the race window has a section, also after a
// finished heat.
TEST(Flow_QualyRaceTest, PrintedPageHeaderNamesTheTrackOfTheOpenRaceWindow) {
    TRaceWindow w([](TRaceFixture& fx) { fx.Config().TrackName = "Club Track"; });
    const QString track = "</td><td>Club Track</td>";
    EXPECT_TRUE(Core->PrintHtmlHeader().contains(track));
    w.InstallReportWriter(true);
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("1001", 21000);
    w.Form().btnRaceDone->click();
    ASSERT_EQ(w.Wizards.size(), 1);
    EXPECT_TRUE(Core->PrintHtmlHeader().contains(track));
}

TEST(Flow_QualyRaceTest, FinishRunsOncePerHeatWhateverIsClickedDuringIt) {
    TRaceWindow w;
    w.InstallReportWriter(true);
    int reports = 0;
    const auto writer = w.Manager().Hooks().CreateOnlineReport;
    w.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section* section, TKVX_Group* group, quint8 mode) {
        ++reports;
        return writer(section, group, mode);
    };
    // A second click (and a second call) arrives 0.6 s into the finish, through its progress window.
    int steps = 0;
    w.Manager().Hooks().CreateProgress = [&](QObject*) {
        return std::make_unique<TStepProgress>([&](int step) {
            ++steps;
            if (step != 1)
                return;
            w.Form().btnRaceDone->click();
            w.Flow->FinishRace();
            w.Flow->AbortRace();
            w.Flow->StartRace();
        });
    };
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("1001", 21000);
    w.Fx.AdvanceTo(30000);
    w.Form().btnRaceDone->click();

    EXPECT_EQ(steps, 3); // 1, 3 and 5: one finish
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(w.Wizards.size(), 1);
    EXPECT_TRUE(w.Errors.isEmpty());
    EXPECT_EQ(w.Manager().HeatState(), TCore_RaceManager::kPrepared);
    EXPECT_FALSE(w.Form().btnRaceDone->isEnabled());
    // The next heat finishes as usual.
    w.Form().btnStartRace->click();
    w.Fx.PassAt("1002", 40000);
    w.Form().btnRaceDone->click();
    EXPECT_EQ(reports, 2);
}

TEST(Flow_QualyRaceTest, CloseDuringTheFinishWaitsForItAndThenCloses) {
    struct Case {
        const char* Name;
        bool Frame; // the MDI frame's close box instead of the window
        int Step;   // the step during which the close arrives
    };
    const Case cases[] = {{"close box, storing", true, 1}, {"window, writing the report", false, 3}};
    for (const Case& c : cases) {
        TRaceWindow w;
        w.InstallReportWriter(true);
        QMdiArea area;
        QPointer<QMdiSubWindow> frame = area.addSubWindow(&w.Form());
        frame->setAttribute(Qt::WA_DeleteOnClose, true);
        area.show();
        frame->show();
        QPointer<TGUI_RaceDlg> form = &w.Form();
        bool closed = true;
        w.Manager().Hooks().CreateProgress = [&](QObject*) {
            return std::make_unique<TStepProgress>([&](int step) {
                if (step == c.Step)
                    closed = c.Frame ? frame->close() : form->close();
                QCoreApplication::processEvents();
            });
        };
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        w.Fx.AdvanceTo(30000);
        form->btnRaceDone->click();

        EXPECT_FALSE(closed) << c.Name;
        ASSERT_FALSE(form.isNull()) << c.Name;
        // The heat was stored and written, not abandoned; the wizard is not offered to a
        // director who is leaving.
        EXPECT_TRUE(w.Wizards.isEmpty()) << c.Name;
        EXPECT_TRUE(w.Errors.isEmpty()) << c.Name;
        EXPECT_TRUE(QFileInfo::exists(w.Fx.Db().Folder().File("Reports/heat.html"))) << c.Name;
        EXPECT_EQ(w.Rows("laps"), 0) << c.Name;
        // The close follows once the finish has returned.
        EXPECT_TRUE(form->isVisible()) << c.Name;
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(w.Flow->ClosePending()) << c.Name;
        // The race window goes with its frame, however the close was asked for.
        EXPECT_TRUE(frame.isNull()) << c.Name;
        EXPECT_TRUE(form.isNull()) << c.Name;
    }
}

TEST(Flow_QualyRaceTest, CloseOrExitDuringTheProgressWindowEndsCleanlyWithOneReport) {
    struct Case {
        const char* Name;
        bool Exit; // File > Exit instead of the race window's close box
    };
    const Case cases[] = {{"close box", false}, {"File > Exit", true}};
    for (const Case& c : cases) {
        TGuiRunningProgram program;
        program.Action("actQualyRace")->trigger();
        TFlow_QualyRace* flow = App ? App->RaceFlow() : nullptr;
        ASSERT_NE(flow, nullptr) << c.Name;
        QStringList wizards;
        flow->Ui().PrintWizard = [&](const QString& file) { wizards << file; };
        QPointer<TGUI_RaceDlg> form = flow->Form();
        QPointer<QWidget> frame = form->parentWidget();
        ASSERT_FALSE(frame.isNull()) << c.Name;
        // The heat starts by itself one second after the window opens.
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([] {
            return Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning;
        })) << c.Name;
        bool progressSeen = false;
        QTimer::singleShot(600, [&] {
            progressSeen = OpenWindow<TGUI_ReportProgressDlg>() != nullptr;
            if (c.Exit)
                program.Action("actClose")->trigger();
            else if (frame)
                frame->close();
        });
        form->btnRaceDone->click();
        // The close or the exit follows once the finish has returned.
        TGuiRunningProgram::WaitUntil(
            [&] { return App->RaceFlow() == nullptr && form.isNull() && (!c.Exit || !program.Main().isVisible()); });

        EXPECT_TRUE(progressSeen) << c.Name;
        EXPECT_EQ(App->RaceFlow(), nullptr) << c.Name;
        EXPECT_TRUE(form.isNull()) << c.Name;
        EXPECT_EQ(program.Main().isVisible(), !c.Exit) << c.Name;
        EXPECT_TRUE(wizards.isEmpty()) << c.Name;
        EXPECT_EQ(QDir(program.Folder().File("Reports")).entryList({"*.html"}, QDir::Files).size(), 1) << c.Name;
    }
}

TEST(Flow_QualyRaceTest, GridMenuActsOnTheDriverShownInTheClickedRowWhenTheRowsReSort) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    for (const char* tx : {"1001", "1002", "1003"})
        w.Fx.PassAt(tx, 1000 + 100 * (tx[3] - '1'));
    w.Fx.PassAt("1001", 21000);
    w.Fx.AdvanceTo(21500);
    QTableView* table = w.Form().cxRaceTable;
    TGUI_RaceGridModel* model = w.Form().Model;
    const auto rowOf = [&](const TKVX_UserAdds* entry) {
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->Row(i)->Entry == entry)
                return i;
        return -1;
    };
    ASSERT_EQ(rowOf(w.Fx.Member("1001")), 0);
    TKVX_UserAdds* focused = model->Row(1)->Entry;
    TKVX_UserAdds* other = model->Row(2)->Entry;
    table->selectRow(1);
    ASSERT_EQ(w.Flow->SelectedEntry(), focused);

    // The other driver laps and moves up past the focused one: the highlight goes with the
    // focused driver.
    w.Fx.PassAt(other == w.Fx.Member("1002") ? "1002" : "1003", 21600);
    w.Fx.AdvanceTo(22000);
    ASSERT_EQ(rowOf(other), 1);
    EXPECT_EQ(table->currentIndex().row(), 2);
    EXPECT_EQ(w.Flow->SelectedEntry(), focused);

    // A right click on the row that now shows the other driver opens the menu for him.
    const QRect row = table->visualRect(model->index(1, TGUI_RaceGridModel::kDriver));
    w.Flow->GridMouseDown(Qt::RightButton, table->viewport()->mapToGlobal(row.center()));
    ASSERT_TRUE(w.Form().pmRaceTools->isVisible());
    EXPECT_EQ(w.Flow->SelectedEntry(), other);
    EXPECT_EQ(table->currentIndex().row(), 1);

    // While the menu is open he takes the lead: the menu still acts on him.
    w.Fx.PassAt(other == w.Fx.Member("1002") ? "1002" : "1003", 41000);
    w.Fx.AdvanceTo(41500);
    ASSERT_EQ(rowOf(other), 0);
    EXPECT_EQ(w.Flow->SelectedEntry(), other);
    w.Form().pmRaceTools->hide();
}

// In the main window the race window stays maximised through its dialogs: the lap view opens at
// its own size over it, a click on the waiting race window leaves the lap view in front, and
// after the lap view and after a finish with its print wizard the race window fills the area.
TEST(Flow_QualyRaceTest, RaceWindowStaysMaximisedThroughTheLapViewAndAFinish) {
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.resize(1600, 1000);
    main.show();
    QMdiArea* area = main.MdiArea();
    TRaceWindow w;
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(w.Form().parentWidget());
    ASSERT_FALSE(frame.isNull());
    QApplication::processEvents();
    ASSERT_TRUE(frame->isMaximized());
    const auto filled = [&] { return frame->isMaximized() && frame->geometry() == area->viewport()->rect(); };
    const auto whole = [&](QWidget* child) {
        const QRect r(child->mapTo(area->viewport(), QPoint(0, 0)), child->size());
        QWidget* top = area->viewport()->childAt(r.center());
        return area->viewport()->rect().contains(r) && (top == child || child->isAncestorOf(top));
    };
    const auto dialogFrame = [&]() -> QMdiSubWindow* {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub != frame && sub->isVisible())
                return sub;
        return nullptr;
    };

    w.Form().cxRaceTable->setCurrentIndex(w.Form().Model->index(0, TGUI_RaceGridModel::kDriver));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QMdiSubWindow* laps = dialogFrame();
        ASSERT_NE(laps, nullptr);
        auto* form = qobject_cast<TGUI_RaceLapsDlg*>(laps->widget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_FALSE(laps->isMaximized());
        EXPECT_TRUE(filled());
        EXPECT_TRUE(whole(laps));
        area->setActiveSubWindow(frame); // a click on the waiting race window
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(area->currentSubWindow(), laps);
        EXPECT_TRUE(whole(laps));
        form->close();
    });
    w.Flow->ShowLaps();
    QApplication::processEvents();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(filled());
    EXPECT_EQ(area->currentSubWindow(), frame.data());

    w.InstallReportWriter(true);
    w.Flow->Ui().PrintWizard = [&](const QString& file) {
        TFlow_PrintWizard wizard(&w.Form(), nullptr);
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(filled());
            EXPECT_TRUE(whole(wizard.Form()));
            wizard.Form()->btnClose->click();
        });
        wizard.Execute(file, true);
    };
    w.Fx.Clock().Advance(1000);
    w.Fx.PassAt("1001", 1000);
    w.Fx.PassAt("1001", 21000);
    w.Form().btnRaceDone->click();
    QApplication::processEvents();
    EXPECT_TRUE(filled());
    EXPECT_EQ(area->currentSubWindow(), frame.data());
}

TEST(Flow_QualyRaceTest, FinishButtonStaysOffThroughTheWholeFinish) {
    struct Case {
        const char* Name;
        qint64 FinishAt; // the heat runs 60 s
    };
    const Case cases[] = {{"heat running", 30000}, {"heat time over", 65000}};
    for (const Case& c : cases) {
        TRaceWindow w;
        w.InstallReportWriter(true);
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        w.Fx.AdvanceTo(c.FinishAt);
        QPushButton* button = w.Form().btnRaceDone;
        ASSERT_TRUE(button->isEnabled()) << c.Name;
        QStringList enabledDuring;
        QList<QImage> drawnDuring;
        w.Manager().Hooks().CreateProgress = [&](QObject*) {
            return std::make_unique<TStepProgress>([&](int step) {
                if (button->isEnabled())
                    enabledDuring << QString("step %1").arg(step);
                drawnDuring << button->grab().toImage();
            });
        };
        w.Flow->Ui().PrintWizard = [&](const QString&) {
            if (button->isEnabled())
                enabledDuring << "print wizard";
            drawnDuring << button->grab().toImage();
        };
        button->click();

        EXPECT_TRUE(enabledDuring.isEmpty()) << c.Name << ": " << enabledDuring.join(", ").toStdString();
        // Drawn as the idle, disabled button after the finish is drawn, at every step.
        ASSERT_FALSE(button->isEnabled()) << c.Name;
        const QImage idle = button->grab().toImage();
        ASSERT_GE(drawnDuring.size(), 2) << c.Name;
        for (const QImage& drawn : drawnDuring)
            EXPECT_TRUE(drawn == idle) << c.Name;
    }
}

namespace {
// The running program with its race window open on a heat that runs, and one provisional
// driver focused in the grid; the heat's questions are answered by answer and recorded.
struct TRunningRace {
    explicit TRunningRace(bool answer) : Answer(answer) {
        Program.Action("actQualyRace")->trigger();
        Flow = App ? App->RaceFlow() : nullptr;
        if (!Flow)
            return;
        Flow->Ui().Confirm = [this](const QString& question) {
            Questions << question;
            return Answer;
        };
        // The heat starts by itself a second after the window opens.
        TGuiRunningProgram::WaitUntil([] { return Core->RaceManager()->HeatState() == TCore_RaceManager::kRunning; });
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = "4711";
        lap->LTime = 1000;
        Core->RaceManager()->ProcessPassing(std::move(lap));
        TGuiRunningProgram::WaitUntil([this] { return Flow->Form()->Model->rowCount() > 0; });
        Flow->Form()->cxRaceTable->setCurrentIndex(Flow->Form()->Model->index(0, TGUI_RaceGridModel::kDriver));
    }
    TGuiRunningProgram Program;
    TFlow_QualyRace* Flow = nullptr;
    QStringList Questions;
    bool Answer;
};
} // namespace

TEST(Flow_QualyRaceTest, MainWindowTitleNamesTheMaximisedLapViewOnlyWhileItIsOpen) {
    TRunningRace race(true);
    ASSERT_NE(race.Flow, nullptr);
    ASSERT_NE(race.Flow->SelectedEntry(), nullptr);
    TMainDlg& main = race.Program.Main();
    const QString before = main.windowTitle();
    ASSERT_TRUE(before.startsWith("Quendra")) << before.toStdString();
    const QString caption = TGUI_RaceLapsDlg::LanguageText(TextId::kLapListCaption);
    QString during;
    QTimer::singleShot(0, [&] {
        TGUI_RaceLapsDlg* laps = nullptr;
        for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
            if (auto* form = qobject_cast<TGUI_RaceLapsDlg*>(sub->widget()))
                laps = form;
        ASSERT_NE(laps, nullptr);
        laps->parentWidget()->showMaximized(); // the frame's maximise button
        TGuiRunningProgram::Settle();
        during = main.windowTitle();
        laps->btnClose->click();
    });
    race.Flow->ShowLaps();
    TGuiRunningProgram::Settle();
    EXPECT_TRUE(during.contains(caption)) << during.toStdString();
    EXPECT_EQ(main.windowTitle(), before);
}

// A driver who joined under his transponder number and is given a person is named by that person
// in the main window's participant list as in the grid, for the rest of the heat.
TEST(Flow_QualyRaceTest, AssignedPersonIsNamedInTheParticipantListAsInTheGrid) {
    TRunningRace race(true);
    ASSERT_NE(race.Flow, nullptr);
    ASSERT_NE(race.Flow->SelectedEntry(), nullptr);
    const QListWidget* list = race.Program.Main().PilotList();
    const auto shown = [list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    };
    const auto grid = [&race] {
        return race.Flow->Form()->Model->index(0, TGUI_RaceGridModel::kDriver).data(Qt::DisplayRole).toString();
    };
    const QString before = grid();
    ASSERT_TRUE(before.startsWith("4711")) << before.toStdString();
    ASSERT_TRUE(shown().contains(before)) << shown().join(", ").toStdString();
    // In the running program the dialog is a window inside the main window.
    bool answered = false;
    QTimer::singleShot(0, [&answered] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* dialog = qobject_cast<TGUI_AssignUserDlg*>(widget); dialog && dialog->isVisible()) {
                dialog->edtName->setText("Rossi");
                dialog->edtPrename->setText("Vale");
                dialog->btnOk->click();
                answered = true;
            }
    });
    race.Flow->GridDblClick();
    TGuiRunningProgram::Settle();
    ASSERT_TRUE(answered);
    ASSERT_EQ(App->RaceFlow(), race.Flow);
    EXPECT_EQ(grid(), "Rossi Vale");
    EXPECT_TRUE(shown().contains("Rossi Vale")) << shown().join(", ").toStdString();
    EXPECT_FALSE(shown().contains(before));
}

TEST(Flow_QualyRaceTest, ExitWithTheLapViewOpenEndsTheProgramAskingOnlyTheHeatsQuestion) {
    struct Case {
        const char* Name;
        bool Abandon; // the answer to "abandon the running heat?"
    };
    const Case cases[] = {{"heat abandoned", true}, {"heat kept", false}};
    for (const Case& c : cases) {
        TRunningRace race(c.Abandon);
        ASSERT_NE(race.Flow, nullptr) << c.Name;
        ASSERT_NE(race.Flow->SelectedEntry(), nullptr) << c.Name;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            for (QMdiSubWindow* sub : race.Program.Main().MdiArea()->subWindowList())
                seen = seen || qobject_cast<TGUI_RaceLapsDlg*>(sub->widget()) != nullptr;
            race.Program.Action("actClose")->trigger();
        });
        race.Flow->ShowLaps();
        const auto lapViewOpen = [&race] {
            for (QMdiSubWindow* sub : race.Program.Main().MdiArea()->subWindowList())
                if (qobject_cast<TGUI_RaceLapsDlg*>(sub->widget()))
                    return true;
            return false;
        };
        TGuiRunningProgram::WaitUntil([&] {
            return !race.Questions.isEmpty() && !lapViewOpen() &&
                   (!c.Abandon || (!race.Program.Main().isVisible() && App->RaceFlow() == nullptr));
        });

        EXPECT_TRUE(seen) << c.Name;
        EXPECT_EQ(race.Questions.size(), 1) << c.Name;
        EXPECT_EQ(race.Program.Main().isVisible(), !c.Abandon) << c.Name;
        EXPECT_EQ(App->RaceFlow() == nullptr, c.Abandon) << c.Name;
        for (QMdiSubWindow* sub : race.Program.Main().MdiArea()->subWindowList())
            EXPECT_EQ(qobject_cast<TGUI_RaceLapsDlg*>(sub->widget()), nullptr) << c.Name << ": the lap view stays";
    }
}

// A heat whose time is over has its results: a close finishes it first, as "Finish heat" does,
// with the print wizard as configured, and the window closes once the finish is done. No answer
// deletes it, not even a Yes given to the question of a heat whose time ran out while it was open.
TEST(Flow_QualyRaceTest, ClosingAHeatWhoseTimeIsOverFinishesItFirstAndThenCloses) {
    struct Case {
        const char* Name;
        bool ReportWritten;
        bool HidePrintDialog;
        bool TimeOverDuringQuestion; // else the time is over before the close
        int Questions;
        int Wizards;
        bool RowsKept;
    };
    const Case cases[] = {
        {"report written", true, false, false, 0, 1, false},
        {"report written, wizard hidden", true, true, false, 0, 0, false},
        {"no report", false, false, false, 0, 0, true},
        {"time over while the question is open, Yes", true, false, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceWindow w;
        w.Fx.Config().HidePrintDialog = c.HidePrintDialog;
        w.InstallReportWriter(c.ReportWritten);
        QMdiArea area;
        QPointer<QMdiSubWindow> frame = area.addSubWindow(&w.Form());
        frame->setAttribute(Qt::WA_DeleteOnClose, true);
        area.show();
        frame->show();
        QPointer<TGUI_RaceDlg> form = &w.Form();
        w.Flow->Ui().Confirm = [&](const QString& question) {
            w.Questions << question;
            if (c.TimeOverDuringQuestion)
                w.Fx.AdvanceTo(65000);
            return true;
        };
        w.Fx.Clock().Advance(1000);
        w.Fx.PassAt("1001", 1000);
        w.Fx.PassAt("1001", 21000);
        w.Fx.PassAt("1002", 22000);
        w.Fx.AdvanceTo(c.TimeOverDuringQuestion ? 30000 : 65000);
        ASSERT_EQ(w.Manager().HeatState(),
                  c.TimeOverDuringQuestion ? TCore_RaceManager::kRunning : TCore_RaceManager::kTimeOver);
        const qint64 laps = w.Rows("laps");

        EXPECT_FALSE(frame->close());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        EXPECT_EQ(w.Questions.size(), c.Questions);
        EXPECT_EQ(w.Wizards.size(), c.Wizards);
        EXPECT_EQ(QFileInfo::exists(w.Fx.Db().Folder().File("Reports/heat.html")), c.ReportWritten);
        EXPECT_EQ(w.Errors.size(), c.ReportWritten ? 0 : 1);
        EXPECT_EQ(w.Rows("laps"), c.RowsKept ? laps : 0);
        EXPECT_EQ(w.Rows("results") > 0, c.RowsKept);
        EXPECT_FALSE(w.Flow->ClosePending());
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(form.isNull());
    }
}

// The page the next start writes of a cut-off heat numbers each car as the race grid showed it,
// also after a provisional driver was removed from the running heat (the overview's "Remove"):
// the drivers after him keep their numbers.
TEST(Flow_QualyRaceTest, CutOffHeatsPageNumbersTheCarsAsTheGridShowedThemAfterADriverWasRemoved) {
    TRaceWindow w;
    w.Fx.Clock().Advance(1000);
    qint64 at = 1000;
    const QStringList cars = {"1001", "7001", "1002", "7002", "7003", "7004", "1003", "7005"};
    for (int round = 0; round < 2; ++round)
        for (const QString& car : cars)
            w.Fx.PassAt(car, at += 1000);
    ASSERT_EQ(w.Fx.Group()->ParticipantCount(), 8);
    ASSERT_TRUE(w.Fx.Group()->RemoveAutoCreated(w.Fx.Member("7001")));
    w.Manager().RefreshDisplay(true);
    w.Fx.PassAt("7002", at += 8000);
    std::map<QString, int> shown; // transponder -> number, as the grid shows them
    for (int i = 0; i < w.Form().Model->rowCount(); ++i)
        shown[w.Form().Model->Row(i)->Entry->Transponder1] =
            w.Form().Model->index(i, TGUI_RaceGridModel::kNumber).data().toInt();
    ASSERT_EQ(shown.size(), 7u);
    ASSERT_EQ(shown["7002"], 5); // 7001 had 4

    // The program ends on a signal: the heat's laps stay for the next start.
    Core->SetQuietShutdown(true);
    EXPECT_TRUE(w.Form().close());
    Core->SetQuietShutdown(false);
    const auto heats = TReport_InterruptedHeats::Read(TRace_ReportManager::CoreTexts(), {});
    ASSERT_TRUE(heats.has_value());
    ASSERT_EQ(heats->size(), 1u);
    // The fixture's persons are not stored: the page names every driver by his transponder.
    std::map<QString, int> paged;
    for (const TReport_HeatDriver& driver : heats->front().Input.Members)
        paged[driver.FullName.trimmed()] = driver.CarNumber;
    EXPECT_EQ(paged, shown);
}

// However the program or the race window is left once the heat's time is over, the heat is
// finished first: its page is written (not as an interrupted heat), its rows go, no question is
// asked, and the print wizard is offered as after "Finish heat", except when the program ends on
// a signal. A dialog open at the exit (the lap view) closes first; a second exit during the
// finish's progress window, or a TERM while its print wizard is open, ends it cleanly.
TEST(Flow_QualyRaceTest, LeavingAHeatWhoseTimeIsOverFinishesItFirst) {
    enum TWay { kExit, kProgramClose, kRaceWindowClose, kTerm, kExitWithTheLapView, kExitTwice, kTermInTheWizard };
    struct Case {
        const char* Name;
        TWay Way;
        int Wizards;
        bool ProgramEnds;
    };
    const Case cases[] = {
        {"File > Exit", kExit, 1, true},
        {"the program's close box", kProgramClose, 1, true},
        {"the race window's close box", kRaceWindowClose, 1, false},
        {"TERM", kTerm, 0, true},
        {"File > Exit with the lap view open", kExitWithTheLapView, 1, true},
        {"File > Exit, again during the progress window", kExitTwice, 1, true},
        {"File > Exit, TERM while the print wizard is open", kTermInTheWizard, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeClock clock;
        TClockScope scope(clock);
        TGuiRunningProgram program([](TTempProgramFolder& folder) {
            TIniFile ini(folder.File("Config/Race/RaceConfig.ini"));
            ini.WriteInteger("General", "RaceTime", 60);
            ini.UpdateFile();
        });
        TFlow_QualyRace* flow = App ? App->RaceFlow() : nullptr;
        ASSERT_NE(flow, nullptr);
        QPointer<TGUI_RaceDlg> form = flow->Form();
        QStringList questions;
        QStringList wizards;
        flow->Ui().Confirm = [&](const QString& question) {
            questions << question;
            return true;
        };
        bool wizardShown = false;
        flow->Ui().PrintWizard = [&](const QString& file) {
            wizards << file;
            if (c.Way != kTermInTheWizard)
                return;
            // The wizard the race window offers, ended by a logout.
            QTimer::singleShot(50, [&] {
                wizardShown = OpenWindow<TGUI_PrintDialogDlg>() != nullptr;
                for (QMdiSubWindow* sub : program.Main().MdiArea()->subWindowList())
                    wizardShown = wizardShown || qobject_cast<TGUI_PrintDialogDlg*>(sub->widget()) != nullptr;
                std::raise(SIGTERM);
            });
            TFlow_PrintWizard wizard(form);
            wizard.Execute(file, true);
        };
        TCore_RaceManager* manager = Core->RaceManager();
        // The heat starts by itself a second after the window opens.
        clock.Advance(1000);
        TGuiRunningProgram::Settle();
        ASSERT_EQ(manager->HeatState(), TCore_RaceManager::kRunning);
        qint64 at = 0;
        for (const qint64 gap : {1000, 20000, 19500}) {
            clock.Advance(gap);
            at += gap;
            auto lap = std::make_unique<TKVX_Lap>();
            lap->TxNr = "4711";
            lap->LTime = quint32(at);
            manager->ProcessPassing(std::move(lap));
        }
        clock.Advance(25000);
        TGuiRunningProgram::Settle();
        ASSERT_EQ(manager->HeatState(), TCore_RaceManager::kTimeOver);
        ASSERT_GE(Core->Client()->RowCount("laps"), 3);
        TMainDlg& main = program.Main();

        bool progressSeen = false;
        switch (c.Way) {
        case kExit:
        case kTermInTheWizard:
            program.Action("actClose")->trigger();
            break;
        case kExitTwice: {
            // The second exit comes with the first events the progress window serves.
            auto create = manager->Hooks().CreateProgress;
            manager->Hooks().CreateProgress = [&, create](QObject* owner) {
                QTimer::singleShot(0, [&] {
                    progressSeen = OpenWindow<TGUI_ReportProgressDlg>() != nullptr;
                    program.Action("actClose")->trigger();
                });
                return create(owner);
            };
            program.Action("actClose")->trigger();
            break;
        }
        case kProgramClose:
            main.close();
            break;
        case kRaceWindowClose:
            form->parentWidget()->close();
            break;
        case kTerm:
            std::raise(SIGTERM);
            break;
        case kExitWithTheLapView: {
            TGuiRunningProgram::WaitUntil([&] { return form->Model->rowCount() > 0; });
            form->cxRaceTable->setCurrentIndex(form->Model->index(0, TGUI_RaceGridModel::kDriver));
            bool lapViewSeen = false;
            QTimer::singleShot(0, [&] {
                for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
                    lapViewSeen = lapViewSeen || qobject_cast<TGUI_RaceLapsDlg*>(sub->widget()) != nullptr;
                program.Action("actClose")->trigger();
            });
            flow->ShowLaps();
            EXPECT_TRUE(lapViewSeen);
            break;
        }
        }
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
            [&] { return App->RaceFlow() == nullptr && (!c.ProgramEnds || !main.isVisible()); }));

        EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
        EXPECT_EQ(wizards.size(), c.Wizards);
        EXPECT_EQ(progressSeen, c.Way == kExitTwice);
        EXPECT_EQ(wizardShown, c.Way == kTermInTheWizard);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(main.isVisible(), !c.ProgramEnds);
        EXPECT_EQ(Core->Client()->RowCount("laps"), 0);
        EXPECT_EQ(Core->Client()->RowCount("results"), 0);
        const QStringList pages = QDir(program.Folder().File("Reports")).entryList({"*.html"}, QDir::Files);
        ASSERT_EQ(pages.size(), 1);
        const QByteArray html = program.File("Reports/" + pages.first());
        EXPECT_TRUE(html.contains("4711"));
        EXPECT_TRUE(html.contains("19.500"));
        EXPECT_FALSE(html.contains(Core->Language()->GetText(TextId::kInterruptedHeat).toUtf8()));
    }
}
