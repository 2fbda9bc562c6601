# The engineer's service record: an adjustment area read offline, its summary, differences and the
# adjustment protocol (core).
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentArea.h ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentArea.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Summary.h ${CMAKE_CURRENT_SOURCE_DIR}/Summary.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AreaDiff.h ${CMAKE_CURRENT_SOURCE_DIR}/AreaDiff.cpp)
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentProtocol.h ${CMAKE_CURRENT_SOURCE_DIR}/AdjustmentProtocol.cpp)
