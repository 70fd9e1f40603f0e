/*
 * Tests the keyboard handling of TGUI_BaseFormDlg. Return or keypad Enter clicks the focused
 * button, or else the default button, and Escape clicks the button given to SetEscapeButton. A key
 * with no enabled, visible button to click passes on to the parent widget. TClicks records the
 * clicks, TSampleForm is a small form built on the base, and TOwner catches the keys that pass
 * through. A table opens every dialog of the program and checks which button each key clicks.
 */
#include "GUI_BaseForm.h"

#include "GUI_About.h"
#include "GUI_AssignUserDlg.h"
#include "GUI_Configuration.h"
#include "GUI_EventAdministration.h"
#include "GUI_FieldSelectionDlg.h"
#include "GUI_Fonts.h"
#include "GUI_FrequencySettingsDlg.h"
#include "GUI_Help.h"
#include "GUI_Language.h"
#include "GUI_LanguageName.h"
#include "GUI_LanguageTranslator.h"
#include "GUI_Participants.h"
#include "GUI_PrintDialogDlg.h"
#include "GUI_PrintPreviewDlg.h"
#include "GUI_PrnStatusForm.h"
#include "GUI_RCDecoder.h"
#include "GUI_RaceLapsDlg.h"
#include "GUI_RaceResultDlg.h"
#include "GUI_ReleaseHistory.h"
#include "GUI_ReportEditorDlg.h"
#include "GUI_StyleSheetEditor.h"
#include "GUI_TXSettingsDlg.h"
#include "GUI_TemplateEditor.h"
#include "GUI_UserAdministration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Records which buttons of a window were clicked.
class TClicks {
public:
    // Buttons are collected when the TClicks is built, so the window must already hold all its
    // buttons. Each connection uses its button as context, so it ends together with the button.
    explicit TClicks(QWidget* window) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { FClicked << button; });
    }
    // Returns the clicks so far and empties the list, so each check sees only the clicks since the
    // previous one.
    QList<QAbstractButton*> Take() { return std::exchange(FClicked, {}); }

private:
    QList<QAbstractButton*> FClicked;
};

// A dialog-like form: a line, a multi-line text, OK as the default button and Cancel for Escape.
class TSampleForm : public TGUI_BaseFormDlg {
public:
    explicit TSampleForm(QWidget* parent = nullptr) : TGUI_BaseFormDlg(parent) {
        auto* layout = new QVBoxLayout(this);
        Line = new QLineEdit(this);
        Text = new QPlainTextEdit(this);
        Ok = new QPushButton("OK", this);
        Ok->setDefault(true);
        Cancel = new QPushButton("Cancel", this);
        for (QWidget* w : std::initializer_list<QWidget*>{Line, Text, Ok, Cancel})
            layout->addWidget(w);
        // Cancel is the button Escape clicks. Ok, being the default, is what Enter clicks when no
        // button has focus.
        SetEscapeButton(Cancel);
    }
    QLineEdit* Line;
    QPlainTextEdit* Text;
    QPushButton* Ok;
    QPushButton* Cancel;
};

// Catches what a form leaves to its owner.
class TOwner : public QWidget {
public:
    QList<int> Keys;

protected:
    // Shift is left out so that the Shift press of a Shift+Escape doesn't appear among the
    // recorded keys.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Shift)
            Keys << event->key();
    }
};

void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    // Waiting until the window is active makes the key events go to it; the test fails if it never
    // becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

} // namespace

