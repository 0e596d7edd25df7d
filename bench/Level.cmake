# The level benchmark builds its physics data with the tests' physics helpers.
target_sources(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests/Support/TestPhysics.cpp")
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
# The collision stage's peer: Box2D's dynamic AABB tree.
find_package(box2d REQUIRED)
target_link_libraries(bench_${stem} PRIVATE box2d::box2d)
