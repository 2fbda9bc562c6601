# ---- erm_core: the adjustment table and the force calibration ----
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentTable.h ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentTable.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentCurves.h ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentCurves.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ForceCalibration.h ${CMAKE_CURRENT_SOURCE_DIR}/ForceCalibration.cpp)
