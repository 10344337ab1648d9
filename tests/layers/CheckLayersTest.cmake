# The include check against a small tree with a file of each floor, one include at a time: every
# form the compiler reads as a header of a floor above is refused, and an include down the floors
# passes, whichever form it takes.
#   cmake -DVELMORA_CHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

# file | the include line | whether the check lets it pass
set(cases
    "core/rules/RuleWatch.cpp|#include \"core/lock/Window.h\"|pass"
    "core/lock/Window.cpp|#include \"Window.h\"|pass"
    "core/Form1.cpp|#include \"lock/Window.h\"|pass"
    "core/Form1.cpp|#include <core/rules/RuleWatch.h>|pass"
    "core/lock/Window.cpp|#include <vector>|pass"
    "access/Gate.cpp|#include \"ui/Layout.h\"|pass"
    "core/rules/RuleWatch.cpp|#include \"core/Form1.h\"|refuse"
    "core/rules/RuleWatch.cpp|#include <core/Form1.h>|refuse"
    "core/rules/RuleWatch.cpp|#  include \"core/Form1.h\"|refuse"
    "core/rules/RuleWatch.cpp|  #\tinclude<core/Form1.h>|refuse"
    "core/rules/RuleWatch.cpp|#include \"../Form1.h\"|refuse"
    "core/lock/Window.cpp|#include \"../../core/rules/RuleWatch.h\"|refuse"
    "core/lock/Window.cpp|#include \"./../Form1.h\"|refuse"
    "access/Gate.cpp|#include \"hook/Key.h\"|refuse"
    "hook/Key.cpp|#include \"../access/Gate.h\"|refuse"
    "ui/Layout.cpp|#include \"platform/Forms.h\"|refuse"
    "core/Form1.cpp|#include \"app/Program.h\"|refuse"
    "core/Form1.cpp|#include HEADER_OF_THE_DAY|refuse")

set(headers ui/Layout.h platform/Forms.h access/Gate.h hook/Key.h core/Form1.h core/lock/Window.h
            core/rules/RuleWatch.h app/Program.h)
set(failures "")
set(n 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 file)
    list(GET fields 1 line)
    list(GET fields 2 expected)
    set(tree "${WORK}/${n}")
    math(EXPR n "${n} + 1")
    file(REMOVE_RECURSE "${tree}")
    foreach(header IN LISTS headers)
        file(WRITE "${tree}/${header}" "#pragma once\n")
    endforeach()
    file(WRITE "${tree}/${file}" "// a file of its floor\n${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DVELMORA_SRC=${tree} -P ${VELMORA_CHECK}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
    if(result EQUAL 0)
        set(got pass)
    else()
        set(got refuse)
    endif()
    if(NOT got STREQUAL expected)
        string(APPEND failures "\n  ${file}: '${line}' should ${expected}, the check did ${got} it ${error}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
    message(FATAL_ERROR "the include check reads these wrongly:${failures}")
endif()
