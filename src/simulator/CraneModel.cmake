# The simulator's crane model, the simulation switch and the sending rule: core, no widgets.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/CraneModel.h ${CMAKE_CURRENT_SOURCE_DIR}/CraneModel.cpp)
