# irv_layer(NAME folder DEPS targets... [QT components...])
# One library target per source folder. Sources are globbed, so that adding a file to a layer
# needs no edit here; a folder with no sources yet becomes an interface target.
function(irv_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(irv_${name} STATIC ${srcs})
    target_include_directories(irv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(irv_${name} PUBLIC ${L_DEPS} PRIVATE irv::options)
  else()
    add_library(irv_${name} INTERFACE)
    target_include_directories(irv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(irv_${name} INTERFACE ${L_DEPS})
  endif()
  add_library(irv::${name} ALIAS irv_${name})
endfunction()

# irv_test(NAME folder DEPS targets...): one GoogleTest executable for a tests/ folder.
function(irv_test name)
  cmake_parse_arguments(L "QT" "" "DEPS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  if(L_QT)
    # Screen tests need a QApplication before the first widget: their main makes one.
    target_link_libraries(test_${name} PRIVATE irv_testsupport_qt)
  else()
    target_link_libraries(test_${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(test_${name} PRIVATE ${L_DEPS} irv_testsupport GTest::gtest GTest::gmock irv::options)
  target_compile_definitions(test_${name} PRIVATE
    IRV_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/testdata"
    IRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    IRV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${L_ENV}")
endfunction()
