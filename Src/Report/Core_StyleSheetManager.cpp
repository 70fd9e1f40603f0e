/*
 * Owns the report's style classes, loads them through the loader at construction, and writes their
 * rules as one CSS file. The loader supplies the section count and names, and each section becomes
 * one owned class in that order. CssText joins the rules in the same order for ExportCss, and Save
 * hands a changed class back to the loader.
 */
#include "Core_StyleSheetManager.h"

#include "Platform_CodePage.h"
#include "Platform_ProgramFolder.h"
#include "Platform_SaveFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCss, "quendra.report.css")

TCore_StyleSheetManager::TCore_StyleSheetManager() : TCore_StyleSheetManager(std::make_unique<TStyleSheetLoader>()) {}

TCore_StyleSheetManager::TCore_StyleSheetManager(std::unique_ptr<TStyleSheetLoader> loader)
    : FLoader(std::move(loader)) {
    LoadAll();
}

TCore_StyleSheetManager::~TCore_StyleSheetManager() {
    Clear();
}

void TCore_StyleSheetManager::LoadAll() {
    const int count = FLoader->ReadSections();
    for (int i = 0; i < count; ++i)
        FItems.push_back(FLoader->LoadClass(FLoader->SectionName(i)));
}

QString TCore_StyleSheetManager::CssText() const {
    QString css;
    for (const auto& style : FItems)
        css += style->RuleText() + QStringLiteral("\r\n");
    return css;
}

bool TCore_StyleSheetManager::ExportCss() const {
    return ExportCss(TProgramFolder::File(QStringLiteral("Template/Layout/CSS/kvx.css")));
}

bool TCore_StyleSheetManager::ExportCss(const QString& fileName) const {
    QString error;
    if (!SaveFileWhole(fileName, TCodePage::Encode(CssText()), &error)) {
        qCWarning(lcCss).noquote() << "writing" << fileName << "failed:" << error;
        return false;
    }
    return true;
}

bool TCore_StyleSheetManager::Save(const TStyleSheet& style) const {
    return FLoader->SaveClass(style);
}

TStyleSheet* TCore_StyleSheetManager::Item(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TCore_StyleSheetManager::Clear() {
    // Classes are destroyed last to first. Pointers handed out by Item are invalid afterwards.
    while (!FItems.empty())
        FItems.pop_back();
}
