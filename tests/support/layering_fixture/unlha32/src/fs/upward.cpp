// Reaches up into the command layer.
#include "base/error.h"
#include "command/messages.h"
#include "unlha32.h"
