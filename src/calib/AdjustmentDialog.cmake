# The window part that the tilt, wind and power-line dialogs share.
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentDialog.h ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentDialog.cpp)
endif()
