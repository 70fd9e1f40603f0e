#pragma once
// The translation editor's controller: reads the language file in use into its sections, shows
// one section beside a comparison language, searches all texts, lets one text at a time be
// edited and writes the file it read (never the comparison language's) again; after a save the
// program reads its texts again, so every translated window shows them at once. Edits are not
// dropped without a question. Threads: window thread only.

#include "Core_LanguageTranslation.h"
#include "GUI_LanguageTranslator.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TGUI_LanguageProgressDlg;

class TFlow_LanguageEditor {
public:
    static constexpr int kWindowId = 32;
    // The answers of the question before edits are dropped (the message box's result codes).
    static constexpr int kAnswerCancel = 1;
    static constexpr int kAnswerYes = 2;
    static constexpr int kAnswerNo = 3;

    TFlow_LanguageEditor();
    ~TFlow_LanguageEditor();
    TFlow_LanguageEditor(const TFlow_LanguageEditor&) = delete;
    TFlow_LanguageEditor& operator=(const TFlow_LanguageEditor&) = delete;

    // Reads the file of the language in use, fills the comparison list and shows the window.
    void Execute();
    void Init();
    // The file of the language in use; false (and nothing changed) when it cannot be read.
    bool LoadLanguageFile();
    // The comparison language at that position of the language list.
    bool LoadDefaultLanguageFile(int index);
    void FillDefaultCombo();

    void SectionClick(int index);
    void FillTranslationGrid();
    void Search(const QString& text);
    // The search edit's text changed: an empty text brings the sections back, any other the hits.
    void SearchTextChanged(const QString& text);
    void ClearSearch();
    // The focused record of the visible grid (its position; -1 for none).
    void FocusChanged(int index);
    // The edit memo's text changed.
    void ItemTextChanged();

    // Writes the file that was read; false (told, still modified) when that fails.
    bool SaveLanguageFile();
    // Save, then the program reads its texts again.
    bool SaveClick();
    // Reads the file of the language in use again, after asking when there are edits.
    void ReloadClick();
    // True when the window may close: without edits, or after the director saved or dropped them.
    bool CloseQuery();
    void CloseClick();

    TGUI_LanguageTranslatorDlg* Form() const { return FForm; }
    bool Modified() const { return FModified; }
    int ViewMode() const { return FViewMode; }
    QString FileName() const { return FFileName; }
    const TCore_LanguageTranslation* Current() const { return FCurrent.get(); }
    const TCore_LanguageTranslation* Comparison() const { return FDefault.get(); }
    TCore_LanguageItem* CurrentItem() const { return FItem; }
    int HitCount() const { return int(FHits.size()); }

    // The question before edits are dropped: the message box's result code (Yes saves, No drops,
    // Cancel keeps them). Tests answer it.
    std::function<int(const QString& text)> AskSave;
    // Tells the director that a file could not be read or written; tests watch it.
    std::function<void(const QString& text)> ShowError;
    // True while a question or an error box is open: the controller must not be freed.
    bool Busy() const { return FBusy > 0; }
    // Runs (once) when the last open box has returned.
    std::function<void()> OnIdle;

private:
    // Asks when there are edits; true when they were saved or may be dropped.
    bool MayDropEdits();
    void Tell(const QString& text);
    void Idle();
    void SetModified(bool modified);
    void DropCurrent();
    // No text is being edited: the memos are empty and the edit memo is shut.
    void ClearItem();
    QString DefaultOf(const TCore_LanguageItem& item, int index) const;
    std::unique_ptr<TCore_LanguageTranslation> Parse(const QString& path, bool withMetadata);
    void ShowDefaultText(const TCore_LanguageItem* other);

    QPointer<TGUI_LanguageTranslatorDlg> FForm;
    QPointer<TGUI_LanguageProgressDlg> FProgress;
    std::unique_ptr<TCore_LanguageTranslation> FCurrent;
    std::unique_ptr<TCore_LanguageTranslation> FDefault;
    std::vector<TLanguageSearchHit> FHits;
    QString FFileName; // the file that was read, and that a save writes
    bool FModified = false;
    TCore_LanguageSection* FSection = nullptr;
    TCore_LanguageSection* FDefaultSection = nullptr;
    TCore_LanguageItem* FItem = nullptr;
    int FFocused = -1;
    int FViewMode = 0;
    bool FFilling = false;
    bool FClosing = false;
    int FBusy = 0;
};
