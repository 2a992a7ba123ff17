// Calls the file system itself instead of through fs/.
#include <sys/stat.h>

#include <string>

#include "fs/resolve.h"
