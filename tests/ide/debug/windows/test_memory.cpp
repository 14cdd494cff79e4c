#include "fakedbg.h"
