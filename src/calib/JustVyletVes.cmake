# The outreach and load adjustment dialog TJustVylet_Form (its core lives in AdjustmentTable.cmake).
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/JustVyletVes.h ${CMAKE_CURRENT_SOURCE_DIR}/JustVyletVes.cpp)
endif()
