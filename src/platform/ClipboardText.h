#pragma once

// Whether the system clipboard offers plain text of at least one character: only
// then is there anything to paste. An empty text counts as none.
namespace ClipboardText {
bool available();
} // namespace ClipboardText
