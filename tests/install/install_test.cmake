# Run by ctest: installs BUILD_DIR into WORK_DIR/prefix, checks the installed
# layout and the public headers there (every public function declared with
# its comment, and defined by the installed libraries), builds PROGRAM_DIR
# against the tree and runs its two programs, the README's example among
# them; builds C_PROGRAM_DIR as a C-only project and with pkg-config, and
# runs the README's example on two emulated platforms. WORK_DIR is removed
# when all went well.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(installed sbin/sorvent sbin/travlen include/vek/vek.h include/vek/vek_pci_express.h
                  include/vek/vek_adapter.h include/vek/vek_adapter_operations.h
                  include/vek/vek_adapter_functions.h include/vek/vek_emulator.h lib/libvek.a
                  lib/libvekos.a lib/libvekemulator.a lib/cmake/Vek/VekConfig.cmake
                  lib/cmake/Vek/VekConfigVersion.cmake lib/cmake/Vek/VekTargets.cmake
                  lib/pkgconfig/vek.pc lib/pkgconfig/vek-emulator.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# The public headers and nothing else of the sources, all in include/vek/.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header ${headers})
  if(NOT header MATCHES "^vek/vek[a-z_]*\\.h$")
    message(FATAL_ERROR "installed a file that is not a public header in include/vek/: ${header}")
  endif()
endforeach()
run("checking the installed headers" ${HEADER_CHECK} ${prefix}/include/vek ${SLOT_LIST}
    ${prefix}/lib/libvek.a ${prefix}/lib/libvekemulator.a)
message(STATUS "${run_output}")

# The programs see the installed tree only: no package registry, no source.
run("configuring the outside programs"
    ${CMAKE_COMMAND} -S ${PROGRAM_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the outside programs" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
# The README's way without CMake: the include directory, then the C++ linker.
separate_arguments(flag_list UNIX_COMMAND "${FLAGS}")
run("compiling the example without CMake"
    ${C_COMPILER} ${flag_list} -std=c11 -Wall -Wextra -Wpedantic -Werror -I${prefix}/include/vek
    -c ${PROGRAM_DIR}/list_adapters.c -o ${WORK_DIR}/build/list_adapters.o)
run("linking the example without CMake"
    ${CXX_COMPILER} ${flag_list} ${WORK_DIR}/build/list_adapters.o -L${prefix}/lib -lvek -lvekos
    -pthread -o ${WORK_DIR}/build/plain_list_adapters)

# All start the library first. It starts as root where /dev/mem opens; on
# a machine without either it refuses (VEK_ACCESS_DENIED), and the programs
# report that and end with status 2.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(starts FALSE)
if(uid STREQUAL "0" AND EXISTS /dev/mem)
  set(starts TRUE)
endif()
foreach(program vek_list_adapters plain_list_adapters vek_pci_list)
  execute_process(COMMAND ${WORK_DIR}/build/${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  message(STATUS "${program} (status ${rc}):\n${out}${err}")
  if(starts)
    if(program MATCHES "list_adapters")
      set(summary "adapters opened: [0-9]+\n")
    else()
      set(summary "PCI functions: [0-9]+, records read: [0-9]+\n")
    endif()
    if(NOT rc EQUAL 0 OR NOT out MATCHES "${summary}")
      message(FATAL_ERROR "${program} did not run to its summary")
    endif()
  elseif(NOT rc EQUAL 2 OR NOT err MATCHES "cannot start the Vek library: 0xC86A8009 Access Denied")
    message(FATAL_ERROR "${program} did not report that the library cannot start here")
  endif()
endforeach()

# A C-only project: the package brings the C++ runtime itself.
run("configuring the C-only project"
    ${CMAKE_COMMAND} -S ${C_PROGRAM_DIR} -B ${WORK_DIR}/c-build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_C_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the C-only project" ${CMAKE_COMMAND} --build ${WORK_DIR}/c-build)

# With pkg-config and the C compiler alone.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(PKG_CONFIG)
  run("asking pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
      ${PKG_CONFIG} --cflags --libs vek)
  string(STRIP "${run_output}" pc_flags)
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  run("building the example with pkg-config" ${C_COMPILER} ${flag_list} -std=c11
      ${PROGRAM_DIR}/list_adapters.c ${pc_flags} -o ${WORK_DIR}/build/pc_list_adapters)
  run("asking pkg-config for the emulator" ${CMAKE_COMMAND} -E env
      PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --libs vek-emulator)
  if(NOT run_output MATCHES "-lvekemulator .*-lvek ")
    message(FATAL_ERROR "vek-emulator.pc does not put the emulator before the library: ${run_output}")
  endif()
  run("asking pkg-config for the version" ${CMAKE_COMMAND} -E env
      PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --modversion vek)
  file(STRINGS ${prefix}/include/vek/vek.h parts REGEX "^#define VEK_VERSION_(MAJOR|MINOR|PATCH) ")
  string(REGEX REPLACE "[^0-9;]" "" parts "${parts}")
  list(JOIN parts "." header_version)
  string(STRIP "${run_output}" pc_version)
  if(NOT pc_version STREQUAL header_version)
    message(FATAL_ERROR "vek.pc says ${pc_version}, vek.h ${header_version}")
  endif()
endif()

# The README's example, unchanged, on two emulated platforms, from the
# installed tree: the reference platform's two-port adapter, and the Tervo
# controller of another platform.
foreach(platform reference tervo-ta02-sfp)
  execute_process(COMMAND ${WORK_DIR}/c-build/on_emulator ${platform} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "on_emulator ${platform} (status ${rc}):\n${out}${err}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "adapters opened: [1-9][0-9]*\n$" OR NOT err STREQUAL "")
    message(FATAL_ERROR "the example did not open an adapter on the emulated ${platform} platform")
  endif()
endforeach()
execute_process(COMMAND ${WORK_DIR}/c-build/on_emulator no-such-platform RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 125 OR NOT err MATCHES "cannot start the emulated platform: unknown scenario")
  message(FATAL_ERROR "an unknown platform was not refused (${rc}): ${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
