# Helpers that give every target of the suite the same flags, output folders and test wiring.

if(VELT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A shared library changes without its users being linked again: they bind to it when they run.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# Environment of every test: offscreen Qt, the sanitizers with all their checks (each piece of code lives in one
# library, so the check for duplicate definitions stays on), the shared data and the program folder.
set(VELT_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp"
    "VELT_SHARED_DATA=${CMAKE_SOURCE_DIR}/../shared/data"
    "VELT_BIN_DIR=${CMAKE_BINARY_DIR}/bin")

function(velt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
    if(VELT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Shared argument handling: SOURCES, LIBS (public), PRIVATE_LIBS, QT (turns on moc for the target) and STATIC.
macro(_velt_parse)
    cmake_parse_arguments(ARG "QT;STATIC" "" "SOURCES;LIBS;PRIVATE_LIBS;LABELS" ${ARGN})
endmacro()

# A shared object (library, module library or plug-in) must name every library whose code it uses, so that it
# loads wherever it is used; and it is compiled exactly as a static library would be (no <name>_EXPORTS define).
# The fuzz build (scripts/fuzz, clang) leaves that check out: clang links the sanitizer and fuzzer runtimes into the
# executables only, so every shared object of that build names their symbols without defining them.
function(_velt_shared_object target)
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    if(NOT VELT_FUZZ)
        target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
endfunction()

# What a user runs (the programs, the module libraries and the plug-ins, not what the tests and benchmarks build for
# themselves) joins the target "suite", which builds it without the tests.
function(_velt_suite_member target)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/bench/" in_bench)
    if(NOT in_tests EQUAL 0 AND NOT in_bench EQUAL 0)
        set_property(GLOBAL APPEND PROPERTY VELT_SUITE_TARGETS ${target})
    endif()
endfunction()

function(_velt_common target)
    velt_warnings(${target})
    if(ARG_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    if(ARG_LIBS)
        target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    endif()
    if(ARG_PRIVATE_LIBS)
        target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_LIBS})
    endif()
endfunction()

# A library of code that several deliverables share: a shared library in bin/ (libName.so), so that the program,
# the module libraries and plug-ins it loads, the tests and the benchmarks all run the one copy of its code and data
# (one annotation-type table, one logger registry). STATIC makes a static library instead, for code that only one
# program and its tests link (never a library that something loaded at run time links as well).
function(velt_add_library name)
    _velt_parse(${ARGN})
    if(ARG_STATIC)
        add_library(${name} STATIC ${ARG_SOURCES})
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
        _velt_shared_object(${name})
    endif()
    _velt_common(${name})
endfunction()

# A shared library named as the programs know it (VGraphics.so, VFrameWork.so).
function(velt_add_shared_library name)
    _velt_parse(${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    _velt_shared_object(${name})
    _velt_common(${name})
endfunction()

# A module library loaded by the framework by file name: "Name.so" beside the program.
function(velt_add_module name)
    _velt_parse(${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${VELT_BIN_DIR}")
    _velt_shared_object(${name})
    _velt_common(${name})
    _velt_suite_member(${name})
endfunction()

# A format plug-in found by the plug-in kernel in bin/Plugins; it finds the suite's libraries one folder up.
function(velt_add_plugin name)
    _velt_parse(${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${VELT_PLUGIN_DIR}"
                                             INSTALL_RPATH "\$ORIGIN/..")
    _velt_shared_object(${name})
    _velt_common(${name})
    _velt_suite_member(${name})
endfunction()

# A program; it finds the suite's libraries beside it.
function(velt_add_program name)
    _velt_parse(${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _velt_common(${name})
    _velt_suite_member(${name})
endfunction()

# A GoogleTest executable, one per library; LABELS name the subsystem for `ctest -L`.
function(velt_add_test name)
    _velt_parse(${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
                                             INSTALL_RPATH "\$ORIGIN/../bin")
    _velt_common(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT ARG_LABELS)
        set(ARG_LABELS unlabelled)
    endif()
    # Tests and their discovery run through `env` with the suite's environment (a list property would be split on
    # its way through the discovery script).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${VELT_TEST_ENVIRONMENT}")
    string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
        PROPERTIES LABELS "${labels}"
        DISCOVERY_TIMEOUT 60)
    # The discovery keeps only the first of several labels (the list is split on its way through its scripts): the
    # discovered tests get all of them from a script of our own, which runs after the discovery's and reads the
    # names it leaves in <name>_TESTS.
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
        file(WRITE "${label_script}"
             "foreach(test IN LISTS ${name}_TESTS)\n"
             "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARG_LABELS}\")\n"
             "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
    endif()
endfunction()

# A Google Benchmark executable under bench/ (built by CI, run by hand).
function(velt_add_bench name)
    _velt_parse(${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench"
                                             INSTALL_RPATH "\$ORIGIN/../bin")
    _velt_common(${name})
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
endfunction()
