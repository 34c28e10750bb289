# Run by ctest: installs BUILD_DIR into WORK_DIR/prefix, checks the installed
# layout, builds PROGRAM_DIR against it and runs the program, which must end
# with status 0 and its summary line. WORK_DIR is removed when all went well.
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

foreach(installed sbin/sorvent sbin/travlen include/vek.h lib/libvek.a lib/libvekos.a
                  lib/cmake/Vek/VekConfig.cmake lib/cmake/Vek/VekConfigVersion.cmake
                  lib/cmake/Vek/VekTargets.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# Nothing of the sources beyond the public header.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header ${headers})
  if(NOT header MATCHES "^vek")
    message(FATAL_ERROR "installed a header that is not the library's: ${header}")
  endif()
endforeach()

# The program sees the installed tree only: no package registry, no source.
run("configuring the outside program"
    ${CMAKE_COMMAND} -S ${PROGRAM_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run("building the outside program" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("running the outside program" ${WORK_DIR}/build/vek_pci_list)
message(STATUS "${run_output}")
if(NOT run_output MATCHES "PCI functions: [0-9]+, records read: [0-9]+\n")
  message(FATAL_ERROR "the outside program printed no summary:\n${run_output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
