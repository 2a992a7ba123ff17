// Reaches into the program.
#pragma once
#include "core/services.h"
