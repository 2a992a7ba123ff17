// Reaches up into the platform.
#include "core/services.h"
#include "platform/cp932.h"
