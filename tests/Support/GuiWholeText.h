#pragma once
// Checks for window tests: which texts a window shows cut short, and whether a control can be
// seen whole where it is. Measured on the laid-out widgets with their own fonts, not on stored sizes.

#include <QStringList>

class QWidget;

namespace GuiWholeText {
// The shown labels, buttons, group titles and tree and list items under root whose text needs
// more room than they have, one line each ("QLabel lFontName: Font name").
QStringList CutTexts(QWidget* root);
// Whether the widget is shown and no part of it is clipped by its parents up to its window (an
// MDI frame and the MDI area included).
bool WhollyVisible(const QWidget* widget);
} // namespace GuiWholeText
