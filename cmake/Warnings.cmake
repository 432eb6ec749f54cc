# Compiler warnings and sanitizers, carried by INTERFACE targets that every
# project target links: monthgrid_options for all code, monthgrid_strict on
# top of it for the library and the tools, where every narrowing conversion
# must be visible (single-precision rounding points matter).
add_library(monthgrid_options INTERFACE)
target_compile_options(monthgrid_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  # Products and sums are rounded where the source says, never fused into
  # one multiply-add, so results are the same bits on every processor.
  -ffp-contract=off)
if(WARNINGS_AS_ERRORS)
  target_compile_options(monthgrid_options INTERFACE -Werror)
endif()
if(ENABLE_SANITIZERS)
  target_compile_options(monthgrid_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(monthgrid_options INTERFACE -fsanitize=address,undefined)
endif()

add_library(monthgrid_strict INTERFACE)
target_link_libraries(monthgrid_strict INTERFACE monthgrid_options)
target_compile_options(monthgrid_strict INTERFACE
  -Wconversion -Wsign-conversion -Wold-style-cast)
