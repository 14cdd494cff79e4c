// The nondeterministic generic built-in: the routine skeleton over its C++ step (generic.cpp).
#include "skeleton.h"

        RTL_NONDET Zqpred_membvo, rtlMembvoStep, 12, 4

        .section .note.GNU-stack,"",@progbits
