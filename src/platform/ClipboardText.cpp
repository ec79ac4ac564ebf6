/*
 * Reads the clipboard's MIME data, taking a null pointer as no text.
 */
#include "ClipboardText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

bool ClipboardText::available()
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return m && m->hasText() && !m->text().isEmpty();
}
