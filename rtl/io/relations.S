// Files as relations: the nondeterministic enumeration of a file's records.
#include "skeleton.h"

RTL_NONDET Zqpred_filelo, rtlFileloStep, 8, 344

.section .note.GNU-stack,"",@progbits
