# Wind adjustment: point 2 and the wind limits of the anemometer's block (core) and TJustWind_Form.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/WindAdjustment.h ${CMAKE_CURRENT_SOURCE_DIR}/WindAdjustment.cpp)
