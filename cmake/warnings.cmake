# One place for compiler flags every target of ours gets.
add_library(ks_flags INTERFACE)
target_compile_options(ks_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Names the language keeps for itself (leading underscore and capital, double underscores); the
  # sanitizer build is clang, so every file is checked there.
  target_compile_options(ks_flags INTERFACE -Wreserved-identifier)
endif()
if(KS_WERROR)
  target_compile_options(ks_flags INTERFACE -Werror)
endif()
if(KS_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KS_FUZZ needs clang (libFuzzer): use the asan preset or scripts/fuzz")
endif()
if(KS_SANITIZE OR KS_FUZZ)
  # -O1: the suite runs about twice as fast as at -O0 and the sanitizers still see every fault.
  target_compile_options(ks_flags INTERFACE -O1 -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(ks_flags INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's maybe-uninitialized misreads the instrumented standard library at -O1 (std::function in
    # std::regex).
    target_compile_options(ks_flags INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(KS_FUZZ)
  # Every library gets coverage, so the fuzzers see the real parsing code under them; the sanitizer build
  # is this one, so the suite and the fuzzers share one compile. clang 14 cannot place the function-type
  # check's prologue data next to coverage in some coroutine frames ("Cannot represent a difference
  # across sections"); that one check is left out here.
  target_compile_options(ks_flags INTERFACE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
# Assertions stay on in every build we test; release players get them too, they are cheap.
target_compile_definitions(ks_flags INTERFACE KS_ASSERTIONS=1)
