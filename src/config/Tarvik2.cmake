# TTarvik2_Form, the load weight indication dialog.
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Tarvik2.h ${CMAKE_CURRENT_SOURCE_DIR}/Tarvik2.cpp)
endif()
