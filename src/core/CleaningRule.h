#pragma once

#include <QString>

// Apostrophes, carriage returns, line feeds and tabs never reach the database:
// every run of them in user text becomes one space between words, is dropped at
// the start, and at the end is dropped when it is one character long and becomes
// one space when longer. Returns false (and changes nothing) for an empty text.
bool ApplyCleaningRule(QString &text);