TEST(GUI_BaseFormTest, EnterClicksTheFocusedOrDefaultButtonAndEscapeTheEscapeButton) {
    TSampleForm form;
    Activate(&form);
    TClicks clicks(&form);
    struct Case {
        const char* Name;
        QWidget* Focus;
        Qt::Key Key;
        QAbstractButton* Clicked;
    };
    const Case cases[] = {
        {"Enter in a line", form.Line, Qt::Key_Return, form.Ok},
        {"keypad Enter in a line", form.Line, Qt::Key_Enter, form.Ok},
        {"Escape in a line", form.Line, Qt::Key_Escape, form.Cancel},
        {"Enter on the focused Cancel", form.Cancel, Qt::Key_Return, form.Cancel},
        {"Escape in the text", form.Text, Qt::Key_Escape, form.Cancel},
    };
    for (const Case& c : cases) {
        c.Focus->setFocus();
        QTest::keyClick(c.Focus, c.Key);
        EXPECT_EQ(clicks.Take(), QList<QAbstractButton*>{c.Clicked}) << c.Name;
    }
    // A multi-line text keeps Enter for a new line.
    form.Text->setFocus();
    QTest::keyClicks(form.Text, "a");
    QTest::keyClick(form.Text, Qt::Key_Return);
    QTest::keyClicks(form.Text, "b");
    EXPECT_EQ(form.Text->toPlainText(), "a\nb");
    EXPECT_TRUE(clicks.Take().isEmpty());
}

// With Ok disabled and Cancel hidden, neither key has a button to click, so Return, Escape and
// Shift+Escape all reach the owner.
TEST(GUI_BaseFormTest, KeysWithoutAnEnabledButtonGoOnToTheOwner) {
    TOwner owner;
    auto* form = new TSampleForm(&owner);
    Activate(&owner);
    TClicks clicks(form);
    form->Ok->setEnabled(false);
    form->Cancel->hide();
    form->Line->setFocus();
    QTest::keyClick(form->Line, Qt::Key_Return);
    QTest::keyClick(form->Line, Qt::Key_Escape);
    QTest::keyClick(form->Line, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(clicks.Take().isEmpty());
    EXPECT_EQ(owner.Keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape, Qt::Key_Escape}));
}

namespace {
// One dialog to test and the buttons its keys should click.
struct TKeys {
    TGUI_BaseFormDlg* Form;
    QAbstractButton* Enter; // nullptr: Enter clicks nothing
    QAbstractButton* Escape;
};

// A new form and the buttons its keys click. The button Enter clicks is enabled, as it is once the
// form has what it waits for (a typed name, a ticked font, a correction).
template <class TForm, class TEscape> TKeys Open(QPushButton* TForm::*enter, TEscape* TForm::*escape) {
    // Returned as a raw pointer; the test takes ownership with a unique_ptr.
    auto* form = new TForm;
    // A null member pointer marks a dialog with no confirming button, so Enter should click
    // nothing.
    QPushButton* enterButton = enter ? form->*enter : nullptr;
    if (enterButton)
        enterButton->setEnabled(true);
    return {form, enterButton, form->*escape};
}
} // namespace

