# The walks also run under the thread sanitizer.
include("${CMAKE_SOURCE_DIR}/tests/Tsan/TsanTest.cmake")
quilm_add_tsan_test(WalkPool)
# Of the level's comparisons, one of each kind of walk: the whole set takes minutes under the
# sanitizer.
quilm_add_tsan_test(LevelWalks
  "--gtest_filter=*EveryStepMatchesOnARandomisedLevel:*AnIdListWrittenBetweenStepsMatches:*AGridInOrderButForAFewPlacesMatchesTheWalkTickByTick:*PassOneInRunsMovesAsInOrder")
