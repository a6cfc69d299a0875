/*
 * Sets one environment variable unless it already exists, even with an empty value.
 */
#include "window_system.h"

#include <QByteArray>
#include <QtGlobal>

namespace pixelune {

void PrepareWindowSystem() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
    qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}

}  // namespace pixelune
