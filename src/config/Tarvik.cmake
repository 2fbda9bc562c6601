# TTarvik_Form, the railway crane settings, with its plan view.
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Tarvik.h ${CMAKE_CURRENT_SOURCE_DIR}/Tarvik.cpp)
endif()
