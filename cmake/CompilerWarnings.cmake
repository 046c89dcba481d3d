# One interface target that every project target links: warnings and sanitizers in one place.
add_library(irv_options INTERFACE)
add_library(irv::options ALIAS irv_options)

target_compile_options(irv_options INTERFACE
  -Wall            # the common set
  -Wextra          # unused parameters, missing initialisers, sign compares
  -Wshadow         # a local hiding a member is how a field gets written twice
  -Wnon-virtual-dtor   # interfaces (prompts, clock, file layer) are deleted through base pointers
  -Wold-style-cast # casts in record code must be visible
  -Wcast-align     # record buffers are byte arrays
  -Woverloaded-virtual
  -Wpedantic
  -Wimplicit-fallthrough # condition tables are switch statements
  -Wconversion -Wno-sign-conversion  # silent narrowing of money and record numbers is a real fault
)

if(IRV_SANITIZE)
  target_compile_options(irv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(irv_options INTERFACE -fsanitize=address,undefined)
endif()
