#include "Pictures.h"

#include "components/CGridCtrl.h"

namespace Pictures {
QPixmap rowMarkers()
{
    return CGridCtrl::DefaultImageStrip();
}
} // namespace Pictures
