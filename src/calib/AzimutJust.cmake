# "Юстировка азимута" (window).
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/AzimutJust.h ${CMAKE_CURRENT_SOURCE_DIR}/AzimutJust.cpp)
endif()
