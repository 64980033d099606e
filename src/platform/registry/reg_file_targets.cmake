# The .reg text format: parsing and writing (pure text <-> model), and applying and reading it
# against the store. Included from this folder's CMakeLists.txt.
ctxmgr_library(ctxmgr_reg_file
  SOURCES reg_file_bytes.cc reg_file_lines.cc reg_file_parser.cc reg_file_rooted_path.cc
          reg_file_writer.cc
  DEPS ctxmgr_platform_base ctxmgr_text)
ctxmgr_library(ctxmgr_reg_file_store
  SOURCES reg_file_import.cc reg_file_export.cc
  DEPS ctxmgr_reg_file ctxmgr_registry)
ctxmgr_test(ctxmgr_reg_file_test
  SOURCES reg_file_parser_test.cc reg_file_writer_test.cc reg_file_rooted_path_test.cc
          reg_file_store_test.cc
  DEPS ctxmgr_reg_file_store)
