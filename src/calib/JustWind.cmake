# Wind adjustment: point 2 and the wind limits of the anemometer's block (core) and TJustWind_Form.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/WindAdjustment.h ${CMAKE_CURRENT_SOURCE_DIR}/WindAdjustment.cpp)
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/JustWind.h ${CMAKE_CURRENT_SOURCE_DIR}/JustWind.cpp)
endif()
