# Writes the dynamic list of the symbols that a program exports for the data
# server's module: the symbols of the tree that the module calls, and those
# that both define (inline functions, vtables, type information), so that the
# two share one of each. The program exports these alone, not all it defines.
# cmake -DNM=... -DMODULE=... -DOUT=... -P ModuleExports.cmake
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES " [UVWu] ([^ ]*7tarnwel[^ ]*)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${MODULE} calls nothing of the tree")
endif()
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
# Rewritten only when it changes, so that the programs are linked again only then.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
