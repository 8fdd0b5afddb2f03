# Adds every folder below the current one that has a CMakeLists.txt, so a subsystem brings its
# own tests, tools or benchmarks without editing the parent.
function(add_each_subdirectory)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${children})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
