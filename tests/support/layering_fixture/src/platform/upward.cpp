// Reaches up into the windows.
#include "core/services.h"
#include "ui/forms.h"
