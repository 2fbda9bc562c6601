# TConfig_Form, the crane configuration dialog; the configuration blocks' conversions and transfers
# are core, shared with the other configuration dialogs.
target_sources(erm_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ConfigBlocks.h ${CMAKE_CURRENT_SOURCE_DIR}/ConfigBlocks.cpp)
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/DialogParts.h ${CMAKE_CURRENT_SOURCE_DIR}/DialogParts.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Config__.h ${CMAKE_CURRENT_SOURCE_DIR}/Config__.cpp)
endif()
