# Platform tilt adjustment: the block copies, levelling offsets and the four writes (core) and
# TKrenJust_Form.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/TiltAdjustment.h ${CMAKE_CURRENT_SOURCE_DIR}/TiltAdjustment.cpp)
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/KrenJust.h ${CMAKE_CURRENT_SOURCE_DIR}/KrenJust.cpp)
endif()
