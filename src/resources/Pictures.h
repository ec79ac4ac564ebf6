#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's pictures, by their resource numbers. All are drawn as SVG (see
// pictures/) and rendered on demand, so that a high-density screen gets a sharp
// picture at the same logical size.
//
//   128  tool-bar strip, 18 images of 16 × 16 in the order of the command bar
//   144  row-marker strip on white, images 10 pixels wide; image 0 marks a record row
//   145  header of the filter dialog
//   155  the author's banner, 163 × 26
//   161  icon of the installation facts, 32 × 32 (16 × 16 through icon(161))
//   163  header of the about box, 300 × 95
//   170  splash picture, 496 × 369
//   175  side picture of the about box, 70 × 68
namespace Pictures {

inline constexpr int ToolbarImageCount = 18;
inline constexpr int ToolbarImageSize = 16;
inline constexpr int RowMarkerWidth = 10;
inline constexpr int RowMarkerHeight = 12;
inline constexpr int RowMarkerCount = 1;

// Logical size of a bitmap; an empty size for a number that is not a picture.
QSize bitmapSize(int id);

// The bitmap at its exact size in pixels (device pixel ratio 1); a null pixmap for
// a number that is not a picture.
QPixmap bitmap(int id);
// The same picture for a screen of the given device pixel ratio: bitmapSize(id) ×
// ratio pixels, with that ratio set, so it paints at the logical size.
QPixmap bitmap(int id, qreal devicePixelRatio);
// The same picture, not kept once given: for a picture shown once, for a moment
// (the start-up picture is most of a megabyte).
QImage uncachedBitmap(int id, qreal devicePixelRatio);

// The application icon, 16 to 256 pixels (16 and 32 are drawn for their size).
QIcon appIcon();
// Icons of other numbers (161), at every size they are drawn for.
QIcon icon(int id);

// Image `index` (0..17) of the tool-bar strip, order: filter, find, cut, copy, paste,
// undo, redo, print, print preview, first row, previous row, next row, last row,
// delete rows, add one row, show all records, update, about. Null icon outside 0..17.
// Its disabled look is drawn from the application's palette (see PaletteIconEngine).
QIcon toolbarIcon(int index);
// The tool-bar image of a command number (Cmd::Filter …), -1 / a null icon for
// commands without one.
int toolbarIndex(int commandId);
QIcon commandIcon(int commandId);

// The row-marker strip with its white transparent, as the grid's image list uses it,
// rendered for the application's device pixel ratio (logical size RowMarkerWidth ×
// RowMarkerCount by RowMarkerHeight).
QPixmap rowMarkers();
// One image of that strip; a null pixmap outside 0 .. RowMarkerCount - 1.
QPixmap rowMarker(int index);

} // namespace Pictures
