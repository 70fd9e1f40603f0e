/*
 * Holds the grid search text as the user types: Backspace removes the last character and accepted
 * codes are appended. KeyPress reports whether the text changed.
 */
#include "Admin_GridSearch.h"

bool TAdmin_GridSearch::Accepted(int code) {
    return code == 32 || (code >= 37 && code <= 122) || (code >= 192 && code <= 255);
}

bool TAdmin_GridSearch::KeyPress(int code) {
    if (code == kBackspace) {
        if (FText.isEmpty())
            return false;
        FText.chop(1);
        return true;
    }
    if (!Accepted(code))
        return false;
    FText.append(QChar(code));
    return true;
}
