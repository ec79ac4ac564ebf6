#pragma once
class QPrinter;
namespace Printing { QPrinter &sharedPrinter(); }
