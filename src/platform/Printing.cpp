#include "Printing.h"

#include <QPrinter>

namespace Printing {
QPrinter &sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}
} // namespace Printing
