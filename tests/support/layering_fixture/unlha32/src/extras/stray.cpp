// A folder that no layer names.
#include "base/error.h"
