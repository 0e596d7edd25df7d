# The render-mode fixture shared by the suites of this folder.
target_sources(${name} PRIVATE "${dir}/PhazonFixture.cpp")
target_include_directories(${name} PRIVATE "${dir}")