// Every dialog of the program: Enter confirms (where it has a button that confirms) and Escape
// cancels or closes.
TEST(GUI_BaseFormTest, EnterConfirmsAndEscapeCancelsInEveryDialog) {
    struct Case {
        const char* Name;
        std::function<TKeys()> Make;
    };
    // Cases that pass nullptr for enter name the form type explicitly, because nullptr alone
    // cannot deduce it.
    const Case cases[] = {
        {"Configuration", [] { return Open(&TGUI_ConfigurationDlg::btnOk, &TGUI_ConfigurationDlg::btnCancel); }},
        {"Event data",
         [] { return Open(&TGUI_EventAdministrationDlg::btnOk, &TGUI_EventAdministrationDlg::btnCancel); }},
        {"Help", [] { return Open<TGUI_HelpDlg>(nullptr, &TGUI_HelpDlg::btnClose); }},
        {"Language", [] { return Open(&TGUI_LanguageDlg::btnOk, &TGUI_LanguageDlg::btnCancel); }},
        {"Language name", [] { return Open(&TGUI_LanguageNameDlg::btnOk, &TGUI_LanguageNameDlg::btnCancel); }},
        {"Language editor",
         [] { return Open<TGUI_LanguageTranslatorDlg>(nullptr, &TGUI_LanguageTranslatorDlg::btnClose); }},
        {"Participants", [] { return Open<TGUI_ParticipantsDlg>(nullptr, &TGUI_ParticipantsDlg::btnClose); }},
        {"Decoder settings", [] { return Open(&TGUI_RCDecoderDlg::btnOk, &TGUI_RCDecoderDlg::btnCancel); }},
        {"Persons", [] { return Open<TGUI_UserAdministrationDlg>(nullptr, &TGUI_UserAdministrationDlg::btnClose); }},
        {"About", [] { return Open<TGUI_AboutDlg, QPushButton>(&TGUI_AboutDlg::btnClose, &TGUI_AboutDlg::btnClose); }},
        {"Release history",
         [] {
             return Open<TGUI_ReleaseHistoryDlg, QPushButton>(&TGUI_ReleaseHistoryDlg::btnClose,
                                                              &TGUI_ReleaseHistoryDlg::btnClose);
         }},
        {"Assign a person", [] { return Open(&TGUI_AssignUserDlg::btnOk, &TGUI_AssignUserDlg::btnCancel); }},
        {"Columns", [] { return Open(&TGUI_FieldSelectionDlg::btnOk, &TGUI_FieldSelectionDlg::btnCancel); }},
        {"Frequency", [] { return Open(&TGUI_FrequencySettingsDlg::btnOk, &TGUI_FrequencySettingsDlg::btnCancel); }},
        {"Lap view", [] { return Open<TGUI_RaceLapsDlg>(nullptr, &TGUI_RaceLapsDlg::btnClose); }},
        {"Result correction", [] { return Open(&TGUI_RaceResultDlg::btnSave, &TGUI_RaceResultDlg::btnCancel); }},
        {"Transponder", [] { return Open(&TGUI_TXSettingsDlg::btnOk, &TGUI_TXSettingsDlg::btnCancel); }},
        {"Fonts", [] { return Open(&TGUI_FontsDlg::btnSave, &TGUI_FontsDlg::btnCancel); }},
        {"Print wizard", [] { return Open(&TGUI_PrintDialogDlg::btnOk, &TGUI_PrintDialogDlg::btnClose); }},
        {"Print preview", [] { return Open<TGUI_PrintPreviewDlg>(nullptr, &TGUI_PrintPreviewDlg::btnClose); }},
        {"Report editor", [] { return Open<TGUI_ReportEditorDlg>(nullptr, &TGUI_ReportEditorDlg::btnClose); }},
        {"Style sheet editor",
         [] { return Open<TGUI_StyleSheetEditorDlg>(nullptr, &TGUI_StyleSheetEditorDlg::btnClose); }},
        {"Template editor", [] { return Open<TGUI_TemplateEditorDlg>(nullptr, &TGUI_TemplateEditorDlg::btnClose); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKeys keys = c.Make();
        // Each dialog is deleted at the end of its pass.
        std::unique_ptr<TGUI_BaseFormDlg> form(keys.Form);
        Activate(form.get());
        TClicks clicks(form.get());
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            // Sent as to a form whose focus rests on no button.
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
            // The key is sent to the form itself, so the base form's handling decides which button
            // is clicked.
            QTest::keyClick(form.get(), key);
            QAbstractButton* expected = key == Qt::Key_Return ? keys.Enter : keys.Escape;
            EXPECT_EQ(clicks.Take(), expected ? QList<QAbstractButton*>{expected} : QList<QAbstractButton*>{})
                << (key == Qt::Key_Return ? "Enter" : "Escape");
        }
    }
}

// The print status window is a dialog of its own: Escape and the close box cancel the print.
TEST(GUI_BaseFormTest, EscapeCancelsThePrintStatusWindow) {
    // Escape sets Cancelled on the print status window.
    TPrnStatusForm status;
    status.show();
    QTest::keyClick(&status, Qt::Key_Escape);
    EXPECT_TRUE(status.Cancelled());
}
