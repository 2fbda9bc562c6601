# Platform tilt adjustment: the block copies, levelling offsets and the four writes (core) and
# TKrenJust_Form.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/TiltAdjustment.h ${CMAKE_CURRENT_SOURCE_DIR}/TiltAdjustment.cpp)
