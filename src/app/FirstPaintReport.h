#pragma once

// Start-up and quitting as a user waits for them can only be measured from
// outside the process. With VZ_EXIT_AFTER_FIRST_PAINT set in the environment the
// program ends right after the grid has first been painted holding the records
// it loaded, and writes its peak resident memory to standard output
// ("peak_rss_kb N"). Other values of the variable:
//   showall   first runs show all once and ends after that repaint instead;
//   box       ends after the first message box has been painted (a directory over
//             the record limit says so before any grid row is shown), and writes
//             its text first ("box_text TEXT");
//   quit      goes on as a user would who closes the program a moment later: any
//             dialog that opens is cancelled, and two ticks of the view timer (a
//             second) after the automatic update check has begun (when it is to
//             run) the main window is closed through "Выход". Just after the
//             window has gone it writes "closed_ns N", the monotonic clock in
//             nanoseconds, and the process then ends as it always does.
// Without the variable nothing changes.
namespace FirstPaintReport {

void installIfAsked();

} // namespace FirstPaintReport
