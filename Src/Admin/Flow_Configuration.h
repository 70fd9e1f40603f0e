#pragma once
// The configuration dialog's controller: fills the options tree and the pages from the settings
// objects, keeps every edit in working copies (fonts, colours, and a copy of the decoder list),
// and on OK stores them all at once, writes each settings file and has the decoder restart;
// Cancel and the close box drop the copies, so no file and no running part changes.
// Threads: window thread only.

#include "DecoderList.h"
#include "Flow_Base.h"
#include "GUI_Configuration.h"

#include <QColor>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTreeWidgetItem;
class TDecoder;

class TFlow_Configuration : public TFlow_Base {
public:
    static constexpr int kWindowId = TGUI_ConfigurationDlg::kWindowId;
    static constexpr int kNodeCount = 16;
    // Restore values of the colour buttons.
    static constexpr const char* kRestoreLine1 = "#FFE9D9";
    static constexpr const char* kRestoreLine2 = "#FFFFFF";
    static constexpr const char* kRestoreLoopPassed = "#FFFF99";
    static constexpr const char* kRestoreLockTime = "#FF0000";
    static constexpr const char* kRestoreMediumTime = "#DEDEDE";
    static constexpr const char* kRestoreRaceOver = "#7DFFFF";

    struct TFontCopy {
        QString Name;
        int Size = 8;
        QString Style;
        QString Color;
    };

    TFlow_Configuration();
    ~TFlow_Configuration() override;

    void Execute();
    void Init();
    void UpdateTexts() override;

    void BuildTree();
    // Shows the page of the node at the absolute index (the tree's click).
    void NodeClick();
    void SelectNode(int index);
    void LoadValues();
    void ShowDecoder(TDecoder* decoder);
    // Runs the font dialog on the form font's copy (grid = false) or the grid font's copy.
    void ChooseFont(bool grid);
    // Stores every page into the settings objects and writes their files; false, with the
    // reason, when a file could not be written.
    bool SaveValues(QString* failed = nullptr);
    void OkClick();
    void CancelClick();

    TGUI_ConfigurationDlg* Form() const { return FForm; }
    QTreeWidgetItem* Node(int index) const;
    TDecoder* ShownDecoder() const { return FDecoder; }
    // The copies the decoder pages edit, one per decoder of the running list, in its order.
    TDecoderList& DecoderCopies() { return FDecoderCopies; }

    TFontCopy FontCopy;
    TFontCopy GridFontCopy;
    QColor TableColor1, TableColor2, LoopPassedColor, LockTimeColor, MediumTimeColor, RaceOverColor;

    // The main window's messages; tests see them here.
    std::function<void(QEvent::Type type, int wParam)> PostMessage;
    std::function<void(const QString& text)> ShowError;
    // The machine's own addresses for the server pages.
    std::function<QStringList()> LocalAddresses;

private:
    void HookEvents();
    void CopyDecoders();
    void DetachNodes();
    void ShowFonts();
    void PaintColors();
    void FillPrinters();
    void FillAddressCombo(QComboBox* combo, const QString& address);
    void ShowInterface(int interfaceType);
    // Decoder-page edits go into the shown copy while the page is loaded.
    template <typename F> void Edit(F change);
    void PickColor(QColor& color, QLabel* panel);

    QPointer<TGUI_ConfigurationDlg> FForm;
    TDecoderList FDecoderCopies;
    TDecoder* FDecoder = nullptr; // one of FDecoderCopies, or null
    std::vector<QTreeWidgetItem*> FNodes;
    bool FLoaded = false;
    bool FDone = false;
};
