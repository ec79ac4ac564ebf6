#pragma once

// Start-up as a user waits for it can only be measured from outside the process.
// With VZ_EXIT_AFTER_FIRST_PAINT set in the environment the program ends right
// after the grid has first been painted holding the records it loaded, and writes
// its peak resident memory to standard output ("peak_rss_kb N"). With the value
// "showall" it first runs show all once and ends after that repaint instead.
// Without the variable nothing changes.
namespace FirstPaintReport {

void installIfAsked();

} // namespace FirstPaintReport
