# Runs a check script with a game folder that has everything but assets/models: the
# resources and the other assets of SOURCE_DIR, linked into WORK_DIR, which becomes the game
# folder (KORVANE_ROOT). Every model is then a box-built stand-in.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DCHECK=<check script> <its -D options> -P without_models.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/assets")
file(CREATE_LINK "${SOURCE_DIR}/resources" "${WORK_DIR}/resources" SYMBOLIC)
file(GLOB entries RELATIVE "${SOURCE_DIR}/assets" "${SOURCE_DIR}/assets/*")
foreach(e IN LISTS entries)
  if(NOT e STREQUAL "models")
    file(CREATE_LINK "${SOURCE_DIR}/assets/${e}" "${WORK_DIR}/assets/${e}" SYMBOLIC)
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/assets/models")
  message(FATAL_ERROR "the scratch game folder still has assets/models")
endif()
set(ENV{KORVANE_ROOT} "${WORK_DIR}")
include("${CHECK}")
