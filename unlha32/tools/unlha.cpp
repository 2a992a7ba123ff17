// unlha: placeholder until the command layer lands.
#include "unlha32.h"

int main() { return 1; }
