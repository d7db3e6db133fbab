/*
 * Supplies the build text, fixed when this source was last compiled.
 */
#include "core/BuildStamp.h"

std::string BuildHeaderText() {
    return "Zelka build " __DATE__ " " __TIME__;
}
