# kit_warnings(target): the kit's warning flags, errors with KIT_WERROR.
function(kit_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(KIT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kit_flags(target): the warnings and, with KIT_SANITIZE, the sanitizers.
function(kit_flags target)
  kit_warnings(${target})
  if(KIT_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Contest systems run checkers in sandboxes and chroots that need not hold
# this libstdc++, and a static program starts without the dynamic loader's
# relocations, which cost more than referee's whole judging of a typical test.
# The sanitizers' runtimes only come as shared libraries.
option(KIT_STATIC "Link the shipped programs fully statically where the toolchain can" ON)
set(KIT_STATIC_LINK OFF)
if(KIT_STATIC AND NOT KIT_SANITIZE)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 1; }" KIT_STATIC_LINK_WORKS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(KIT_STATIC_LINK_WORKS)
    set(KIT_STATIC_LINK ON)
  else()
    message(STATUS "KIT_STATIC: this toolchain cannot link a static program (no libc.a or libstdc++.a?); linking dynamically")
  endif()
endif()

# kit_program(name source...): one of the kit's shipped console programs.
function(kit_program name)
  add_executable(${name} ${ARGN})
  kit_flags(${name})
  if(KIT_STATIC_LINK)
    target_link_options(${name} PRIVATE -static)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
