#pragma once
// The style classes of the report pages and the export of the pages' CSS file.
// Threads: window thread.

#include "StyleSheetLoader.h"

#include <memory>
#include <vector>

class TCore_StyleSheetManager {
public:
    TCore_StyleSheetManager(); // loads the classes of Config/StyleSheets/StyleSheet.ini
    explicit TCore_StyleSheetManager(std::unique_ptr<TStyleSheetLoader> loader);
    ~TCore_StyleSheetManager();

    // Writes Template/Layout/CSS/kvx.css of the program folder (or the given file): every
    // rule followed by an empty line. The text goes to a temporary file that replaces the old
    // one only when complete, so a failed write leaves the previous style sheet. False on failure.
    bool ExportCss() const;
    bool ExportCss(const QString& fileName) const;
    QString CssText() const;
    bool Save(const TStyleSheet& style) const;
    int Count() const { return int(FItems.size()); }
    TStyleSheet* Item(int index) const;
    void Clear();

private:
    void LoadAll();

    std::unique_ptr<TStyleSheetLoader> FLoader;
    std::vector<std::unique_ptr<TStyleSheet>> FItems;
};
