#pragma once
// The help window's controller: fills the topic tree from the core's help index in the language
// in use and shows a clicked topic's page from the language's folder below "Help/".
// Threads: window thread only.

#include "Core_HelpManager.h"
#include "Flow_Base.h"
#include "GUI_Help.h"

#include <QPointer>
#include <QString>
#include <optional>

class QTreeWidgetItem;

class TFlow_Help : public TFlow_Base {
public:
    static constexpr int kWindowId = 35;

    TFlow_Help();
    ~TFlow_Help() override;

    void Init();
    // Shows the window, on the first topic's page when none was shown yet.
    void Show();
    // Clears the tree and fills it again in the language in use (collapsed).
    void UpdateTexts() override;
    void FillTopics();
    // Shows the page of the selected node's topic.
    void TopicClick();
    // Selects the first node of the topic and shows its page; false when the tree lacks it.
    bool ShowTopic(const TKVX_Help* topic);

    // The page of the topic for the language: the program folder's "Help/" + its page path; a
    // page missing there is taken from the other language's folder when that one has it.
    static QString PagePath(const TKVX_Help& topic, int languageNumber);
    static const TKVX_Help* TopicOf(const QTreeWidgetItem* item);

    TGUI_HelpDlg* Form() const { return FForm; }
    // True once the window asked to be closed (its close message is then on its way).
    bool Closed() const { return FClosed; }
    // The page last shown (empty before the window was first shown).
    QString CurrentPage() const { return FPage; }

private:
    // The page PagePath names when it can be read from the help folder; nothing when neither
    // language has it.
    static std::optional<QString> ReadablePage(const TKVX_Help& topic, int languageNumber);
    void AddChildTopics(QTreeWidgetItem* parent, const TCore_HelpManager::TNode& node);
    QTreeWidgetItem* MakeItem(const TKVX_Help* topic) const;
    QTreeWidgetItem* FindItem(QTreeWidgetItem* item, const TKVX_Help* topic) const;
    void Close();

    QPointer<TGUI_HelpDlg> FForm;
    QString FPage;
    bool FClosed = false;
    bool FCloseRequested = false; // stays false: closing always posts the close message
    bool FDeferClose = false;     // stays false
};
