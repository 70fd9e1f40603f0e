/*
 * Runs the font family editor, a check list with the chosen families checked and on top, followed
 * by the unchosen families offered in the font list file. Execute splits the caller's CSS family
 * text into the selection, fills the list, and waits until Save, Cancel or closing ends the wait.
 * Each check change is queued to CheckClick, which edits the selection and refills the list.
 * FChanged decides whether the joined selection is written back, and FFilling keeps a refill from
 * being taken for user clicks.
 */
#include "Flow_Fonts.h"

#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_Fonts.h"
#include "Platform_CodePage.h"
#include "Platform_ProgramFolder.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

namespace {
// Names compare trimmed and in upper case, so " Arial" and "arial" are the same family.
QString Key(const QString& name) {
    return name.trimmed().toUpper();
}

int IndexOfName(const QStringList& names, const QString& name) {
    const QString key = Key(name);
    for (int i = 0; i < names.size(); ++i)
        if (Key(names.at(i)) == key)
            return i;
    return -1;
}
} // namespace

TFlow_Fonts::TFlow_Fonts(QWidget* owner) : FForm(new TGUI_FontsDlg(owner)) {
    FForm->show();
}

TGUI_FontsDlg* TFlow_Fonts::Form() const {
    return FForm;
}

// FForm is a guarded pointer, so a dialog already destroyed gives null here and nothing is deleted
// twice.
TFlow_Fonts::~TFlow_Fonts() {
    FSelected.clear();
    FOffered.clear();
    delete FForm.data();
}

// Example: Arial, "Foo, Bar", gives Arial, then Foo, Bar as one name, then an empty name for the
// trailing comma. Blank text gives an empty list.
QStringList TFlow_Fonts::SplitFamilies(const QString& text) {
    QStringList names;
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    if (i >= n)
        return names;
    for (;;) {
        QString name;
        if (text.at(i) == u'"') {
            // A quoted name ends at the next lone quote; "" inside stands for one quote.
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text.at(i++);
            }
            while (i < n && text.at(i) != u',')
                ++i; // anything after the closing quote up to the comma is dropped
        } else {
            while (i < n && text.at(i) != u',')
                name += text.at(i++);
            name = name.trimmed();
        }
        names.append(name);
        if (i >= n)
            break;
        ++i; // the comma: a name follows, an empty one at the end
        skipBlanks();
        if (i >= n) {
            names.append(QString());
            break;
        }
    }
    return names;
}

// Reverses SplitFamilies: names with a comma or a quote are quoted and their quotes doubled, so
// a"b becomes "a""b" and splits back to a"b.
QString TFlow_Fonts::JoinFamilies(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names) {
        if (name.contains(u',') || name.contains(u'"'))
            parts.append(u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            parts.append(name);
    }
    return parts.join(QStringLiteral(", "));
}

void TFlow_Fonts::LoadOffered() {
    FOffered.clear();
    // A missing or unreadable file leaves nothing offered. CRLF endings are cut, blank lines are
    // dropped, and other lines keep their blanks.
    QFile file(TProgramFolder::File(QStringLiteral("Config/Fonts/FontList.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = TCodePage::Decode(file.readAll());
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            FOffered.append(line);
    }
}

void TFlow_Fonts::FillList() {
    if (!FForm)
        return;
    // Setting check states below emits itemChanged, and FFilling makes the handler ignore those
    // signals.
    FFilling = true;
    QListWidget* list = FForm->clbFonts;
    list->clear();
    auto add = [list](const QString& name, bool checked) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    for (const QString& name : FSelected)
        add(name, true);
    // An offered family that is already selected is not shown twice. Selected families missing
    // from the file still appear.
    for (const QString& name : FOffered)
        if (IndexOfName(FSelected, name) < 0)
            add(name, false);
    FFilling = false;
}

void TFlow_Fonts::HookEvents() {
    TGUI_FontsDlg* f = FForm;
    QObject::connect(f->clbFonts, &QListWidget::itemChanged, f, [this](QListWidgetItem* item) {
        if (FFilling || !FForm)
            return;
        const QString name = item->text();
        const bool checked = item->checkState() == Qt::Checked;
        // The list is filled anew once the item's own signal has returned.
        QMetaObject::invokeMethod(
            FForm, [this, name, checked] { CheckClick(name, checked); }, Qt::QueuedConnection);
    });
    // Save ends the wait but leaves FChanged as it is, so Save without any change still makes
    // Execute return false.
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { FDone = true; });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] {
        FChanged = false;
        FDone = true;
    });
    f->OnCloseQuery = [this] {
        FChanged = false;
        FDone = true;
    };
}

void TFlow_Fonts::CheckClick(const QString& name, bool checked) {
    if (!FForm)
        return;
    // Unchecking removes the first selected name with the same key. Checking appends, and only
    // unselected families have unchecked boxes, so no name is added twice.
    if (!checked) {
        const int index = IndexOfName(FSelected, name);
        if (index >= 0)
            FSelected.removeAt(index);
    } else {
        FSelected.append(name);
    }
    FillList();
    FForm->btnSave->setEnabled(true);
    FChanged = true;
}

bool TFlow_Fonts::Execute(QString& familyText) {
    FForm->SetCaptionId(TextId::kFontListCaption, 0);
    FDone = false;
    FChanged = false;
    HookEvents();
    LoadOffered();
    FSelected = SplitFamilies(familyText);
    FillList();
    // The wait ends when an answer sets FDone or when the dialog has been destroyed.
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
    if (FForm) {
        // The handler is cleared first, so the close below does not count as Cancel.
        FForm->OnCloseQuery = nullptr;
        FForm->close();
    }
    if (!FChanged)
        return false;
    familyText = JoinFamilies(FSelected);
    return true;
}
