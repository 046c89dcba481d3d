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

# GCC 12 at -O3 (the Release build) reports -Wrestrict inside libstdc++'s own std::string code
# wherever a literal is joined to a temporary string ("Pozycja " + std::to_string(n)): the inlined
# _M_replace is misread as an overlapping memcpy of 2^63 bytes (GCC bug 105329). The warning
# arises in the standard library, not at anything the call sites could write otherwise short of
# avoiding operator+; -O2 builds and every other compiler keep the check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(irv_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()

if(IRV_SANITIZE)
  target_compile_options(irv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(irv_options INTERFACE -fsanitize=address,undefined)
endif()
