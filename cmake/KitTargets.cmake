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

# kit_program(name source...): one of the kit's shipped console programs.
function(kit_program name)
  add_executable(${name} ${ARGN})
  kit_flags(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
