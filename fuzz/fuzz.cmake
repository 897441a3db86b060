# SPDX-License-Identifier: GPL-3.0-or-later
# The saved-state fuzzer: libFuzzer drives the saved-state restore with generated blocks.
# Configured with -DONDREL_FUZZ=ON under clang (see cmake/OndrelSanitizers.cmake), which
# instruments every target for coverage; only this program links libFuzzer's main.
#
#   <build>/state_fuzz -max_total_time=60 <scratch corpus dir> fuzz/corpus
#
# The scratch folder collects what the run discovers; corpus/ holds the seeds.
add_executable(state_fuzz "${PROJECT_SOURCE_DIR}/fuzz/StateFuzz.cpp")
target_link_libraries(state_fuzz PRIVATE ondrel_engine ondrel_warnings)
target_link_options(state_fuzz PRIVATE -fsanitize=fuzzer)
