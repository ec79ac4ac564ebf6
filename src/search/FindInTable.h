#pragma once

#include "components/GridTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>

class CGridCtrl;

// The options of a find in the grid. The text and the direction are kept for the
// whole run; match case and whole word belong to the find dialog object, which
// lives as long as the view, so they serve find-next after the dialog has closed.
struct FindOptions
{
    QString text;
    int forward = 1;
    int matchCase = 0;
    int wholeWord = 0;
};

// Tests one cell text against a find text: the first occurrence of the text, with
// or without regard to letter case, and with the whole-word option only when it
// stands alone (a space before it, or the start of the cell; a space, a full stop,
// a comma or the end of the cell after it). Trailing spaces of the cell do not
// count. Works on the grid's UTF-8 texts without making strings.
class CellMatcher
{
public:
    CellMatcher(const QString &text, bool matchCase, bool wholeWord);
    bool matches(QByteArrayView cellUtf8);

private:
    QByteArray m_pattern; // folded unless case matters
    bool m_matchCase;
    bool m_wholeWord;
    std::string m_folded; // the cell, folded; kept to reuse its buffer
};

// The cell a search starts from: the one after (or before) the grid's focus cell,
// in reading order, wrapping at the ends; the first (or last) cell without a focus.
CCellID FindStartCell(const CGridCtrl &grid, bool forward);

// Walks the grid's data cells once, from the start cell on, wrapping at the ends
// and leaving out columns 5 pixels wide or less; returns the first matching cell,
// or an invalid cell when the text is nowhere.
CCellID FindInGrid(const CGridCtrl &grid, const FindOptions &options);
