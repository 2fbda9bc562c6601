# Power-line protection: the codes, start range and range commands (core) and TLEP_Protect_Form.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/PowerLineCodes.h ${CMAKE_CURRENT_SOURCE_DIR}/PowerLineCodes.cpp)
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/LEP_Protect_.h ${CMAKE_CURRENT_SOURCE_DIR}/LEP_Protect_.cpp)
endif()
