#pragma once

#include <QFunctionPointer>
#include <QString>

// Parts of the program that the first screen does not need live in modules of
// their own (libvz*.so), loaded the first time they are used, so that a start
// loads none of their libraries: the network library for the update check and
// the download, the print support for printing, Qt Svg for drawing a picture
// not yet kept drawn. A module is looked for beside the program, then in the
// installed module folder (lib/vantorZARNE beside bin/), then in the build
// folder it was built in.
namespace Modules {

// The address of `symbol` in the module `name` ("vznet"), loading it on the
// first call from any thread; null when it cannot be loaded, and *error then says
// why.
QFunctionPointer resolve(const char *name, const char *symbol, QString *error = nullptr);

} // namespace Modules
