# One place for compiler flags every target of ours gets.
add_library(ks_flags INTERFACE)
target_compile_options(ks_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(KS_WERROR)
  target_compile_options(ks_flags INTERFACE -Werror)
endif()
if(KS_SANITIZE)
  target_compile_options(ks_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(ks_flags INTERFACE -fsanitize=address,undefined)
endif()
# Assertions stay on in every build we test; release players get them too, they are cheap.
target_compile_definitions(ks_flags INTERFACE KS_ASSERTIONS=1)
