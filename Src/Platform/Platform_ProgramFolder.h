#pragma once
// The program folder: the executable's folder unless a test set another. Every file of the
// program is addressed relative to it; paths keep their names and case, with "/" for "\".
// Threads: any (set once at start or by a test fixture).

#include <QString>

class TProgramFolder {
public:
    // The folder with a trailing "/".
    static QString Path();
    static void SetPath(const QString& folder);
    // Path() + relative, with every "\" turned into "/".
    static QString File(const QString& relative);
    static QString MapSeparators(const QString& path);
};
