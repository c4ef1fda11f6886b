# The programs and the data server's module, as built:
# - every symbol of the tree that the module calls (its undefined symbols in
#   namespace tarnwel) is one that each program exports, so the module loads
#   into either program;
# - the programs load none of the data server's libraries, and tarnwel-replicate
#   no GLib either, until the module is loaded.
# cmake -DMODULE=... -DTOOL=... -DCLIENT=... -P ModuleLinks.cmake
cmake_minimum_required(VERSION 3.25)
find_program(NM nm REQUIRED)
find_program(LDD ldd REQUIRED)

function(dynamic_symbols file options out_var)
  execute_process(COMMAND ${NM} -D ${options} ${file} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm failed on ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

dynamic_symbols(${MODULE} --undefined-only called)
list(FILTER called INCLUDE REGEX "7tarnwel")
if(NOT called)
  message(FATAL_ERROR "the module calls nothing of the tree: the check would prove nothing")
endif()
set(problems "")
foreach(program IN ITEMS ${TOOL} ${CLIENT})
  dynamic_symbols(${program} --defined-only exported)
  foreach(name IN LISTS called)
    if(NOT name IN_LIST exported)
      list(APPEND problems "${program} does not export ${name}, which the module calls")
    endif()
  endforeach()
endforeach()

function(check_loads program regex)
  execute_process(COMMAND ${LDD} ${program} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ldd failed on ${program}")
  endif()
  string(REGEX MATCHALL "[^\n\t ]*(${regex})[^\n\t ]*" found "${listing}")
  if(found)
    set(problems ${problems} "${program} loads ${found}" PARENT_SCOPE)
  endif()
endfunction()
check_loads(${TOOL} "libecal|libebook|libedataserver|libical|libglib|libgio|libgobject")
check_loads(${CLIENT} "libecal|libebook|libedataserver|libical")

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "${problems}")
endif()
