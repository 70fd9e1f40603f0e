#pragma once
// Where the lines of a report document break: text breaks at spaces and after hyphens, and a word
// breaks inside only where it cannot fit the width its column can have on the page. A table too
// wide for its place first gives up the room its set column widths (a lap grid's 56 pixels, a
// time column's 96) hold beyond their contents; only then are the widest words of the columns
// that still do not fit opened, each down to the same width, so the narrower names of the table
// stay whole. A cell kept on one line (white-space: nowrap: times, numbers) is never broken.
// A paragraph breaks a word wider than its line where the line is full.
// Threads: the thread that owns the document.

class QTextDocument;

class TGUI_ReportLineBreaks {
public:
    // Lays the document out at width and opens the words that must break, with zero-width spaces
    // between their letters, so that no word makes the document wider than width. Content that
    // cannot break (a time, a picture) still may. A table that spans its place may come out a few
    // units wider than that, by the layout's rounding: then the document is laid out as much
    // narrower, and its text width is less than width.
    static void Fit(QTextDocument& doc, double width);
    // How much wider than width a document that fits may be laid out (tests compare with it).
    static constexpr double kPlay = 1.0;

private:
    static void OpenOverlongWords(QTextDocument& doc, double width);
};
