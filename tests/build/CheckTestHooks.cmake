# cmake -DHOOKS=ON|OFF -DDEMO=ON|OFF -DBUILD_TYPE=<type> -P CheckTestHooks.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/TestHooks.cmake)
lumetra_check_test_hooks(${HOOKS} ${DEMO} "${BUILD_TYPE}")
message(STATUS "test hooks allowed")
