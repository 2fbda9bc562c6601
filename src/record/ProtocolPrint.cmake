# The printed adjustment protocol needs Qt Gui (QPainter, QPdfWriter): a library of its own that ermctl
# and the windows link, left out of the core-only build.
if(NOT ERM_CORE_ONLY)
  add_library(erm_print STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolPainter.h ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolPainter.cpp)
  target_link_libraries(erm_print PUBLIC erm_core Qt6::Gui)
  target_link_libraries(erm_forms PUBLIC erm_print)
endif()
# The window's print of the protocol: Qt's print preview and print dialog.
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolPreview.h ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolPreview.cpp)
  target_link_libraries(erm_forms PUBLIC Qt6::PrintSupport)
endif()
