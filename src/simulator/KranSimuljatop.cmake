# The simulator window "Имитатор крана".
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/KranSimuljatop.h ${CMAKE_CURRENT_SOURCE_DIR}/KranSimuljatop.cpp)
endif()
