#pragma once

#include <vector>

class CGridCtrl;
class QPainter;
class QPagedPaintDevice;

// The grid on paper: the visible columns scaled across the page width, the header
// row repeated on every page, each row as tall as its longest wrapped cell (on
// paper every value is read whole), a page footer. Reads the grid through its
// public operations; the grid owns one and runs it for its print operations.
class GridPrinter
{
public:
    explicit GridPrinter(const CGridCtrl &grid);

    // The grid's screen row and header heights, the measure of a printed row.
    struct Metrics
    {
        int rowHeight = 0;
        int headerHeight = 0;
    };
    // Lays the visible columns out across the page and counts the pages.
    void begin(QPagedPaintDevice *printer, Metrics metrics);
    int pageCount() const;                                                // 0 outside begin() ... end()
    void printPage(QPainter *painter, QPagedPaintDevice *printer, int page) const; // page from 1
    void end();

private:
    // The page layout made by begin().
    struct Layout
    {
        bool active = false;
        std::vector<int> columns; // grid columns printed, left to right
        std::vector<int> widths;  // their widths in grid pixels
        double scale = 1.0;       // device pixels per grid pixel
        int rowHeight = 0;        // grid pixels
        int headerHeight = 0;
        int footerHeight = 0;
        int rowsPerPage = 1; // rows of one line each that fit on a page
        int pageCount = 0;
        std::vector<int> rowHeights; // per grid row, grid pixels: taller where a text wraps
        std::vector<int> pageStarts; // the first data row of each page
    };

    const CGridCtrl &m_grid;
    Layout m_layout;
};
