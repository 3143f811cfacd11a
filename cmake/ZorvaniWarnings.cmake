# zorvani_warnings: the project's warnings, as errors, for every target of its own
# (link it PRIVATE). Third-party code (the SDK subset) keeps its own.
include_guard(GLOBAL)

add_library(zorvani_warnings INTERFACE)
target_compile_options(zorvani_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  # The SDK's headers carry pragmas of other compilers.
  -Wno-unknown-pragmas)
