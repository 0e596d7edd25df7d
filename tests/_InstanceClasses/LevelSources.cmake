# The level's code that the sanitised level suites instrument (the level, its layers, objects,
# engine host, collision segments and stage), and the support their tests build levels with.
# Expects `src` and `tests` to name the source and test trees.
file(GLOB quilm_level_sources ${src}/_InstanceClasses/CLevel*.cpp)
list(APPEND quilm_level_sources
  ${src}/_InstanceClasses/ILevelLayer.cpp
  ${src}/_InstanceClasses/LayerLists.cpp
  ${src}/_InstanceClasses/CollisionSegment.cpp
  ${src}/_InstanceClasses/CollisionStage.cpp
  ${src}/Fwk/Geometry/CSegment.cpp)
set(quilm_level_support
  ${QUILM_SOURCE_DIR}/tools/ContainerWriter/LevelBuilder.cpp
  ${QUILM_SOURCE_DIR}/tools/ContainerWriter/ScriptAssembler.cpp
  ${QUILM_SOURCE_DIR}/tools/ContainerWriter/ContainerWriter.cpp
  ${tests}/Support/ScriptFunctions.cpp
  ${tests}/Support/TestPhysics.cpp
  ${tests}/Support/TestSprites.cpp
  ${tests}/_InstanceClasses/CheckedWalkNotes.cpp)
