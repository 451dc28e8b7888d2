# The library as a package: the public headers, the archives and a package
# config, so that another CMake project finds it with find_package(corvana)
# and links the one target corvana::corvana. Internal headers stay in the tree.
include(CMakePackageConfigHelpers)

set(corvana_libraries corvana_pc corvana_host corvana_terminal_host corvana_screen_state
    corvana_console corvana_window corvana_dialog corvana_field corvana_menu corvana_boxes corvana_screen_setup
    corvana_install)

# Each layer's include/ folder, laid out as in the tree under include/corvana,
# so that the headers' own includes ("pc/pc.h") and a program's read the same
# built or installed.
set(corvana_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/corvana)
target_include_directories(corvana INTERFACE $<INSTALL_INTERFACE:${corvana_include_dir}>)
foreach(layer pc host screen/state screen/setup console window dialog field menu boxes install)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/include/ DESTINATION ${corvana_include_dir})
endforeach()

set(corvana_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/corvana)
install(TARGETS corvana ${corvana_libraries} EXPORT corvanaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT corvanaTargets NAMESPACE corvana:: DESTINATION ${corvana_config_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/corvanaConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/corvanaConfig.cmake
                              INSTALL_DESTINATION ${corvana_config_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/corvanaConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/corvanaConfig.cmake
              ${PROJECT_BINARY_DIR}/corvanaConfigVersion.cmake
        DESTINATION ${corvana_config_dir})

# What the package installs, built alone (cmake --build build --target
# corvana-package), so that an install need not build the tests.
add_custom_target(corvana-package)
add_dependencies(corvana-package ${corvana_libraries} corvana-install)

# The dialog program's manual page, where man finds it under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/docs/corvana-dialog.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
