# The installed Vek library: find_package(Vek) gives the target Vek::vek,
# which brings the public headers (include/vek/, so that a program writes
# #include <vek.h>) and everything the library links.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/VekTargets.cmake")
