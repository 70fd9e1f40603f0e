#pragma once
// The small window that shows how far a language file has been read: texts and sections.
// Threads: window thread only.

#include "GUI_BaseForm.h"

class QLabel;
class QProgressBar;

class TGUI_LanguageProgressDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_LanguageProgressDlg(QWidget* parent = nullptr);
    ~TGUI_LanguageProgressDlg() override;
    void AssignTextIds() override;

    // Shows the window centred on over with both bars empty.
    void Start(QWidget* over, int textMax, int sectionMax);
    // Moves the bars and paints them at once (the caller is busy reading).
    void Step(int texts, int sections);

    QLabel* lTextDefProgress = nullptr;
    QProgressBar* pbTexDefs = nullptr;
    QLabel* lSectionProgress = nullptr;
    QProgressBar* pbSections = nullptr;
};
