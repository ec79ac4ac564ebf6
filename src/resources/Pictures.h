#pragma once
#include <QPixmap>
namespace Pictures { QPixmap rowMarkers(); }
