#pragma once
// Assertions are for programmer mistakes only; anything outside input can cause is logged and survived.
#include <cstdio>
#include <cstdlib>

#if KS_ASSERTIONS
#define KS_ASSERT(cond, msg)                                                                      \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, #cond, msg); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (false)
#else
#define KS_ASSERT(cond, msg) ((void)0)
#endif
