# The two-point calibration block and the steps the calibration dialogs share (core), and the pieces
# of those dialogs that work on their edits and prompts (forms).
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/SensorCalibration.h ${CMAKE_CURRENT_SOURCE_DIR}/SensorCalibration.cpp)
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/CalibrationForms.h ${CMAKE_CURRENT_SOURCE_DIR}/CalibrationForms.cpp)
endif()
