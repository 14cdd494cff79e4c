// The calls the command line's handling makes into areas of the IDE that are not built, recorded
// for the tests; every area is built now, so none is recorded.
#include "ide.h"

std::vector<std::string> gIdeLaterCalls;
