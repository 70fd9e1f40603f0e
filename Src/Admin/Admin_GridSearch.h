#pragma once
// The search text that the administration grids collect while the user types: Backspace
// takes the last character away, the characters 32, 37 to 122 and 192 to 255 are appended,
// every other character leaves the text as it is. Threads: window thread only.

#include <QString>

class TAdmin_GridSearch {
public:
    static constexpr int kBackspace = 8;

    // One typed character (its code); true when the text changed.
    bool KeyPress(int code);
    void Clear() { FText.clear(); }
    const QString& Text() const { return FText; }

    static bool Accepted(int code);

private:
    QString FText;
};
