# Common compile settings and the helpers that name the deliverables.

set(QT_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(QT_WERROR)
  list(APPEND QT_WARNINGS -Werror)
endif()

if(QT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QT_FUZZ)
  # Every library with coverage for libFuzzer and under both sanitizers;
  # the fuzz programs add libFuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # 32-bit Windows: the toolchain's own runtime is linked in, so no DLL of
  # the compiler has to ship beside the binaries.
  add_compile_definitions(WINVER=0x0501 _WIN32_WINNT=0x0501 _WIN32_IE=0x0600)
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(QT_DLL_LINK_OPTIONS -Wl,--kill-at -Wl,--enable-stdcall-fixup)
endif()

# qt_defaults(target): warnings and include paths shared by every target.
function(qt_defaults target)
  target_compile_options(${target} PRIVATE ${QT_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/include)
endfunction()

# qt_shared_library(target OUTPUT name SUFFIX .ext ...): a library with the
# file name the host expects (no "lib" prefix, its own extension).
function(qt_shared_library target)
  cmake_parse_arguments(A "" "OUTPUT;SUFFIX" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  qt_defaults(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${A_OUTPUT})
  if(A_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${A_SUFFIX})
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE ${QT_DLL_LINK_OPTIONS})
  endif()
endfunction()
